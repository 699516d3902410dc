/*
 * Takes one parsed function through semantic analysis and records the results on its analysis
 * record and in the model. Types are resolved first, because the shared-code check, the copy flags
 * and the signature texts all read the resolved spelling. A single outermost scope is then filled
 * with the owner's fields and the parameters, and the body is compiled against it while the shared
 * context describes this function. The checks on constructors, return values and missing returns
 * follow the body. Functions without a body stop after the type work, and native or erroneous
 * bodies stop before compilation.
 */
#include "semantic/statements/function_body.h"

#include <unordered_set>

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/analysis_state.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/cpp_names.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/shared_code.h"
#include "semantic/statements/constructor_rules.h"
#include "semantic/statements/control_flow.h"
#include "semantic/statements/statement_compiler.h"
#include "semantic/statements/type_symbols.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

// The alternative wins whenever it is not empty. The result refers to one of the two arguments, so
// it must not outlive the strings passed in.
const std::string& effective(const std::string& alternative, const std::string& text) {
    return alternative.empty() ? text : alternative;
}

// Sets the copy flags of a constructor or opAssign whose single parameter is the owner class. It
// relies on type_script, so parameter types must have been resolved before the call; an empty one
// ends it without a flag.
void mark_copy_operation(FuncDeclStmt& function, const std::string& owner, const std::string& scope,
                         const CompilationModel& model) {
    if ((!function.is_constructor && function.name != "opAssign") || function.parameters.size() != 1 || owner.empty())
        return;
    Parameter& parameter = function.parameters[0];
    if (parameter.type_script.empty()) return;
    const SemanticType type = resolve_type_text(parameter.type_script);
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    // The class found must be the owner itself, compared by its recorded name, so a class of the
    // same short name in another namespace does not count. A handle to the owner or an array of it
    // is no copy source either.
    if (!record || record->name != owner || type.is_handle || type.is_array) return;
    // An opAssign taking its class by value assigns from any object of it, read-only ones too.
    if (type.reference == reference_none && !function.is_constructor)
        function.analysis.write().is_const_copy_assignment = true;
    if (!is_copy_reference(type, function.is_constructor)) return;
    const bool is_const = type.is_const;
    // The const and non-const flags are written as a pair, exactly one of them true, so a const
    // parameter marks only the const form.
    if (function.is_constructor) {
        function.analysis.write().is_copy_constructor = !is_const;
        function.analysis.write().is_const_copy_constructor = is_const;
    } else {
        function.analysis.write().is_copy_assignment = !is_const;
        function.analysis.write().is_const_copy_assignment = is_const;
    }
    // Replaces the script's reference spelling with a plain C++ reference to the global class
    // name, keeping const if it was there.
    parameter.type_text = (is_const ? "const " : "") + global_cpp_name(*record) + "&";
}

// Builds two texts that differ only in the name. For a method run(int a) of class C in namespace
// N, the script signature says N::C::run(int a), while the definition signature keeps just the
// class, C::run(int a).
void write_signatures(FuncDeclStmt& function, const std::string& qualified_name, const std::string& owner) {
    const std::string prefix = owner.empty() ? std::string() : unqualified_name(owner) + "::";
    const std::string short_name = unqualified_name(qualified_name);
    std::string return_text;
    // Constructors and destructors have no return text. The test for a leading ~ also catches a
    // destructor known only by its name.
    if (!function.is_constructor && !function.is_destructor && function.name.rfind('~', 0) != 0) {
        return_text = parameter_cpp_type_text(function.return_type_script, function.return_type_text);
        // Cuts the five letters of inout and keeps the ampersand: int&inout has 9 characters, is
        // resized to 4 and becomes int&. The minimum of 7 asks for at least one character of type
        // before the 6 of the suffix.
        if (return_text.size() >= 7 && return_text.ends_with("&inout")) return_text.resize(return_text.size() - 5);
        return_text += ' ';
    }
    std::string parameters = "(";
    for (size_t i = 0; i < function.parameters.size(); ++i) {
        const Parameter& parameter = function.parameters[i];
        if (i > 0) parameters += ", ";
        parameters += parameter_cpp_type_text(parameter.type_script, parameter.type_text);
        if (!parameter.name.empty()) parameters += " " + parameter.name;
    }
    parameters += function.is_const ? ") const" : ")";
    function.analysis.write().script_signature = return_text + qualified_name + parameters;
    function.analysis.write().definition_signature = return_text + prefix + short_name + parameters;
    function.analysis.write().source_file = function.file.str();
}

