/*
 * Turns free functions and global variables into records of the model and checks them against what
 * the model already holds. Each declaration is compared with the records of the same qualified
 * name and appended only afterwards, so it does not clash with itself, and of two clashing
 * declarations the later one is reported. Errors do not stop a declaration, so a faulty one is
 * recorded as well. The check between methods and global functions works from both sides, since
 * either may be declared first.
 */
#include <algorithm>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/declaration_branches.h"
#include "semantic/declarations.h"
#include "semantic/function_names.h"
#include "semantic/member_lookup.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

// Reports the rules of the executable main; true when this one is accepted.
bool check_main(AnalysisContext& context, const FunctionInfo& record, CompilationModel& model) {
    // The rules are tested independently, so one main can give several reports. The caller sets
    // has_main only for an accepted main, so a main that was refused does not make a later one
    // count as the second.
    bool accepted = !model.has_main;
    if (model.has_main) report_at_statement(context, model, "multiple executable main functions are not allowed");
    if (!record.parameters.empty()) {
        report_at_statement(context, model, "main must not declare parameters; use ARGS and COMMAND_LINE");
        accepted = false;
    }
    if (record.return_type.name != "void" && record.return_type.name != "int") {
        report_at_statement(context, model, "main must return void or int");
        accepted = false;
    }
    return accepted;
}

GlobalInfo global_record(AnalysisContext& context, const VarDeclStmt& node, const std::string& scope,
                         CompilationModel& model) {
    GlobalInfo record;
    record.name = join_scoped_name(scope, node.name);
    record.type = resolve_type_text(written_type(node.type_text, node.type_script));
    resolve_data_type_identifier(context, record.type, model, node.line, node.column);
    // The checks only report; a record is returned even for a type that was refused.
    check_not_void(record.type, node_file(context, node), node, {node.line, node.column}, model);
    check_not_funcdef_value(record.type, scope, node_file(context, node), node, {node.line, node.column}, model);
    record.has_initializer = node.initializer != nullptr || !node.constructor_arguments.empty();
    // The record points into the syntax tree, so the tree must live as long as the record is used.
    record.declaration_node = &node;
    return record;
}

} // namespace

// Takes the record of a free function or a method, told apart by whether it has an owner. The
// record should not be in the model yet, or a free function would find itself and return early.
void check_method_named_as_function(AnalysisContext& context, const FunctionInfo& declared, CompilationModel& model) {
    const PositionList& named = functions_named(model, declared.name);
    // A method is reported once: at its own declaration, or at the first function of its name
    // declared after it.
    const auto free_function = [&](size_t position) {
        return !model.functions[position].is_api && model.functions[position].owner.empty();
    };
    // Take a method Run followed by functions Run() and Run(int): Run() reports the method, then
    // Run(int) finds Run() in the list and returns, so there is one report. Engine functions take
    // no part.
    if (declared.is_api || (declared.owner.empty() && std::any_of(named.begin(), named.end(), free_function))) return;
    for (size_t position : named) {
        const FunctionInfo& other = model.functions[position];
        // Two methods or two free functions of the same name do not clash here; exactly one side
        // must have an owner.
        if (other.is_api || other.owner.empty() == declared.owner.empty()) continue;
        // The report goes to the method, whichever of the two is being declared now.
        const FuncDeclStmt* method = declared.owner.empty() ? other.declaration_node : declared.declaration_node;
        if (!method) continue;
        report_error(model, node_file(context, *method), method->line, method->column,
                     "Name conflict. '" + declared.name + "' is a global function.");
        // A method is done after one report. A free function goes on, because several classes may
        // have a method of its name.
        if (!declared.owner.empty()) return;
    }
}

