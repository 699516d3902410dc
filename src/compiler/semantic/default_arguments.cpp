/*
 * Compiles the default values of parameters at their declaration and keeps the diagnostics of the
 * failing ones apart from the model's others, stored under the expression's node. The walk enters
 * namespaces and classes, compiles each default and writes its C++ text into the matching function
 * record. The stored diagnostics can be gathered again later, including those of defaults that
 * other defaults use. The flags for independent defaults rest on that gathering, so they must be
 * set after all the defaults have been compiled. A separate helper builds the declaration text of
 * array factories.
 */
#include "semantic/default_arguments.h"

#include <algorithm>

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/analysis_state.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/declaration_branches.h"
#include "semantic/discarded_out_argument.h"
#include "semantic/expression_names.h"
#include "semantic/expression_text.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/implicit_conversion.h"
#include "semantic/function_pass.h"
#include "semantic/model_index.h"
#include "semantic/numeric_types.h"
#include "semantic/owned_values.h"
#include "semantic/program_checks.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/control_flow.h"
#include "semantic/statements/initializer_checks.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

void flag_function(FuncDeclStmt& function, const CompilationModel& model) {
    bool dependent = false;
    // Runs from the last parameter to the first, because a call that leaves out one argument
    // leaves out all those after it. With three defaults of which only the middle one fails, the
    // third is independent, while the second and the first are not.
    for (auto parameter = function.parameters.rbegin(); parameter != function.parameters.rend(); ++parameter) {
        std::unordered_set<const ASTNode*> path;
        std::vector<Diagnostic> found;
        gather_default_argument_diagnostics(parameter->default_value.get(), model, path, found);
        dependent = dependent || !found.empty();
        parameter->independent_default = !dependent;
    }
}

bool names_funcdef(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    // An array is ruled out before the lookup, so an array of funcdefs does not count as a
    // funcdef. A type that is not found does not count either.
    const ClassInfo* record = type.is_array ? nullptr : lookup_scoped_name(model, type.name, scope);
    return record && record->is_funcdef;
}

bool names_method(const ExprResult& result, const CompilationModel& model) {
    const auto positions = functions_named(model, result.symbol);
    // One function with an owner is enough, even if free functions share the name.
    return std::any_of(positions.begin(), positions.end(),
                       [&](size_t position) { return !model.functions[position].owner.empty(); });
}

SemanticType declared_type(const Parameter& parameter) {
    return resolve_type_text(written_type(parameter.type_text, parameter.type_script));
}

// A diagnostic of a default expression, positioned relative to where the
// expression starts.
Diagnostic relative_to(Diagnostic diagnostic, const Expr& value) {
    diagnostic.file = "default arg";
    // Positions are counted from 1 at the start of the expression. If it starts at 10:20, an error
    // at 10:25 becomes 1:6, and one at 12:4 becomes 3:4, as a column on a later line is kept.
    // Lines before the start become 1.
    const SourcePosition start = expression_start_position(&value);
    const int32_t line = diagnostic.line - start.line;
    if (line == 0)
        diagnostic.column = diagnostic.column - start.column < 1 ? 1 : 1 + (diagnostic.column - start.column);
    diagnostic.line = line < 1 ? 1 : 1 + line;
    return diagnostic;
}