// Records where the body starts for later stages. File, line and column fall back separately, so a
// statement without a position still yields usable values. A body of nothing but empty statements
// has no first statement and takes the position of its end. With do_not_optimize_bytecode set, the
// body block itself is the starting point.
void write_body_location(FuncDeclStmt& function) {
    const Stmt* first =
        compiler_options().do_not_optimize_bytecode ? function.body.get() : first_real_statement(function.body.get());
    function.analysis.write().body_source_file =
        first && !first->file.empty() ? first->file.str() : function.file.str();
    function.analysis.write().body_line = first && first->line > 0 ? first->line : function.body_end_line;
    function.analysis.write().body_column = first && first->column > 0 ? first->column : function.body_end_column;
}

// The per-function fields of the context, restored when the body is done.
class FunctionContextScope {
public:
    // The initializers save the old values before the constructor body overwrites them.
    // uninitialised_locals and node_locations are only emptied: nothing saves them, so their
    // earlier entries do not come back with the destructor.
    FunctionContextScope(AnalysisContext& context, const FuncDeclStmt& function, const std::string& owner,
                         const SemanticType& return_type)
        : context(context), saved_in_body(context.in_function_body), saved_in_constructor(context.in_constructor),
          saved_class(context.current_class), saved_function(context.current_function),
          saved_const_class(context.const_method_class), saved_return(context.current_return_type),
          saved_loops(context.loop_depth), saved_switches(context.switch_depth) {
        context.const_method_class = function.is_const ? owner : std::string();
        context.in_function_body = true;
        context.in_constructor = function.is_constructor;
        context.current_class = owner;
        context.current_function = &function;
        context.uninitialised_locals.clear();
        context.node_locations.clear();
        // An unset return type marks a function that has none, which differs from one declared
        // void.
        if (function.is_constructor || function.is_destructor)
            context.current_return_type.reset();
        else
            context.current_return_type = return_type;
        // Loops and switches around an outer body do not count for this one, so both depths start
        // again at zero.
        context.loop_depth = 0;
        context.switch_depth = 0;
    }
    ~FunctionContextScope() {
        context.in_function_body = saved_in_body;
        context.in_constructor = saved_in_constructor;
        context.current_class = saved_class;
        context.current_function = saved_function;
        context.const_method_class = saved_const_class;
        context.current_return_type = saved_return;
        context.loop_depth = saved_loops;
        context.switch_depth = saved_switches;
    }
    // A copy would write the saved values back a second time, possibly over newer ones.
    FunctionContextScope(const FunctionContextScope&) = delete;
    FunctionContextScope& operator=(const FunctionContextScope&) = delete;

private:
    AnalysisContext& context;
    bool saved_in_body;
    bool saved_in_constructor;
    std::string saved_class;
    const FuncDeclStmt* saved_function;
    std::string saved_const_class;
    std::optional<SemanticType> saved_return;
    int32_t saved_loops;
    int32_t saved_switches;
};

// Return values are checked for every function, void ones included; the missing-return error is
// only for those that owe a value. In int f(bool b) { if (b) return 1; } the body can both return
// and reach its end, flags 2 | 1 = 3, so the exit_completes bit is set and the error is reported.
void check_missing_return(const FuncDeclStmt& function, const SemanticType& return_type, CompilationModel& model) {
    const bool needs_value = !function.is_constructor && !function.is_destructor && function.return_type_text != "void";
    check_return_values(function.body.get(), return_type, model);
    if (!needs_value || !(statement_exit_flags(function.body.get()) & exit_completes)) return;
    // A body without a line number gives way to the function's own position, for line and column
    // together.
    const bool at_body = function.body->line > 0; // the body's opening brace
    report_error(model, function.file.str(), at_body ? function.body->line : function.line,
                 at_body ? function.body->column : function.column, "Not all paths return a value");
}

