#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// A script engine property as subscripts takes it ("MAX_NESTED_CALLS", 10000).
struct EngineProperty {
    std::string name;
    int32_t value = 0;
};

// Language and engine switches of one compilation; one instance per thread.
// Fields 1-29 are named after their "scripting." keys.
struct CompilerOptions {
    bool allow_multiline_strings = false;
    bool allow_unicode_identifiers = false;
    bool allow_implicit_handle_types = false;
    bool disallow_empty_list_elements = false;
    bool disallow_global_vars = false;
    bool disallow_value_assign_for_ref_type = false;
    bool disable_integer_division = false;
    bool use_character_literals = false;
    bool ignore_duplicate_shared_interface = false;
    bool private_prop_as_protected = false;
    bool expand_default_array_to_template = false;
    bool require_enum_scope = false;
    bool do_not_optimize_bytecode = false;
    bool disable_bool_conversion_mode = false;
    bool disable_script_class_gc = false;
    bool disable_foreach = false;
    int32_t max_nested_calls = 10000;
    int32_t max_stack_size = 0;
    int32_t max_call_stack_size = 0;
    int32_t init_stack_size = 4096;
    int32_t init_call_stack_size = 10;
    int32_t property_accessor_mode = 3;
    int32_t compiler_warnings = 0;
    int32_t heredoc_trim_mode = 1;
    int32_t alter_syntax_named_args = 2;
    int32_t member_init_mode = 0;
    int32_t always_impl_default_construct = 0;
    int32_t always_impl_default_copy = 0;
    int32_t always_impl_default_copy_construct = 0;
    std::vector<EngineProperty> engine_properties;
    std::map<std::string, std::string> module_namespaces; // module -> namespace
};

// The calling thread's options, created with the defaults on first use.
CompilerOptions& compiler_options();

void init_compiler_options(CompilerOptions& options);
void destroy_compiler_options(CompilerOptions& options);

} // namespace ZOQ::Compiler
