/*
 * Drives semantic analysis over a statement tree: namespaces are entered recursively, and
 * functions, classes, funcdefs and variables are passed to their own steps. Two passes are made so
 * that globals declared `auto` have their deduced type before other code is compiled. Results go
 * to the shared model and back into the tree nodes, while the context carries state such as
 * whether shared code is being compiled, which is saved and restored around functions and
 * variables. Diagnostics raised inside a function are afterwards tagged with that function's
 * section, and parse errors can be tagged the same way by position.
 */
#include "semantic/function_pass.h"

#include <utility>

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/analysis_state.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/expressions/operator_expressions.h"
#include "semantic/model_index.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/shared_code.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/class_bases.h"
#include "semantic/statements/constructor_resolution.h"
#include "semantic/statements/constructor_rules.h"
#include "semantic/statements/function_body.h"
#include "semantic/statements/initializer_checks.h"
#include "semantic/statements/type_symbols.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

// Gives the diagnostics of a body that carry no section the function's
// "Compiling" section.
void label(Diagnostic& diagnostic, const FuncDeclStmt& function) {
    diagnostic.section = "Compiling " + function.analysis->definition_signature;
    diagnostic.section_file = function.file.str();
    diagnostic.section_line = function.line;
    diagnostic.section_column = function.column;
}

// The caller passes the diagnostic count from before the body was compiled, so just the entries
// added since then are touched. One that already names a section keeps it.
void label_new_diagnostics(CompilationModel& model, size_t first, const FuncDeclStmt& function) {
    if (function.analysis->definition_signature.empty()) return;
    for (size_t i = first; i < model.diagnostics.size(); ++i)
        if (model.diagnostics[i].section.empty()) label(model.diagnostics[i], function);
}

// Tells whether a diagnostic lies in the function's body, both ends included. A function without a
// body or a signature can't claim one, nor can a function from another file.
bool body_holds(const FuncDeclStmt& function, const Diagnostic& diagnostic) {
    if (!function.body || function.analysis->definition_signature.empty() || diagnostic.file != function.file.str())
        return false;
    // Equal positions count as before. For a body from 3:10 to 5:1, a diagnostic at 3:10 or 4:50
    // is inside and one at 3:9 is not, as columns matter just on the first and last lines.
    const auto before = [](int32_t line, int32_t column, int32_t other_line, int32_t other_column) {
        return line < other_line || (line == other_line && column <= other_column);
    };
    return before(function.body->line, function.body->column, diagnostic.line, diagnostic.column) &&
           before(diagnostic.line, diagnostic.column, function.body_end_line, function.body_end_column);
}

// Searches namespaces and classes depth first for the function whose body encloses the diagnostic.
// It stays unlabelled when no body does.
void label_in(const StatementList& statements, Diagnostic& diagnostic) {
    for (const auto& statement : statements) {
        if (const auto* space = node_cast<const NamespaceDeclStmt>(statement.get()))
            label_in(space->members, diagnostic);
        else if (const auto* declared = node_cast<const ClassDeclStmt>(statement.get()))
            label_in(declared->members, diagnostic);
        else if (const auto* function = node_cast<const FuncDeclStmt>(statement.get());
                 function && body_holds(*function, diagnostic))
            label(diagnostic, *function);
        // The filled section is also the stop signal for the enclosing levels, which make this
        // same test after the recursive call returns.
        if (!diagnostic.section.empty()) return;
    }
}

void compile_function(AnalysisContext& context, FuncDeclStmt& function, const std::string& qualified_name,
                      const std::string& owner, CompilationModel& model) {
    // Taken before the body is compiled; it marks where this function's diagnostics begin.
    const size_t first = model.diagnostics.size();
    // The flag describes the function being compiled, so the previous value is put back afterwards
    // and does not leak into the next declaration.
    const bool saved_shared = std::exchange(context.in_shared_code, is_shared_function(function, owner, model));
    compile_function_body(context, function, qualified_name, owner, model);
    context.in_shared_code = saved_shared;
    label_new_diagnostics(model, first, function);
}