// Constructor calls whose values return statements hand on.
void adopt_returned_objects(Stmt* statement) {
    // Only a return acts; the other branches just descend to reach returns at any depth. A
    // statement kind that holds further statements needs a branch here, or the returns inside it
    // are passed over.
    if (auto* value = node_cast<ReturnStmt>(statement)) {
        adopt_constructed_value(value->value.get());
    } else if (auto* block = node_cast<BlockStmt>(statement)) {
        for (auto& inner : block->statements) adopt_returned_objects(inner.get());
    } else if (auto* branch = node_cast<IfStmt>(statement)) {
        adopt_returned_objects(branch->then_branch.get());
        adopt_returned_objects(branch->else_branch.get());
    } else if (auto* loop = node_cast<WhileStmt>(statement)) {
        adopt_returned_objects(loop->body.get());
    } else if (auto* loop = node_cast<DoWhileStmt>(statement)) {
        adopt_returned_objects(loop->body.get());
    } else if (auto* loop = node_cast<ForStmt>(statement)) {
        adopt_returned_objects(loop->body.get());
    } else if (auto* attempt = node_cast<TryCatchStmt>(statement)) {
        adopt_returned_objects(attempt->try_body.get());
        adopt_returned_objects(attempt->catch_body.get());
    } else if (auto* choice = node_cast<SwitchStmt>(statement)) {
        for (SwitchCase& entry : choice->cases)
            for (auto& inner : entry.statements) adopt_returned_objects(inner.get());
    }
}

} // namespace

std::string parameter_cpp_type_text(const std::string& alternative, const std::string& text) {
    const std::string& chosen = effective(alternative, text);
    // Under this option only arrays are spelled anew from their resolved type; any other type
    // keeps the chosen text unchanged.
    if (compiler_options().expand_default_array_to_template) {
        const SemanticType type = resolve_type_text(chosen);
        if (type.is_array) return script_type_name(type);
    }
    return chosen;
}

// Searches nested blocks depth first. For { ; { } x; } the empty statement and the inner block
// both give null, so x is found. Null means that nothing in the body counts.
const Stmt* first_real_statement(const Stmt* statement) {
    if (!statement) return nullptr;
    // A native block is an answer in itself, whatever it contains.
    if (node_cast<const NativeCppBlockStmt>(statement)) return statement;
    if (const auto* block = node_cast<const BlockStmt>(statement)) {
        for (const auto& inner : block->statements)
            if (const Stmt* found = first_real_statement(inner.get())) return found;
        return nullptr;
    }
    if (node_cast<const EmptyStmt>(statement) || node_cast<const AccessLabelStmt>(statement)) return nullptr;
    return statement;
}

// Walks the class and its bases with a work stack. An unknown class leaves the scope untouched,
// without even a this entry.
void collect_function_locals(LocalScope& scope, const std::string& class_name, const CompilationModel& model) {
    const ClassInfo* record = lookup_scoped_name(model, class_name, "");
    if (!record) return;
    LocalSymbol self;
    self.type = resolve_type_text(scope_independent_name(model, record->name));
    scope["this"] = self;
    std::vector<const ClassInfo*> pending{record};
    std::unordered_set<const ClassInfo*> visited;
    while (!pending.empty()) {
        const ClassInfo* current = pending.back();
        pending.pop_back();
        // Skips a base that could not be looked up, and a class already handled, so a base reached
        // by two paths is entered once and a cycle of bases still ends.
        if (!current || !visited.insert(current).second) continue;
        for (const FieldInfo& field : current->fields) {
            // The first field entered under a name stays. The class itself comes off the stack
            // first, so its fields hide those of its bases. With bases A and B that both have x, B
            // is popped before A and its x is the one kept.
            if (scope.count(field.name)) continue;
            LocalSymbol member;
            member.type = field.type;
            member.kind = symbol_member_field;
            scope[field.name] = member;
        }
        // Pushed in list order, so the last base is searched first, as the
        // work stack takes it.
        for (const std::string& base : current->bases)
            pending.push_back(lookup_scoped_name(model, base, name_scope(current->name)));
    }
}

