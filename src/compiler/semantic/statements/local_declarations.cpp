#include "semantic/statements/local_declarations.h"

#include <regex>

#include "frontend/ast.h"
#include "registry/sdk_identifiers.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/scoped_lookup.h"
#include "semantic/statements/control_flow.h"
#include "semantic/statements/initializer_checks.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

bool is_builtin_template_name(const CompilationModel& model, const std::string& scope, const std::string& name) {
    if (scope.empty() && (name == "array" || name == "grid" || name == "weakref" || name == "const_weakref"))
        return true;
    const ClassInfo* record = first_class_named(model, join_scoped_name(scope, name));
    return record && record->is_api;
}

NodePosition name_position(const VarDeclStmt& declaration) {
    if (declaration.name_position.line == 0) return {declaration.line, declaration.column};
    return {declaration.name_position.line, declaration.name_position.column};
}

bool is_data_type_name(const std::string& name) {
    static const std::regex pattern("[A-Za-z_][A-Za-z0-9_]*@?");
    return std::regex_match(name, pattern);
}

struct Declaration {
    AnalysisContext& context;
    VarDeclStmt& node;
    ScopeStack& scopes;
    const std::string& scope;
    CompilationModel& model;

    void error_at_name(std::string message) {
        const NodePosition at = name_position(node);
        report_error(model, context_file(context), at.line, at.column, std::move(message));
    }

    const std::string& effective_text() const { return node.type_script.empty() ? node.type_text : node.type_script; }

    void compile_initializer() {
        Expr* value = node.initializer.get();
        if (!value) return;
        if (dynamic_cast<LambdaExpr*>(value) && effective_text() == "auto")
            error_at_name("Unable to resolve auto type");
        const ExprResult result = compile_expression(context, value, scopes, scope, model);
        const bool function_name = result.kind == symbol_function && !dynamic_cast<CallExpr*>(value);
        if (result.has_type && result.type.name == "void" && !result.type.is_handle && !function_name)
            report_error(model, context_file(context), value->line, value->column, "Data type can't be 'void'");
    }

    void check_in_body(const SemanticType& type) {
        const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
        if (record && record->is_interface && !type.is_handle && !type.is_array)
            error_at_name("Interface '" + unqualified_name(record->name) + "' cannot be instantiated");
        else if (!record && !type.is_array && !is_primitive_type_name(type.name) && is_data_type_name(type.name) &&
                 !model.type_names.count(type.name) && type.name != "auto" && type.name != "string" &&
                 !is_sdk_identifier(type.name))
            report_error(model, context_file(context), node.line, node.column,
                         "Identifier '" + type.name + "' is not a data type");
        if (scopes.size() > 1 && !node.name.empty()) {
            const auto found = scopes.back().find(node.name);
            const bool here = found != scopes.back().end() &&
                              (found->second.kind == symbol_local || found->second.kind == symbol_parameter);
            const auto outer = scopes.front().find(node.name);
            const bool parameter =
                scopes.size() == 2 && outer != scopes.front().end() && outer->second.kind == symbol_parameter;
            if (here || parameter)
                error_at_name("'" + node.name + "' is already declared");
            else if (outer_scope_declares(scopes, node.name)) {
                const NodePosition at = name_position(node);
                report_warning(model, context_file(context), at.line, at.column,
                               "Variable '" + node.name + "' hides another variable of same name in outer scope");
            }
        }
    }

    void run() {
        if (!node.internal && is_builtin_template_name(model, scope, node.name))
            error_at_name("Illegal variable name '" + node.name + "'.");
        compile_initializer();
        for (auto& argument : node.constructor_arguments)
            compile_expression(context, argument.get(), scopes, scope, model);
        if (scopes.empty()) scopes.emplace_back();
        const SemanticType type = resolve_type_text(effective_text());
        resolve_data_type_identifier(context, type, model);
        node.is_reference_value = is_object_value_type(type, scope, model);
        LocalSymbol symbol;
        symbol.type = type;
        symbol.declaration = &node;
        if (type.is_const && type.name == "bool" && !type.is_handle && !type.is_array &&
            type.reference == reference_none && node.initializer)
            if (const ExprResult* value = model.expression_results.find(node.initializer.get())) {
                symbol.bool_value = value->bool_value;
                symbol.bool_known = value->bool_known;
            }
        compile_string_initializer(context, node, type, scope, model);
        check_initializer_conversion(context, node, type, model);
        if (context.in_function_body) {
            if (!node.internal) check_in_body(type);
            const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
            if (!node.initializer && node.constructor_arguments.empty() && !type.is_handle && !type.is_array &&
                type.reference == reference_none && (is_primitive_type_name(type.name) || (record && record->is_enum)))
                context.uninitialised_locals.insert(&node);
        }
        scopes.back()[node.name] = symbol;
    }
};

} // namespace

void compile_local_declaration(AnalysisContext& context, VarDeclStmt& declaration, ScopeStack& scopes,
                               const std::string& scope, CompilationModel& model) {
    Declaration{context, declaration, scopes, scope, model}.run();
}

} // namespace ZOQ::Compiler