// A field constructed by its initializer's constructor call takes that
// value over in place.
void adopt_field_initializer(VarDeclStmt& declaration, const SemanticType& type, const CompilationModel& model) {
    // Needs is_object_value to be settled on the declaration and the initializer to be compiled
    // already, since it reads the expression's result. List constructions and calls already
    // adopted are left alone.
    auto* call = node_cast<CallExpr>(declaration.initializer.get());
    if (!declaration.is_object_value || !call || !call->constructor_call || call->adopted || call->is_list_construct)
        return;
    const ExprResult* value = model.expression_results.find(call);
    // In-place construction requires both sides to be plain objects of the same class; a handle,
    // an array or a differing type still goes through assignment.
    if (!value || !value->has_type || type.is_array || type.is_handle || value->type.is_array ||
        value->type.is_handle || value->type.name != type.name)
        return;
    // The two flags belong together: one marks the call's value as taken over, the other marks the
    // field as built from it.
    call->adopted = true;
    declaration.constructed_in_place = true;
}

// `auto`, or `auto@`, which takes a handle to its initializer's object.
bool is_deduced(const SemanticType& type) { return type.name == "auto" && !type.is_array; }

// A global declared `auto` takes its initializer's type, const kept; the declaration is written
// with that type.
SemanticType deduce_global_type(VarDeclStmt& declaration, const SemanticType& declared, const ExprResult& value,
                                const std::string& scope, CompilationModel& model) {
    SemanticType type = value.type;
    // The variable holds a value of its own, so a reference returned by the initializer is not
    // carried into its type.
    type.reference = reference_none;
    type.is_handle = type.is_handle || declared.is_handle;
    // A const written on the declaration stays. Const from the value survives just for a handle: a
    // const int gives a plain int, while a const handle gives a const handle.
    type.is_const = declared.is_const || (type.is_const && type.is_handle);
    // Several globals may have the same qualified name, so the record is matched by its
    // declaration node.
    for (size_t position : globals_named(model, join_scoped_name(scope, declaration.name)))
        if (model.globals[position].declaration_node == &declaration) model.globals[position].type = type;
    // Both spellings are replaced, since code reading the declaration later would otherwise still
    // find `auto`.
    declaration.type_script = script_type_declaration_text(type);
    declaration.type_text = scoped_cpp_type_text(type, scope, model);
    return type;
}

// A global or field takes its initial value by assignment, which a void value cannot give.
bool is_void_initializer(const AnalysisContext& context, const VarDeclStmt& declaration, const SemanticType& type,
                         const ExprResult& value, CompilationModel& model) {
    // A function named without a call is no void value even if its result type is void. It is left
    // to is_function_name_initializer, which has its own message.
    const bool function_name =
        value.kind == symbol_function && !node_cast<const CallExpr>(declaration.initializer.get());
    if (!value.has_type || value.type.name != "void" || value.type.is_handle || value.type.is_array || function_name)
        return false;
    // Reported where the initializer starts, not at the variable's name.
    const SourcePosition at = expression_start_position(declaration.initializer.get());
    report_error(model, context_file(context), at.line, at.column,
                 is_deduced(type) ? std::string("Data type can't be 'void'")
                                  : "Can't implicitly convert from 'void' to '" + script_type_name(type) + "&'.");
    return true;
}

