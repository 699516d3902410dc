#include "backend/function_lowering.h"

#include <unordered_map>
#include <vector>

#include "backend/line_mapping.h"
#include "backend/lowering.h"
#include "frontend/ast_stmt.h"
#include "semantic/analysis_state.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_operators.h"
#include "semantic/model_index.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

const std::string& written_or(const std::string& second, const std::string& first) {
    return second.empty() ? first : second;
}

// A declared type in the model's names, as the analysis resolved it from the declaration's scope.
IRTypeRef declared_type(const std::string& text, const std::string& scope, const CompilationModel& model) {
    const AnalysisStateScope state(const_cast<CompilationModel*>(&model), &scope); // resolving only reads it
    return to_ir_type(qualify_class_funcdefs(resolve_type_text(text), scope, model));
}

bool parameters_match(const IrFunction& record, const FuncDeclStmt& declaration, const std::string& scope,
                      const CompilationModel& model) {
    if (record.model_parameters.size() != declaration.parameters.size()) return false;
    for (size_t i = 0; i < declaration.parameters.size(); ++i) {
        const Parameter& parameter = declaration.parameters[i];
        if (!(declared_type(written_or(parameter.type_script, parameter.type_text), scope, model) ==
              record.model_parameters[i].type))
            return false;
    }
    return true;
}

// The model's records by qualified name, in index order. Records the lowering
// adds are never candidates, so the map is made once.
using FunctionLookup = std::unordered_map<std::string, std::vector<IrFunction*>>;

FunctionLookup model_functions(DeclarationIndex& index) {
    FunctionLookup lookup;
    for (IrFunction& record : index.functions)
        if (!record.added) lookup[record.qualified_name].push_back(&record);
    return lookup;
}

IrFunction& find_function_record(DeclarationIndex& index, const FunctionLookup& lookup,
                                 const std::string& qualified_name, const FuncDeclStmt& declaration,
                                 const CompilationModel& model) {
    const std::string& return_text = written_or(declaration.return_type_script, declaration.return_type_text);
    IrFunction* first_free = nullptr;
    IrFunction* first = nullptr;
    static const std::vector<IrFunction*> none;
    const auto found = lookup.find(qualified_name);
    for (IrFunction* candidate : found == lookup.end() ? none : found->second) {
        IrFunction& record = *candidate;
        if (record.model_const != declaration.is_const ||
            !parameters_match(record, declaration, name_scope(qualified_name), model))
            continue;
        // A body belongs to a script function, not to an engine function of the same signature.
        if (declaration.body && !record.implemented) continue;
        if (!return_text.empty() &&
            declared_type(return_text, name_scope(qualified_name), model) == record.model_return_type)
            return record;
        if (!first) first = &record;
        if (!first_free && !record.declared) first_free = &record;
    }
    if (first_free) return *first_free;
    if (first) return *first;
    IrFunction& added = index.functions.emplace_back();
    added.qualified_name = qualified_name;
    added.added = true;
    return added;
}

// An unnamed parameter gets a C++ name of its own, so that a constructor can forward it.
LoweredParameter lower_parameter(const Parameter& parameter, size_t position, const CompilationModel& model) {
    LoweredParameter out;
    out.name = parameter.name.empty() ? "__zoq_unnamed_parameter_" + std::to_string(position) : parameter.name;
    out.cpp_type = parameter.type_text;
    out.declared_type = written_or(parameter.type_script, parameter.type_text);
    // A default that fails is reported at each call that uses it and never written.
    out.has_default = parameter.default_value && parameter.independent_default && !parameter.default_failed;
    if (out.has_default) out.default_value = lower_expression(parameter.default_value.get(), model);
    out.default_text = parameter.default_text;
    return out;
}

struct FunctionWalk {
    DeclarationIndex& index;
    const CompilationModel& model;
    const FunctionLookup lookup;

    void lower(const std::string& qualified_name, const FuncDeclStmt& declaration, const std::string& cpp_method_name);
    void walk(const StatementList& statements, const std::string& qualifier);
};