void declare_free_function(AnalysisContext& context, const FuncDeclStmt& node, const std::string& scope,
                           CompilationModel& model) {
    if (node.name.empty()) return;
    FunctionInfo record = function_record(
        context, node, resolve_type_text(written_type(node.return_type_text, node.return_type_script)), model);
    record.name = join_scoped_name(scope, node.name);
    // Only a method is const: the language reads the const of a function as a declaration's.
    if (node.is_const) report_error(model, node_file(context, node), node.line, node.column, "Expected ',' or ';'");
    check_property_signature(context, node, record, model);
    check_parameter_list(context, node, record, model);
    // Only an import goes without a body: the words that follow a parameter list come before one.
    if (!node.body && !node.is_import && !node.in_property_block &&
        (node.is_property || node.is_final || node.is_override))
        report_error(model, node_file(context, node), node.return_type_position.line, node.return_type_position.column,
                     "Missing definition of '" + node.name + "'");
    // Only a main with a body at the global level is held to the rules. check_main stands last in
    // the condition because it reports, and must not run for any other function.
    if (scope.empty() && node.name == "main" && node.body && check_main(context, record, model)) model.has_main = true;
    mangle_function_name(record);
    // Engine globals are passed over, so a script function may share a name with one of them.
    const PositionList& same_globals = globals_named(model, record.name);
    if (std::any_of(same_globals.begin(), same_globals.end(),
                    [&](size_t position) { return !model.globals[position].is_api; }))
        report_error(model, node_file(context, node), node.line, node.column,
                     "Name conflict. '" + node.name + "' is a global property.");
    // The script's types are declared before its functions, also those written after them.
    if (const auto type = model.declared_type_names.find(record.name); type != model.declared_type_names.end())
        report_error(model, node_file(context, node), node.line, node.column,
                     "Name conflict. '" + record.name + "' is " + type->second + ".");
    // Functions of one name may stand side by side as overloads; is_same_free_function decides
    // which are the same. A declaration without a body is not tested.
    const PositionList& same_name = functions_named(model, record.name);
    if (record.has_body && std::any_of(same_name.begin(), same_name.end(), [&](size_t position) {
            const FunctionInfo& f = model.functions[position];
            return is_same_free_function(record, f);
        }))
        report_error(model, node_file(context, node), node.line, node.column,
                     "A function with the same name and parameters already exists");
    check_method_named_as_function(context, record, model);
    // This comes last because the searches above would otherwise find the function itself, and
    // because the move leaves the record unusable.
    model.functions.push_back(std::move(record));
}

void declare_global(AnalysisContext& context, const VarDeclStmt& node, const std::string& scope,
                    CompilationModel& model) {
    const std::string qualified = join_scoped_name(scope, node.name);
    const SourcePosition at =
        node.name_position.line != 0 ? node.name_position : SourcePosition{node.line, node.column};
    // The conflicts are tested one by one, not as alternatives, so one variable can be reported
    // more than once.
    const auto conflict = [&](const char* kind) {
        report_error(model, node_file(context, node), at.line, at.column,
                     "Name conflict. '" + node.name + "' is " + kind + ".");
    };
    const PositionList& globals = globals_named(model, qualified);
    // Only a name among the script's declared types is looked up; any other leaves the pointer
    // null. The name is already qualified, hence the empty scope.
    const ClassInfo* type =
        model.declared_type_names.count(qualified) ? lookup_scoped_name(model, qualified, "") : nullptr;
    if (std::any_of(globals.begin(), globals.end(), [&](size_t position) { return !model.globals[position].is_api; }))
        conflict("a global property");
    // The engine's functions are the script's as much as its own.
    if (!functions_named(model, qualified).empty()) conflict("a global function");
    if (type && type->is_class && !type->is_interface) conflict("a class");
    // Nothing gives an auto global without an initializer its type, nor a template argument one.
    const std::string written = node.type_script.empty() ? node.type_text.str() : node.type_script.str();
    const SemanticType declared = resolve_type_text(written);
    // The result is an offset into the type text, or npos if there is no such auto. It is added to
    // the column, so offset 6 in a declaration at column 1 is reported at column 7.
    const size_t nested_auto = auto_subtype_position(written);
    if (nested_auto != std::string::npos)
        report_error(model, node_file(context, node), node.line, node.column + static_cast<int32_t>(nested_auto),
                     "Auto is not allowed here");
    else if (declared.name == "auto" && !declared.is_array && !node.initializer && node.constructor_arguments.empty())
        report_error(model, node_file(context, node), at.line, at.column, "Unable to resolve auto type");
    // Names with this prefix are exempt, so they can be declared even when the option turns global
    // variables off.
    if (compiler_options().disallow_global_vars && !node.name.starts_with("__zoq_"))
        report_error(model, node_file(context, node), node.line, node.column,
                     "Global variables have been disabled by the application");
    model.globals.push_back(global_record(context, node, scope, model));
}

void declare_global_group(AnalysisContext& context, const VarDeclGroupStmt& node, const std::string& scope,
                          CompilationModel& model) {
    // Each variable is in the model before the next is checked, so in "int a, a;" the second is
    // reported as a conflict with the first.
    for (const auto& declaration : node.declarations) declare_global(context, *declaration, scope, model);
}

} // namespace ZOQ::Compiler