// A function name initialises a field or global only when it is a handle of a funcdef that one of
// the function's overloads matches; the value is assigned, so the message names a reference.
bool is_function_name_initializer(const AnalysisContext& context, const VarDeclStmt& declaration,
                                  const SemanticType& type, const ExprResult& value, const std::string& scope,
                                  CompilationModel& model) {
    // Handles a bare name alone; a call or a larger expression is left to the other checks.
    const auto* name = node_cast<const IdentifierExpr>(declaration.initializer.get());
    if (!name || !names_any_function(name, value, model, scope)) return false;
    const ClassInfo* record = type.is_array ? nullptr : lookup_scoped_name(model, type.name, scope);
    // Accepted for a funcdef handle when an overload matches, and also when the model lists no
    // function under the symbol, since there is then nothing to compare.
    if (type.is_handle && record && record->is_funcdef &&
        (functions_named(model, value.symbol).empty() || matches_funcdef(model, value.symbol, *record)))
        return false;
    // The message spells the source differently by target: the function's name with "@" for an
    // array or a string, "$func@const" for the others.
    const bool shows_name = !type.is_handle && (type.is_array || type.name == "string");
    const SourcePosition at = expression_start_position(name);
    report_error(model, context_file(context), at.line, at.column,
                 "Can't implicitly convert from '" + (shows_name ? std::string(name->name) + "@" : "$func@const") +
                     "' to '" + script_type_name(type) + "&'.");
    return true;
}

// A field (`is_field`) or global variable with its initializer.
void compile_variable(AnalysisContext& context, VarDeclStmt& declaration, const std::string& scope, bool is_field,
                      CompilationModel& model) {
    resolve_type_symbol(declaration.type_text, declaration.type_script, scope, model);
    // The script spelling is preferred, and the C++ text serves when there is none.
    SemanticType type =
        resolve_type_text(declaration.type_script.empty() ? declaration.type_text : declaration.type_script);
    check_shared_type_use(context, type, scope, {declaration.line, declaration.column}, model);
    ScopeStack scopes(1);
    // A field's initializer is compiled with the names collected for its class in the one open
    // scope; a global starts with that scope empty.
    if (is_field) collect_function_locals(scopes.front(), scope, model);
    if (declaration.initializer) {
        // Set before the initializer is compiled, because the funcdef comes from the variable's
        // type and not from the expression itself.
        context.lambda_target = lambda_target_funcdef(declaration.initializer.get(), type, model);
        const ExprResult value = compile_expression(context, declaration.initializer.get(), scopes, scope, model);
        // Either error ends the work on this variable, so the conversion checks below do not
        // report the same initializer again.
        if (is_void_initializer(context, declaration, type, value, model) ||
            is_function_name_initializer(context, declaration, type, value, scope, model))
            return;
        const bool at_name = declaration.name_position.line != 0;
        const auto error_at_name = [&](const char* message) {
            report_error(model, context_file(context), at_name ? declaration.name_position.line : declaration.line,
                         at_name ? declaration.name_position.column : declaration.column, message);
        };
        if (!is_field && takes_handle_of_plain_value(type, value))
            return error_at_name("Object handle is not supported for this type");
        // null gives an auto global no type, nor does an initialisation list.
        if (!is_field && is_deduced(type) &&
            ((value.has_type && value.type.name == "null") ||
             node_cast<ArrayLiteralExpr>(declaration.initializer.get())))
            return error_at_name("Unable to resolve auto type");
        // Has to come before the steps below, which take the type as their target: for `auto x =
        // 5` they must see int and not auto.
        if (!is_field && is_deduced(type) && value.has_type)
            type = deduce_global_type(declaration, type, value, scope, model);
        settle_enum_value_to_type(declaration.initializer.get(), type, model);
        share_value_into_handle(declaration.initializer.get(), type, model);
        check_list_target(context, declaration, type, scope, model);
    }
    // Fields and globals record different facts about their value. adopt_field_initializer further
    // down depends on the field's flag being set here.
    if (is_field)
        declaration.is_object_value = is_object_value_type(type, scope, model);
    else
        declaration.is_reference_value = is_reference_type_value(type, scope, model);
    check_initializer_conversion(context, declaration, type, model);
    compile_string_initializer(context, declaration, type, scope, model);
    check_ref_variable(declaration, model);
    if (is_field) adopt_field_initializer(declaration, type, model);
    // The arguments are compiled first so that their results exist when named ones are placed and
    // the constructor call is resolved.
    for (auto& argument : declaration.constructor_arguments)
        compile_expression(context, argument.get(), scopes, scope, model);
    place_named_arguments(declaration, scope, model, context.file_name);
    resolve_call(declaration, scope, model, context.file_name);
}

