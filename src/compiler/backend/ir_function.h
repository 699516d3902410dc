#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/ir_records.h"
#include "backend/ir_type.h"

namespace ZOQ::Compiler {

class FuncDeclStmt;

// One declared parameter, with its lowered default value.
struct LoweredParameter {
    std::string name;
    std::string cpp_type;
    std::string declared_type; // as the script wrote it; an output parameter ends "&out"
    bool has_default = false;
    IrExpression default_value; // kind 12 without a default
    std::string default_text;   // as written
};

// One parameter of the model's function record.
struct IrParameter {
    std::string name;
    IRTypeRef type;
    bool has_default = false;
    std::string default_text;
    int32_t type_code = 0;
};

// One function or method: the model's signature, what its declaration says,
// the lowered body and the body caches of the function emitters.
struct IrFunction {
    bool internal = false; // declared in compiler-written source
    bool added = false;    // appended by the lowering: the model had no record
    bool declared = false; // a declaration is attached
    std::string name;
    std::string return_type;
    std::string cpp_name;
    std::string class_cpp_name;
    std::string cpp_method_name; // conversion operators after the first of a name
    bool is_method = false;
    bool is_const = false;
    bool is_virtual = false;
    bool is_abstract = false;
    bool is_constructor = false;
    bool is_destructor = false;
    bool copies_from_mutable = false;
    bool copies_from_const = false;
    bool assigns_from_mutable = false;
    bool assigns_from_const = false;
    bool provided_by_library = false;
    bool has_definition = false; // a body, or an import
    bool is_import = false;
    bool has_modifiers = false;
    int32_t import_index = -1;
    std::string import_declaration;
    bool native_body = false;
    std::string native_line_directive;
    std::vector<LoweredParameter> parameters;
    std::string scope_declaration;
    std::string scope_brief;
    std::string scope_file;
    std::string constructor_type;
    std::string stack_profile;
    std::string factory_stack_profile;
    std::string base_class_cpp_name;
    bool construct_base = false;
    bool init_explicit_fields = true;
    std::vector<std::string> skipped_fields;
    bool extra_flag = false;
    std::string file;
    std::string return_type_text;
    int32_t line = 0;
    int32_t column = 0;
    uint64_t body_cache_key = 0;
    std::string body_text;
    uint64_t body_extra = 0;

    // From the model's record.
    std::string qualified_name;
    IRTypeRef model_return_type;
    std::vector<IrParameter> model_parameters;
    bool implemented = false; // must have a lowered body unless imported
    bool model_const = false;
    bool model_virtual = false;
    bool model_abstract = false;
    bool model_constructor = false;
    bool model_destructor = false;
    bool model_property_accessor = false;
    bool model_override = false;
    bool model_final = false;
    bool model_from_plugin = false;
    std::string model_native_name;
    std::string model_cpp_name;
    std::string owner_class;
    std::string model_plugin_name;
    int32_t model_return_type_code = 0;

    bool body_lowered = false;
    IrStatement body; // kind 16 until lowered
    const FuncDeclStmt* declaration = nullptr;
    std::shared_ptr<NativeStatementCues> cues;
};

} // namespace ZOQ::Compiler
