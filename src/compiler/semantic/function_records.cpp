#include <algorithm>
#include <set>
#include <tuple>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/declaration_branches.h"
#include "semantic/declared_names.h"
#include "semantic/expression_text.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

bool is_property_accessor(const FuncDeclStmt& node) {
    const int32_t mode = compiler_options().property_accessor_mode;
    if (mode < 2) return false;
    if (node.is_property) return true;
    return mode == 2 && (node.name.starts_with("get_") || node.name.starts_with("set_"));
}

ParameterInfo parameter_record(AnalysisContext& context, const FuncDeclStmt& node, const Parameter& parameter,
                               CompilationModel& model) {
    ParameterInfo record;
    record.name = parameter.name;
    record.type = resolve_type_text(written_type(parameter.type_text, parameter.type_script));
    resolve_data_type_identifier(context, record.type, model);
    check_auto_not_allowed(record.type, node_file(context, node), node, model);
    if (const Expr* value = parameter.default_value.get()) {
        record.has_default = true;
        record.default_text = default_value_text(value);
        record.default_cpp_text = emit_expression_text(value);
        record.default_script_text = quoted_default_value_text(value);
    }
    return record;
}

bool is_plain_named(const SemanticType& type, const char* name) {
    return type.name == name && !type.is_handle && !type.is_array;
}

} // namespace

void check_auto_not_allowed(const SemanticType& type, const std::string& file, const Stmt& node,
                            CompilationModel& model) {
    if (type.name == "auto" && !node.internal)
        report_error(model, file, node.line, node.column, "Auto is not allowed here");
}

void check_not_void(const SemanticType& type, const std::string& file, const Stmt& node, SourcePosition at,
                    CompilationModel& model) {
    if (type.name == "void" && !type.is_handle && !type.is_array && !node.internal)
        report_error(model, file, at.line, at.column, "Data type can't be 'void'");
}

void check_property_signature(const AnalysisContext& context, const FuncDeclStmt& node, const FunctionInfo& record,
                              CompilationModel& model) {
    if (!node.is_property) return;
    // A virtual property's "get;" or "set;" declares an accessor only in an interface.
    if (node.in_property_block && !node.body && !node.is_abstract)
        report_error(model, node_file(context, node), node.line, node.column, "Property accessor must be implemented");
    const size_t count = record.parameters.size();
    const bool is_void = record.return_type.name == "void";
    const bool valid = node.name.starts_with("get_")   ? count <= 1 && !is_void
                       : node.name.starts_with("set_") ? count >= 1 && count <= 2 && is_void
                                                       : false;
    if (!valid)
        report_error(model, node_file(context, node), node.line, node.column, "Invalid signature for virtual property");
}

namespace {

bool is_funcdef_value(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    const ClassInfo* record = type.is_handle || type.is_array ? nullptr : lookup_scoped_name(model, type.name, scope);
    return record && record->is_funcdef;
}

} // namespace

void check_not_funcdef_value(const SemanticType& type, const std::string& scope, const std::string& file,
                             const Stmt& node, SourcePosition at, CompilationModel& model) {
    if (node.internal || !is_funcdef_value(type, scope, model)) return;
    SemanticType shown = type;
    shown.reference = reference_none;
    report_error(model, file, at.line, at.column, "Data type can't be '" + script_type_name(shown) + "'");
}

void check_not_void_reference(const std::string& written, const std::string& file, const Stmt& node, SourcePosition at,
                              CompilationModel& model) {
    const SemanticType type = resolve_type_text(written);
    if (!is_plain_named(type, "void") || type.reference == reference_none || node.internal) return;
    const size_t mark = written.find('&');
    report_error(model, file, at.line, at.column + (mark == std::string::npos ? 0 : static_cast<int32_t>(mark)),
                 std::string("Type '") + (type.is_const ? "const " : "") + "void' cannot be a reference");
}

const std::string& written_type(const std::string& cpp_text, const std::string& script_text) {
    return script_text.empty() ? cpp_text : script_text;
}