void compile_variables(AnalysisContext& context, Stmt& statement, const std::string& scope, bool is_field,
                       CompilationModel& model) {
    // For a field the scope is the owning class's full name, so it is looked up from the global
    // scope. A global has no owner and counts as not shared.
    const ClassInfo* owner = is_field ? lookup_scoped_name(model, scope, "") : nullptr;
    const bool saved_shared = std::exchange(context.in_shared_code, owner && owner->is_shared);
    if (auto* declaration = node_cast<VarDeclStmt>(&statement))
        compile_variable(context, *declaration, scope, is_field, model);
    else if (auto* group = node_cast<VarDeclGroupStmt>(&statement))
        for (auto& inner : group->declarations) compile_variable(context, *inner, scope, is_field, model);
    context.in_shared_code = saved_shared;
}

// A funcdef's signature names data types, once every type is declared (its return type is
// reported there, its parameters at the funcdef); the C++ alias names them as they are seen from
// its scope.
void resolve_funcdef_signature(AnalysisContext& context, FuncdefDeclStmt& funcdef, const std::string& scope,
                               CompilationModel& model) {
    // An internal funcdef, or one with no class record, skips the data type check but still has
    // its C++ type texts resolved below.
    if (const ClassInfo* record = first_class_named(model, join_scoped_name(scope, funcdef.name));
        record && !funcdef.internal) {
        const SourcePosition at = funcdef.return_type_position.line > 0 ? funcdef.return_type_position
                                                                        : SourcePosition{funcdef.line, funcdef.column};
        if (!record->return_type_text.empty())
            resolve_data_type_identifier(context, resolve_type_text(record->return_type_text), model, at.line,
                                         at.column);
        for (const ParameterInfo& parameter : record->parameters)
            resolve_data_type_identifier(context, parameter.type, model, funcdef.line, funcdef.column);
    }
    resolve_type_symbol(funcdef.return_type_text, funcdef.return_type_script, scope, model);
    for (Parameter& parameter : funcdef.parameters)
        resolve_type_symbol(parameter.type_text, parameter.type_script, scope, model);
}

void compile_class(AnalysisContext& context, ClassDeclStmt& declared, const std::string& scope,
                   CompilationModel& model) {
    const std::string name = join_scoped_name(scope, declared.name);
    const ClassInfo* record = lookup_scoped_name(model, name, "");
    // Without a record there is no owner to compile the members against, so the whole class is
    // passed over.
    if (!record) return;
    const std::string owner = record->name;
    // The bases are prepared and checked for inheritance from a final class before a member body
    // is compiled.
    prepare_class_bases(declared, *record, scope, model);
    check_final_inheritance(declared, *record, scope, declared.file.empty() ? context.file_name : declared.file.str(),
                            model);
    // Collected in a loop of its own because a constructor may stand above some of the fields, yet
    // its list must contain them all. Grouped declarations are flattened, so "int a, b;" adds two
    // entries.
    std::vector<VarDeclStmt*> member_variables;
    for (auto& member : declared.members) {
        if (auto* variable = node_cast<VarDeclStmt>(member.get())) member_variables.push_back(variable);
        if (auto* group = node_cast<VarDeclGroupStmt>(member.get()))
            for (auto& inner : group->declarations) member_variables.push_back(inner.get());
    }
    bool constructed = false;
    for (auto& member : declared.members) {
        auto* function = node_cast<FuncDeclStmt>(member.get());
        constructed = constructed || (function && function->is_constructor);
        // The list is stored before the function is compiled, so it is in place while the
        // constructor's body is processed.
        if (function && function->is_constructor)
            function->analysis.write().class_member_declarations = member_variables;
        if (function)
            compile_function(context, *function, join_scoped_name(owner, function->name), owner, model);
        else if (auto* funcdef = node_cast<FuncdefDeclStmt>(member.get()))
            resolve_funcdef_signature(context, *funcdef, owner, model);
        else
            compile_variables(context, *member, owner, true, model);
    }
    // A class that declares no constructor is checked for the implicit one. Interfaces and mixins
    // are left out.
    if (!constructed && !record->is_interface && !record->is_mixin)
        check_implicit_constructor(declared, owner, member_variables, scope, model);
}

} // namespace

