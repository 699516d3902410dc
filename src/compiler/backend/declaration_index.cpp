#include "backend/declaration_index.h"

#include "backend/function_lowering.h"
#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {
namespace {

void copy_model_function(IrFunction& record, const FunctionInfo& function) {
    record.qualified_name = function.name;
    record.model_return_type = to_ir_type(function.return_type);
    for (const ParameterInfo& parameter : function.parameters)
        record.model_parameters.push_back({parameter.name, to_ir_type(parameter.type), parameter.has_default,
                                           parameter.default_text, parameter.type_code});
    record.implemented = function.has_body;
    record.model_const = function.is_const;
    record.model_virtual = function.is_virtual;
    record.model_abstract = function.is_abstract;
    record.model_constructor = function.is_constructor;
    record.model_destructor = function.is_destructor;
    record.model_property_accessor = function.is_property_accessor;
    record.model_override = function.is_override;
    record.model_final = function.is_final;
    record.model_from_plugin = function.from_plugin;
    record.model_native_name = function.native_name;
    record.model_cpp_name = function.cpp_name;
    record.owner_class = function.owner;
    record.model_plugin_name = function.plugin_name;
    record.model_return_type_code = function.return_type_code;
}

} // namespace

DeclarationIndex build_declaration_index(const StatementList& program, const CompilationModel& model) {
    DeclarationIndex index;
    index.has_main = model.has_main;
    for (const ClassInfo& record : model.classes)
        index.classes.push_back(
            {record.name, record.is_class, record.interface_kind, record.is_interface, record.is_mixin});
    for (const FunctionInfo& function : model.functions) copy_model_function(index.functions.emplace_back(), function);
    for (const GlobalInfo& global : model.globals) {
        IndexGlobal& record = index.globals.emplace_back();
        record.name = global.name;
        record.type = to_ir_type(global.type);
        record.initialized = global.has_initializer;
    }
    lower_global_initializers(program, "", index, model);
    lower_function_bodies(program, "", index, model);
    for (IrFunction& function : index.functions) {
        if (function.model_constructor && function.implemented && function.model_parameters.empty() &&
            !function.body_lowered) {
            function.body_lowered = true;
            function.body = IrStatement{};
            function.body.kind = ir_block;
        }
    }
    return index;
}

} // namespace ZOQ::Compiler