// Compiles one default expression; its diagnostics are set aside when one
// of them is an error. True when they were.
bool compile_default(AnalysisContext& context, Parameter& parameter, const SemanticType& type, const std::string& scope,
                     CompilationModel& model) {
    Expr* value = parameter.default_value.get();
    // The previous value is put back further down, so a default compiled in the middle of another
    // leaves the outer one in place.
    const ASTNode* saved = model.current_default_argument;
    model.current_default_argument = value;
    // Diagnostics from this index on belong to this default. An index is kept instead of an
    // iterator because adding diagnostics can invalidate iterators.
    const size_t first = model.diagnostics.size();
    // The scopes are new and the function's parameters are not entered, so a default finds no
    // other parameter in them.
    ScopeStack scopes(1);
    compile_expression(context, value, scopes, scope, model);
    settle_enum_value_to_type(value, type, model);
    record_discarded_out_argument(value, type, scope, model);
    // There may be no result for the expression, so each use below tests the pointer first.
    const ExprResult* result = model.expression_results.find(value);
    if (result) pass_written_argument(value, *result, type, context_file(context), scope, model);
    // A list's elements convert to the element type one by one.
    if (result && result->is_list) check_implicit_conversion(context, value, *result, type, model);
    // A value that converts to no value of the parameter's type (a number, or an object converting to
    // one, is not made a string here) fails at each call that uses it.
    const bool erred =
        std::any_of(model.diagnostics.begin() + static_cast<std::ptrdiff_t>(first), model.diagnostics.end(),
                    [](const Diagnostic& d) { return d.severity == Diagnostic::error; });
    // This refuses a default such as "string s = 5" even where conversion_cost would find a way.
    // Handles and arrays are left to the cost test.
    const bool number_for_string =
        result && result->has_type && type_is_named(type, "string") && !result->type.is_handle &&
        !result->type.is_array &&
        (is_primitive_type_name(result->type.name) || reaches_string_through_number(result->type, type, model));
    // A function named bare is a value only for a funcdef handle; a method is out of reach, as
    // defaults are compiled without an object.
    const auto* member = node_cast<const MemberAccessExpr>(value);
    // Both f and N::f count as bare names; a member reached through an object does not.
    const bool bare_name = node_cast<const IdentifierExpr>(value) || (member && member->is_scope_access);
    const bool named_function =
        bare_name && result && result->kind == symbol_function && !names_funcdef(type, scope, model);
    const SourcePosition at = expression_start_position(value);
    // A default that already has an error gets no further report here. A method is tested first
    // and reported as an unknown symbol, so it does not also get the type mismatch.
    if (!erred && bare_name && result &&
        (result->kind == symbol_method || (named_function && names_method(*result, model))))
        report_error(model, context_file(context), at.line, at.column,
                     "No matching symbol '" + expression_scoped_name(value) + "'");
    else if (!erred && result &&
             (named_function || (result->has_type && (number_for_string || conversion_cost(*result, type, model) < 0))))
        report_error(model, context_file(context), at.line, at.column,
                     "The type of the default argument expression doesn't match the function parameter type");
    model.current_default_argument = saved;
    const auto begin = model.diagnostics.begin() + static_cast<std::ptrdiff_t>(first);
    // Counted afresh because the two reports above may have added an error since erred was set.
    const bool failed = std::any_of(begin, model.diagnostics.end(),
                                    [](const Diagnostic& d) { return d.severity == Diagnostic::error; });
    if (failed) {
        std::vector<Diagnostic>& kept = model.default_argument_diagnostics[value];
        // Cleared first, so that compiling the same default again replaces its diagnostics and
        // does not double them.
        kept.clear();
        // Warnings move along with the errors here. When there is no error, the warnings stay in
        // the model's own list.
        for (auto it = begin; it != model.diagnostics.end(); ++it) kept.push_back(relative_to(*it, *value));
        model.diagnostics.erase(begin, model.diagnostics.end());
    }
    if (type.is_handle) adopt_constructed_value(value);
    return failed;
}

bool parameters_match(const FunctionInfo& record, const std::vector<SemanticType>& types) {
    // The sizes are compared first so that the loop stays within both lists. An engine function is
    // not a match, whatever its parameters.
    if (record.is_api || record.parameters.size() != types.size()) return false;
    for (size_t i = 0; i < types.size(); ++i)
        if (!types_equal(record.parameters[i].type, types[i])) return false;
    return true;
}

void update_records(FuncDeclStmt& function, const std::vector<SemanticType>& types, const std::string& scope,
                    CompilationModel& model) {
    const std::string name = join_scoped_name(scope, function.name);
    for (size_t position : functions_named(model, name)) {
        FunctionInfo& record = model.functions[position];
        if (!parameters_match(record, types)) continue;
        // The type's name is qualified from the function's scope before it is compared with the
        // listed namespaces; primitive types do not count.
        const auto declared_inside = [&](const SemanticType& type) {
            return !is_primitive_type_name(type.name) &&
                   scope_within_listed_namespace(qualify_type_names(type, model, scope), model);
        };
        // One such type is enough, in the return type or in any parameter.
        bool nested = declared_inside(record.return_type);
        for (const ParameterInfo& parameter : record.parameters) nested = nested || declared_inside(parameter.type);
        function.analysis.write().uses_nested_type = nested;
        // The indexes line up because types holds one entry for each parameter of the function,
        // and the record was matched against that list. The text is written for failed defaults as
        // well.
        for (size_t i = 0; i < function.parameters.size(); ++i)
            if (function.parameters[i].default_value)
                record.parameters[i].default_cpp_text =
                    emit_expression_text(function.parameters[i].default_value.get());
    }
}