// The statements are searched from the top for each diagnostic without a section; those already
// labelled are skipped.
void label_body_parse_errors(const StatementList& statements, std::vector<Diagnostic>& diagnostics) {
    for (Diagnostic& diagnostic : diagnostics)
        if (diagnostic.section.empty()) label_in(statements, diagnostic);
}

namespace {

// Looks at single declarations only, so a group such as "auto a = 1, b = 2;" is not matched and is
// compiled in the second pass.
bool declares_deduced_global(const Stmt& statement) {
    const auto* declaration = node_cast<const VarDeclStmt>(&statement);
    return declaration && is_deduced(resolve_type_text(declaration->type_script.empty() ? declaration->type_text
                                                                                        : declaration->type_script));
}

// The globals declared `auto` first, so that every use sees their type; then the rest.
void compile_level(AnalysisContext& context, StatementList& statements, const std::string& scope, bool deduced,
                   CompilationModel& model) {
    // Makes the model and this scope the current ones until the level is done. A nested namespace
    // opens its own state for its longer scope.
    AnalysisStateScope state(&model, &scope);
    for (auto& statement : statements) {
        // Namespaces are entered in both passes, before the test below, since they may hold
        // declarations of either kind. Other statements pass that test in exactly one of the two
        // passes, so nothing is compiled twice.
        if (auto* space = node_cast<NamespaceDeclStmt>(statement.get()))
            compile_level(context, space->members, join_scoped_name(scope, space->name), deduced, model);
        else if (declares_deduced_global(*statement) != deduced)
            continue;
        else if (auto* declared = node_cast<ClassDeclStmt>(statement.get()))
            compile_class(context, *declared, scope, model);
        else if (auto* function = node_cast<FuncDeclStmt>(statement.get()))
            compile_function(context, *function, join_scoped_name(scope, function->name), std::string(), model);
        else if (auto* funcdef = node_cast<FuncdefDeclStmt>(statement.get()))
            resolve_funcdef_signature(context, *funcdef, scope, model);
        else
            compile_variables(context, *statement, scope, false, model);
    }
}

} // namespace

void compile_all_functions(AnalysisContext& context, StatementList& statements, const std::string& scope,
                           CompilationModel& model) {
    // With "int f() { return x; } auto x = 1;" this pass gives x the type int before the second
    // one compiles f. Within a pass the source order holds, so an `auto` global that uses a later
    // one is still compiled first.
    compile_level(context, statements, scope, true, model);
    compile_level(context, statements, scope, false, model);
    // Runs once, after both passes have compiled their expressions.
    report_unfolded_operations(context, model);
}

// Tells whether a type's qualified name passes through a script class or interface instead of
// namespaces alone. Element types are followed too, so an array is judged by what it holds as
// well.
bool scope_within_listed_namespace(const SemanticType& type, const CompilationModel& model) {
    // Tests each prefix that ends before a "::", so "a::B::C" tries "a" and then "a::B" but not
    // the full name. The search resumes two characters on, behind the separator.
    for (const SemanticType* part = &type; part; part = part->element.get())
        for (size_t end = part->name.find("::"); end != std::string::npos; end = part->name.find("::", end + 2))
            for (size_t position : classes_named(model, part->name.substr(0, end))) {
                const ClassInfo& record = model.classes[position];
                if (!record.is_api && (record.is_class || record.interface_kind || record.is_interface)) return true;
            }
    return false;
}

} // namespace ZOQ::Compiler