void FunctionWalk::lower(const std::string& qualified_name, const FuncDeclStmt& declaration,
                         const std::string& cpp_method_name) {
    IrFunction& record = find_function_record(index, lookup, qualified_name, declaration, model);
    record.internal = declaration.internal;
    record.declared = true;
    record.name = declaration.name;
    record.return_type = declaration.return_type_text;
    record.cpp_name = declaration.analysis->cpp_name;
    record.scope_declaration = declaration.analysis->script_signature;
    record.scope_brief = declaration.analysis->definition_signature;
    record.scope_file = declaration.analysis->source_file;
    record.constructor_type = declaration.analysis->constructed_class_cpp_name;
    record.base_class_cpp_name = declaration.analysis->base_class_cpp_name;
    record.construct_base = declaration.analysis->needs_implicit_base_construction;
    record.init_explicit_fields = declaration.analysis->member_init_flag;
    record.cpp_method_name = cpp_method_name;
    record.is_method = declaration.is_method;
    record.is_const = declaration.is_const;
    record.is_virtual = declaration.is_virtual;
    record.is_abstract = declaration.is_abstract;
    record.is_constructor = declaration.is_constructor;
    record.is_destructor = declaration.is_destructor;
    record.copies_from_mutable = declaration.analysis->is_copy_constructor;
    record.copies_from_const = declaration.analysis->is_const_copy_constructor;
    record.assigns_from_mutable = declaration.analysis->is_copy_assignment;
    record.assigns_from_const = declaration.analysis->is_const_copy_assignment;
    record.provided_by_library = declaration.provided_by_library;
    record.has_definition = declaration.body != nullptr || declaration.is_import;
    record.is_import = declaration.is_import;
    record.import_index = declaration.import_index;
    record.import_declaration = declaration.import_source;
    record.file = declaration.file;
    record.return_type_text = written_or(declaration.return_type_script, declaration.return_type_text);
    record.line = declaration.line;
    record.column = declaration.column;
    record.declaration = &declaration;
    record.cues = declaration.annotations().statement_cues;
    if (node_cast<const NativeCppBlockStmt>(declaration.body.get())) {
        record.native_body = true;
        record.native_line_directive = make_line_directive(*declaration.body);
    }
    for (const Parameter& parameter : declaration.parameters)
        record.parameters.push_back(lower_parameter(parameter, record.parameters.size(), model));
    if (declaration.body) {
        record.body = lower_statement(declaration.body.get(), model);
        record.body_lowered = true;
    }
}

bool is_conversion_operator(const std::string& name) {
    return name == "opImplConv" || name == "opConv" || name == "opImplCast";
}

// A conversion operator is named as the analysis calls it.
std::string conversion_cpp_name(const std::string& owner, const FuncDeclStmt& method, const CompilationModel& model) {
    if (!method.parameters.empty() || !is_conversion_operator(method.name)) return "";
    for (size_t position : functions_owned_by(model, owner)) {
        const FunctionInfo& function = model.functions[position];
        if (function.declaration_node != &method) continue;
        const std::string name = conversion_method_name(function, model);
        return name == method.name ? "" : name;
    }
    return "";
}

void lower_global_initializer(const std::string& qualifier, const VarDeclStmt& declaration, DeclarationIndex& index,
                              const CompilationModel& model) {
    const std::string name = qualify_name(qualifier, declaration.name);
    for (IndexGlobal& global : index.globals) {
        if (global.name != name) continue;
        if (declaration.initializer) global.initializer = lower_expression(declaration.initializer.get(), model);
        for (const Expr* argument : declaration.argument_values())
            global.arguments.push_back(lower_expression(argument, model));
        return;
    }
}

void FunctionWalk::walk(const StatementList& statements, const std::string& qualifier) {
    for (const auto& statement : statements) {
        if (const auto* space = node_cast<const NamespaceDeclStmt>(statement.get())) {
            walk(space->members, qualify_name(qualifier, space->name));
        } else if (const auto* declared_class = node_cast<const ClassDeclStmt>(statement.get())) {
            if (declared_class->duplicate_shared_interface) continue;
            const std::string class_qualifier = qualify_name(qualifier, declared_class->name);
            for (const auto& member : declared_class->members)
                if (const auto* method = node_cast<const FuncDeclStmt>(member.get()))
                    lower(qualify_name(class_qualifier, method->name), *method,
                          conversion_cpp_name(class_qualifier, *method, model));
        } else if (const auto* function = node_cast<const FuncDeclStmt>(statement.get())) {
            lower(qualify_name(qualifier, function->name), *function, "");
        }
    }
}

} // namespace

std::string qualify_name(const std::string& qualifier, const std::string& name) {
    return qualifier.empty() ? name : qualifier + "::" + name;
}

std::string make_line_directive(const ASTNode& node) { return line_directive(node.line, node.file); }

void lower_global_initializers(const StatementList& statements, const std::string& qualifier, DeclarationIndex& index,
                               const CompilationModel& model) {
    for (const auto& statement : statements) {
        if (const auto* space = node_cast<const NamespaceDeclStmt>(statement.get())) {
            lower_global_initializers(space->members, qualify_name(qualifier, space->name), index, model);
        } else if (const auto* variable = node_cast<const VarDeclStmt>(statement.get())) {
            lower_global_initializer(qualifier, *variable, index, model);
        } else if (const auto* group = node_cast<const VarDeclGroupStmt>(statement.get())) {
            for (const auto& declaration : group->declarations)
                lower_global_initializer(qualifier, *declaration, index, model);
        }
    }
}

void lower_function_bodies(const StatementList& statements, const std::string& qualifier, DeclarationIndex& index,
                           const CompilationModel& model) {
    FunctionWalk{index, model, model_functions(index)}.walk(statements, qualifier);
}

} // namespace ZOQ::Compiler
