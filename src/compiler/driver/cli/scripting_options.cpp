/*
 * Turns the "scripting." configuration keys into the thread's CompilerOptions and the matching
 * list of engine properties. Two tables drive the load: a row names the key, the field it fills
 * and the property it reports, so a new setting is a new row. The save and restore pair brackets a
 * compilation under reduced options: both must run on the same thread, with the saved object kept
 * untouched in between.
 */
#include "driver/cli/scripting_options.h"

#include "driver/cli/application_options.h"

#include <array>
#include <string>

namespace ZOQ::Compiler {

namespace {

// One on/off key. The pointer to member lets a single loop fill fields of different names.
struct SwitchSetting {
    const char* name; // key without "scripting."
    bool CompilerOptions::*field;
    const char* property;
    // With disable_foreach present, the field becomes true and FOREACH_SUPPORT becomes 0.
    bool inverted; // the property says the opposite of the switch
};

// One integer key, with the rule for values outside its range.
struct NumberSetting {
    const char* name; // key without "scripting."
    int32_t CompilerOptions::*field;
    const char* property;
    int32_t fallback; // default value, and the value for one out of range
    int32_t maximum;  // values from 0 to maximum are kept; -1: any value
};

using O = CompilerOptions;

// Row order is the order of engine_properties, switches first and numbers after them. The tests
// address entries by position, so a row inserted in the middle shifts those indexes.
constexpr std::array<SwitchSetting, 16> switch_settings{{
    {"allow_multiline_strings", &O::allow_multiline_strings, "ALLOW_MULTILINE_STRINGS", false},
    {"allow_unicode_identifiers", &O::allow_unicode_identifiers, "ALLOW_UNICODE_IDENTIFIERS", false},
    {"allow_implicit_handle_types", &O::allow_implicit_handle_types, "ALLOW_IMPLICIT_HANDLE_TYPES", false},
    {"disallow_empty_list_elements", &O::disallow_empty_list_elements, "DISALLOW_EMPTY_LIST_ELEMENTS", false},
    {"disallow_global_vars", &O::disallow_global_vars, "DISALLOW_GLOBAL_VARS", false},
    {"disallow_value_assign_for_ref_type", &O::disallow_value_assign_for_ref_type, "DISALLOW_VALUE_ASSIGN_FOR_REF_TYPE",
     false},
    {"disable_integer_division", &O::disable_integer_division, "DISABLE_INTEGER_DIVISION", false},
    {"use_character_literals", &O::use_character_literals, "USE_CHARACTER_LITERALS", false},
    {"ignore_duplicate_shared_interface", &O::ignore_duplicate_shared_interface, "IGNORE_DUPLICATE_SHARED_INTF", false},
    {"private_prop_as_protected", &O::private_prop_as_protected, "PRIVATE_PROP_AS_PROTECTED", false},
    {"expand_default_array_to_template", &O::expand_default_array_to_template, "EXPAND_DEF_ARRAY_TO_TMPL", false},
    {"require_enum_scope", &O::require_enum_scope, "REQUIRE_ENUM_SCOPE", false},
    {"do_not_optimize_bytecode", &O::do_not_optimize_bytecode, "OPTIMIZE_BYTECODE", true},
    {"disable_bool_conversion_mode", &O::disable_bool_conversion_mode, "BOOL_CONVERSION_MODE", true},
    {"disable_script_class_gc", &O::disable_script_class_gc, "DISABLE_SCRIPT_CLASS_GC", false},
    {"disable_foreach", &O::disable_foreach, "FOREACH_SUPPORT", true},
}};

// The fallback of a ranged row must itself lie within 0 to maximum, since it is stored without a
// further check.
constexpr std::array<NumberSetting, 13> number_settings{{
    {"max_nested_calls", &O::max_nested_calls, "MAX_NESTED_CALLS", 10000, -1},
    {"max_stack_size", &O::max_stack_size, "MAX_STACK_SIZE", 0, -1},
    {"max_call_stack_size", &O::max_call_stack_size, "MAX_CALL_STACK_SIZE", 0, -1},
    {"init_stack_size", &O::init_stack_size, "INIT_STACK_SIZE", 4096, -1},
    {"init_call_stack_size", &O::init_call_stack_size, "INIT_CALL_STACK_SIZE", 10, -1},
    {"property_accessor_mode", &O::property_accessor_mode, "PROPERTY_ACCESSOR_MODE", 3, 3},
    {"compiler_warnings", &O::compiler_warnings, "COMPILER_WARNINGS", 0, 2},
    {"heredoc_trim_mode", &O::heredoc_trim_mode, "HEREDOC_TRIM_MODE", 1, 2},
    {"alter_syntax_named_args", &O::alter_syntax_named_args, "ALTER_SYNTAX_NAMED_ARGS", 2, 2},
    {"member_init_mode", &O::member_init_mode, "MEMBER_INIT_MODE", 0, 1},
    {"always_impl_default_construct", &O::always_impl_default_construct, "ALWAYS_IMPL_DEFAULT_CONSTRUCT", 0, 2},
    {"always_impl_default_copy", &O::always_impl_default_copy, "ALWAYS_IMPL_DEFAULT_COPY", 0, 2},
    {"always_impl_default_copy_construct", &O::always_impl_default_copy_construct, "ALWAYS_IMPL_DEFAULT_COPY_CONSTRUCT",
     0, 2},
}};

std::string key_of(const char* name) { return std::string("scripting.") + name; }

} // namespace

void load_scripting_options(const Poco::Util::AbstractConfiguration& config) {
    CompilerOptions& options = compiler_options();
    // Has to come first: the loops below append to engine_properties, which would otherwise grow
    // with each load.
    init_compiler_options(options);
    for (const SwitchSetting& setting : switch_settings) {
        const bool on = config.hasProperty(key_of(setting.name));
        options.*setting.field = on;
        // The comparison flips the value for inverted rows: on and inverted gives 0, off and
        // inverted gives 1.
        options.engine_properties.push_back({setting.property, on != setting.inverted ? 1 : 0});
    }
    for (const NumberSetting& setting : number_settings) {
        // Text that is no number throws here, which leaves the options filled only up to the
        // previous row.
        int32_t value = config_integer(config, key_of(setting.name), setting.fallback);
        // An out-of-range value becomes the fallback, not the nearest limit: compiler_warnings=3
        // gives 0, although 2 is the maximum.
        if (setting.maximum >= 0 && (value < 0 || value > setting.maximum)) value = setting.fallback;
        options.*setting.field = value;
        options.engine_properties.push_back({setting.property, value});
    }
}

void save_and_reset_compiler_options(CompilerOptions& saved) {
    saved = compiler_options();
    // Fields not copied below keep the defaults of a new CompilerOptions, so warnings and syntax
    // settings chosen by the user do not apply while the reduced set is installed.
    CompilerOptions reduced;
    reduced.do_not_optimize_bytecode = saved.do_not_optimize_bytecode;
    reduced.max_nested_calls = saved.max_nested_calls;
    reduced.max_stack_size = saved.max_stack_size;
    reduced.max_call_stack_size = saved.max_call_stack_size;
    reduced.init_stack_size = saved.init_stack_size;
    reduced.init_call_stack_size = saved.init_call_stack_size;
    // The list is copied whole, so it can differ from the reduced fields: after
    // compiler_warnings=2 the field reads 0 while COMPILER_WARNINGS still reads 2.
    reduced.engine_properties = saved.engine_properties;
    reduced.module_namespaces = saved.module_namespaces;
    compiler_options() = std::move(reduced);
}

void restore_compiler_options(CompilerOptions& saved) {
    // Copied before saved is emptied on the next line. Changes made to the thread's options since
    // the save are lost here.
    compiler_options() = saved;
    destroy_compiler_options(saved);
}

} // namespace ZOQ::Compiler