void compile_function_defaults(AnalysisContext& context, FuncDeclStmt& function, const std::string& scope,
                               CompilationModel& model) {
    std::vector<SemanticType> types;
    for (Parameter& parameter : function.parameters) {
        // Parameters without a default are entered too, since the record is found by comparing the
        // whole list of types.
        types.push_back(declared_type(parameter));
        if (parameter.default_value)
            parameter.default_failed = compile_default(context, parameter, types.back(), scope, model);
    }
    // This follows the loop so that the text is emitted from expressions that are already
    // compiled.
    update_records(function, types, scope, model);
}

} // namespace

void compile_default_arguments(AnalysisContext& context, StatementList& statements, const std::string& scope,
                               CompilationModel& model) {
    AnalysisStateScope state(&model, &scope);
    for (auto& statement : statements) {
        if (auto* space = node_cast<NamespaceDeclStmt>(statement.get()))
            compile_default_arguments(context, space->members, join_scoped_name(scope, space->name), model);
        else if (auto* declared_class = node_cast<ClassDeclStmt>(statement.get()))
            compile_default_arguments(context, declared_class->members, join_scoped_name(scope, declared_class->name),
                                      model);
        else if (auto* function = node_cast<FuncDeclStmt>(statement.get()))
            compile_function_defaults(context, *function, scope, model);
    }
}

void gather_default_argument_diagnostics(const ASTNode* node, const CompilationModel& model,
                                         std::unordered_set<const ASTNode*>& path, std::vector<Diagnostic>& out) {
    // The path holds only the nodes between the starting default and this one. Meeting one of them
    // again means that defaults use each other in a circle, and the walk stops there.
    if (!node || !path.insert(node).second) return;
    if (const auto own = model.default_argument_diagnostics.find(node); own != model.default_argument_diagnostics.end())
        out.insert(out.end(), own->second.begin(), own->second.end());
    if (const auto nested = model.nested_default_argument_notes.find(node);
        nested != model.nested_default_argument_notes.end()) {
        for (const auto& [inner, note] : nested->second) {
            // The note follows the diagnostics it explains, and is added only if the inner default
            // had any; comparing the size before and after shows that.
            const size_t before = out.size();
            gather_default_argument_diagnostics(inner, model, path, out);
            if (out.size() > before) out.push_back(note);
        }
    }
    // Removed on the way out, so a default used in two separate places is gathered in both, and
    // only a circle is cut short.
    path.erase(node);
}

void flag_independent_defaults(StatementList& statements, const CompilationModel& model) {
    for (auto& statement : statements) {
        if (auto* space = node_cast<NamespaceDeclStmt>(statement.get()))
            flag_independent_defaults(space->members, model);
        else if (auto* declared_class = node_cast<ClassDeclStmt>(statement.get()))
            flag_independent_defaults(declared_class->members, model);
        else if (auto* function = node_cast<FuncDeclStmt>(statement.get()))
            flag_function(*function, model);
    }
}

std::string array_factory_declaration(SemanticType type, bool is_list, unsigned argument_count) {
    // The type is a copy, stripped of everything that belongs to one use of it, so a const
    // array<int>@ is written as array<int> in the declaration.
    type.is_const = false;
    type.is_handle = false;
    type.reference = reference_none;
    const std::string array = script_type_name(type);
    // A list comes before any argument count. For array<int> the text is "array<int>@
    // $list(int&in) { repeat int }".
    if (is_list) return array + "@ $list(int&in) { repeat " + script_type_name(element_type(type)) + " }";
    if (argument_count == 0) return array + "@ $fact()";
    if (argument_count == 1) return array + "@ $fact(uint)";
    // Two arguments or more end up here; for array<int> this gives "array<int>@ $fact(uint, const
    // int&in)".
    return array + "@ $fact(uint, const " + script_type_name(element_type(type)) + "&in)";
}

} // namespace ZOQ::Compiler