const std::string& node_file(const AnalysisContext& context, const Stmt& node) {
    return node.file.empty() ? context_file(context) : node.file;
}

void check_parameter_list(const AnalysisContext& context, const FuncDeclStmt& node, const FunctionInfo& record,
                          CompilationModel& model) {
    const bool special = node.is_constructor || node.is_destructor;
    const SourcePosition at = special ? node.return_type_position : SourcePosition{node.line, node.column};
    if (node.is_destructor && !node.parameters.empty())
        return report_error(model, node_file(context, node), at.line, at.column,
                            "The destructor must not have any parameters");
    const auto first_default = std::find_if(record.parameters.begin(), record.parameters.end(),
                                            [](const ParameterInfo& parameter) { return parameter.has_default; });
    if (std::all_of(first_default, record.parameters.end(),
                    [](const ParameterInfo& parameter) { return parameter.has_default; }))
        return;
    const std::string owner = record.owner.empty() ? std::string() : unqualified_name(record.owner) + "::";
    std::string text = function_signature_text(record.return_type, owner + node.name, record.parameters);
    if (special) text.erase(0, text.find(' ') + 1); // no return type
    report_error(model, node_file(context, node), at.line, at.column,
                 "All subsequent parameters after the first default value must have default values in function '" +
                     text + "'");
}

FunctionInfo function_record(AnalysisContext& context, const FuncDeclStmt& node, const SemanticType& return_type,
                             CompilationModel& model) {
    FunctionInfo record;
    record.return_type = return_type;
    // A declaration's type problems are reported at the declaration.
    const int32_t line = context.current_line, column = context.current_column;
    if (node.line != 0) std::tie(context.current_line, context.current_column) = std::tie(node.line, node.column);
    resolve_data_type_identifier(context, record.return_type, model);
    if (!node.is_constructor && !node.is_destructor) {
        check_auto_not_allowed(record.return_type, node_file(context, node), node, model);
        check_not_void_reference(written_type(node.return_type_text, node.return_type_script), node_file(context, node),
                                 node, node.return_type_position, model);
    }
    record.has_body = node.body != nullptr || node.is_import;
    record.is_const = node.is_const;
    record.is_virtual = node.is_virtual;
    record.is_abstract = node.is_abstract;
    record.is_constructor = node.is_constructor;
    record.is_destructor = node.is_destructor;
    record.is_override = node.is_override;
    record.is_final = node.is_final;
    record.is_property_accessor = is_property_accessor(node);
    record.declaration_node = &node;
    // A funcdef is passed and returned only as a handle.
    const std::string scope = name_scope(record.name);
    if (!node.is_constructor && !node.is_destructor && is_funcdef_value(record.return_type, scope, model)) {
        SemanticType shown = record.return_type;
        shown.reference = reference_none;
        report_at_statement(context, model, "Return type can't be '" + script_type_name(shown) + "'");
    }
    std::set<std::string> names;
    for (const Parameter& parameter : node.parameters) {
        // At the declaration's first token (a constructor's is its name).
        if (!parameter.name.empty() && !names.insert(parameter.name.str()).second) {
            const bool special = node.is_constructor || node.is_destructor;
            report_error(model, node_file(context, node), special ? node.return_type_position.line : node.line,
                         special ? node.return_type_position.column : node.column, "Parameter already declared");
        }
        record.parameters.push_back(parameter_record(context, node, parameter, model));
        const SemanticType& type = record.parameters.back().type;
        if (is_plain_named(type, "void"))
            report_at_statement(context, model,
                                "Parameter type can't be 'void', because the type cannot be instantiated.");
        else if (is_funcdef_value(type, scope, model))
            report_at_statement(context, model,
                                "Parameter type can't be '" + script_type_name(type) +
                                    "', because the type cannot be instantiated.");
    }
    std::tie(context.current_line, context.current_column) = std::tie(line, column);
    return record;
}

} // namespace ZOQ::Compiler