namespace {

// An interface is no object of its own: a parameter holds one only as a handle or an inout
// reference (checked here, where every interface of the script is declared).
void check_interface_parameter(const AnalysisContext& context, const FuncDeclStmt& function, const SemanticType& type,
                               const std::string& scope, CompilationModel& model) {
    const ClassInfo* record = type.is_handle || type.is_array ? nullptr : lookup_scoped_name(model, type.name, scope);
    if (record && record->is_interface && type.reference != reference_inout)
        report_error(model, context_file(context), function.line, function.column,
                     "Parameter type can't be '" + script_type_name(type) +
                         "', because the type cannot be instantiated.");
}

// A shared function's return and parameter types are shared ones, reported once at the function.
void check_shared_signature(const AnalysisContext& context, const FuncDeclStmt& function, const std::string& scope,
                            CompilationModel& model) {
    if (!context.in_shared_code) return;
    std::vector<SemanticType> types;
    if (!function.is_constructor && !function.is_destructor)
        types.push_back(resolve_type_text(effective(function.return_type_script, function.return_type_text)));
    for (const Parameter& parameter : function.parameters)
        types.push_back(resolve_type_text(effective(parameter.type_script, parameter.type_text)));
    // The return type was added first, so it is the one reported when a parameter is not shared
    // either. Returning at the first hit keeps it to one report.
    for (const SemanticType& type : types)
        if (non_shared_type(type, scope, model))
            return check_shared_type_use(context, type, scope, {function.line, function.column}, model);
}

} // namespace

void compile_function_body(AnalysisContext& context, FuncDeclStmt& function, const std::string& qualified_name,
                           const std::string& owner, CompilationModel& model) {
    const std::string scope = name_scope(qualified_name);
    // Receives the addresses of model and scope, so scope has to be a named local that lives as
    // long as this object.
    AnalysisStateScope state(&model, &scope);
    resolve_type_symbol(function.return_type_text, function.return_type_script, scope, model);
    for (Parameter& parameter : function.parameters) resolve_parameter_type(parameter, scope, model);
    check_shared_signature(context, function, scope, model);
    mark_copy_operation(function, owner, scope, model);
    // A declaration without a body still has its types resolved and its copy flags set, but gets
    // no signature texts or body location.
    if (!function.body) return;
    write_signatures(function, qualified_name, owner);
    write_body_location(function);
    if (function.is_constructor) {
        const ClassInfo* record = lookup_scoped_name(model, owner, "");
        function.analysis.write().constructed_class_cpp_name = record ? global_cpp_name(*record) : owner;
    }
    // Must follow write_signatures, which fills the text copied here.
    context.function_signature = function.analysis->definition_signature;
    // Applies to free functions only. The name is built from the short name, so g becomes
    // zoq_function_g without its namespace.
    if (owner.empty() && takes_function_name_apart(model, qualified_name))
        function.analysis.write().cpp_name = "zoq_function_" + function.name;

    ScopeStack scopes(1);
    if (!owner.empty()) {
        // Without the owner there are no fields to enter, and compiling on would report each use
        // of one. The function ends here, before the context is switched over to it.
        if (!lookup_scoped_name(model, owner, "")) {
            report_at_statement(context, model, "unable to resolve owner type '" + owner + "'");
            return;
        }
        collect_function_locals(scopes.front(), owner, model);
        // In a const method the value fields are read-only, as through a const object.
        if (function.is_const)
            for (auto& [name, local] : scopes.front())
                if (local.kind == symbol_member_field && !local.type.is_handle) local.type.is_const = true;
    }
    // Assigning by name replaces a field entered above, so a parameter x hides the field x inside
    // the body.
    for (const Parameter& parameter : function.parameters) {
        LocalSymbol symbol;
        symbol.type = qualify_class_funcdefs(resolve_type_text(effective(parameter.type_script, parameter.type_text)),
                                             scope, model);
        symbol.kind = symbol_parameter;
        check_interface_parameter(context, function, symbol.type, scope, model);
        scopes.front()[parameter.name] = symbol;
    }
    const SemanticType return_type =
        resolve_type_text(effective(function.return_type_script, function.return_type_text));
    // Stays alive through the body and all checks after it; its destructor restores the context on
    // the early return below as well.
    FunctionContextScope function_context(context, function, owner, return_type);
    // A native body has no script statements to compile, and a body that already failed would only
    // add follow-up errors.
    if (function.body_has_errors || node_cast<const NativeCppBlockStmt>(function.body.get())) return;
    compile_statement(context, function.body.get(), scopes, scope, model);
    if (function.is_constructor && !owner.empty()) apply_constructor_rules(function, owner, scope, model);
    check_missing_return(function, return_type, model);
    // Done only for functions that return a handle, where the caller receives the constructed
    // object itself.
    if (return_type.is_handle) adopt_returned_objects(function.body.get());
}

} // namespace ZOQ::Compiler
