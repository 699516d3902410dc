/*
 * Works out how a variable declaration constructs its object: it selects a constructor for the
 * arguments, stores wrapper texts, defaults and initialization flags on the declaration, and
 * reports constructions that nothing accepts. place_named_arguments turns named arguments into
 * positional ones and has to come before resolve_call, whose overload selection is given no names.
 * Both read argument results from model.expression_results, so the arguments must already be
 * compiled; resolve_call stays silent about one without a result. resolve_call takes the kinds of
 * type in turn, and script classes get as far as the checks for temporary copies and out
 * parameters. Those checks share the rules about missing default constructors with the handling of
 * "=" initializers.
 */
#include "semantic/statements/constructor_resolution.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "frontend/ast.h"
#include "frontend/expression_effects.h"
#include "registry/api_type_kinds.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/expressions/call_expressions.h"
#include "semantic/expressions/class_operators.h"
#include "semantic/expressions/default_argument_use.h"
#include "semantic/expressions/engine_defaults.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/expressions/implicit_conversion.h"
#include "semantic/expressions/member_access_checks.h"
#include "semantic/member_initialization.h"
#include "semantic/overload_selection.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/control_flow.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

// Decides whether call_text puts "&" after an assignable argument. An int gives false at the first
// test, while an array of int, a handle or a script class gives true; string passes the first test
// and is judged by the ones after it.
bool is_reference_kind(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    // A number or bool variable is shown as its value.
    if (!type.is_handle && !type.is_array && is_primitive_type_name(type.name) && type.name != "string") return false;
    if (type.is_handle || type.is_array || api_type_kind(type.name) == 2) return true;
    // The lookup gives null for a name that is no class in this scope, and is_script_class
    // receives that null as it is.
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    return is_script_class(record);
}

// "Foo(const int, Bar&)": the call as messages show it.
std::string call_text(const std::string& type_name, const VarDeclStmt& declaration,
                      const std::vector<ExprResult>& arguments, const std::string& scope,
                      const CompilationModel& model) {
    std::string text = type_name + "(";
    const std::vector<const Expr*> values = declaration.argument_values();
    // The results and the expressions run in parallel, index for index, so the arguments passed in
    // must come from argument_values() and not from constructor_arguments, which lacks the skipped
    // defaults.
    for (size_t i = 0; i < arguments.size() && i < values.size(); ++i) {
        const Expr* expression = values[i];
        text += i ? ", " : "";
        // A function's name is printed in place of a type. The cast's result is used directly, so
        // this branch relies on names_function holding for identifier expressions alone.
        if (names_function(expression, arguments[i])) {
            text += "::" + std::string(node_cast<const IdentifierExpr>(expression)->name);
            continue;
        }
        // A copy, because const may be added to it below for display while the stored result has
        // to keep its real type.
        SemanticType type = arguments[i].type;
        if (type.name == "null") {
            text += "<null handle>";
            continue;
        }
        // A dictionary's element is shown as its value type.
        if (node_cast<const IndexExpr>(expression) && type.name == "var" && !type.is_handle && !type.is_array) {
            text += conversion_source_text(expression, arguments[i], model, false);
            continue;
        }
        // Literals are shown as const although their own type need not be: with b a variable of
        // script class Bar, the arguments (1, b) print as "const int, Bar&".
        if (is_numeric_constant_expression(expression) || node_cast<const StringExpr>(expression)) type.is_const = true;
        text += script_type_name(type);
        if (arguments[i].assignable && is_reference_kind(arguments[i].type, scope, model)) text += "&";
    }
    return text + ")";
}

// Reports at the most telling position that was recorded, where a line of 0 means none: the
// argument list first, then the variable's name if there are no arguments, then the declaration
// itself. With no argument list and a name at 7:5, the error lands on 7:5.
void report(const VarDeclStmt& declaration, const std::string& fallback_file, CompilationModel& model,
            std::string message) {
    const bool bare = declaration.constructor_arguments.empty();
    const SourcePosition& arguments = declaration.arguments_position;
    const SourcePosition& name = declaration.name_position;
    const int32_t line = arguments.line ? arguments.line : bare && name.line ? name.line : declaration.line;
    // Repeats the conditions used for the line, so that line and column are taken from the same
    // position; change the two together.
    const int32_t column = arguments.line ? arguments.column : bare && name.line ? name.column : declaration.column;
    // The declaration's own file wins, since the fallback is right only for declarations that
    // carry none.
    report_error(model, declaration.file.empty() ? fallback_file : declaration.file.str(), line, column,
                 std::move(message));
}

// Collects by exact owner name, so constructors of a base class are not included. An empty result
// means the class has no constructor entry at all, which callers treat differently from having
// only unsuitable ones. The pointers lead into model.functions and must not be kept across a
// change to that container.
std::vector<const FunctionInfo*> constructors_of(const ClassInfo& record, const CompilationModel& model) {
    std::vector<const FunctionInfo*> candidates;
    for (const FunctionInfo& function : model.functions)
        if (function.is_constructor && function.owner == record.name) candidates.push_back(&function);
    return candidates;
}

// Fills argument_texts with one wrapper text per argument value, left empty where no step supplies
// one. It expects the constructor already selected without ambiguity, and besides writing texts it
// lets the helpers adjust the argument expressions themselves, so it belongs after the access
// check in resolve_call.
void write_argument_texts(VarDeclStmt& declaration, const FunctionInfo& chosen, const std::string& file,
                          CompilationModel& model) {
    const size_t count = declaration.argument_values().size();
    const std::vector<const Expr*>& skipped = declaration.skipped_defaults;
    std::vector<std::string>& texts = declaration.argument_texts.write();
    // Resets every entry, so texts from an earlier pass cannot survive and the list has the same
    // length as argument_values().
    texts.assign(count, std::string());
    // A copy constructor takes its source through a dedicated wrapper picked by the constness of
    // its parameter, and none of the general conversions below apply to it.
    if (is_copy_constructor_or_assignment(chosen, model) && count > 0) {
        texts[0] = chosen.parameters[0].type.is_const ? "::zoq_const_copy_constructor_argument"
                                                      : "::zoq_copy_constructor_argument";
        adopt_constructed_value(declaration.constructor_arguments[0].get());
        return;
    }
    // Parameter types are looked up from the constructor's scope and not the variable's, because
    // the same short name may mean another type where the variable is declared.
    const std::string constructor_scope = name_scope(chosen.name);
    // Counts the arguments really written, while j counts parameters; the two part at each skipped
    // default. For parameters (a, b, c) with b skipped, j = 2 reads constructor_arguments[1].
    size_t written = 0;
    for (size_t j = 0; j < count && j < chosen.parameters.size(); ++j) {
        const SemanticType& type = chosen.parameters[j].type;
        texts[j] = owned_value_type_text(type, constructor_scope, model);
        // A skipped default takes its parameter's wrapper, as in calls.
        if (j < skipped.size() && skipped[j]) continue;
        // The increment must stay behind the skip above, or a skipped default would use up a
        // written argument and shift all later ones.
        Expr* argument = declaration.constructor_arguments[written++].get();
        const ExprResult* value = model.expression_results.find(argument);
        // A conversion through a script constructor replaces the text from the owned-value step,
        // unlike the steps from the null argument onwards, which fill in only a text that is still
        // empty. Their order is therefore their precedence.
        if (value && converts_through_script_constructor(*value, type, model))
            texts[j] = constructed_argument_wrapper(type, texts[j], constructor_scope, model);
        if (value) adopt_new_object(argument, *value, type, texts[j], model);
        if (value && texts[j].empty()) texts[j] = null_argument_type_text(value->type, type, constructor_scope, model);
        if (value && texts[j].empty() && value->has_type && primitive_becomes_string(value->type, type))
            texts[j] = "::string";
        if (value && texts[j].empty()) texts[j] = argument_object_wrapper(*value, type, constructor_scope, model);
        // Runs even for an argument without a result, since it needs only the expression and the
        // parameter type.
        pass_into_handle_parameter(argument, type, model);
        if (value) pass_written_argument(argument, *value, type, file, constructor_scope, model);
    }
}

// A default argument that the construction leaves to its constructor reports its errors at the
// declaration, as a call does.
void note_used_defaults(const VarDeclStmt& declaration, const FunctionInfo& chosen, CompilationModel& model) {
    const std::vector<const Expr*>& skipped = declaration.skipped_defaults;
    // Defaults are used in two places: past the covered values, and at skipped positions among
    // them. With four parameters, three covered and the second skipped, the loop notes j = 1 and j
    // = 3.
    const size_t covered = declaration.argument_values().size();
    for (size_t j = 0; j < chosen.parameters.size(); ++j)
        if (j >= covered || (j < skipped.size() && skipped[j]))
            note_default_argument_use(chosen, j, declaration, model);
}

// An engine construction that leaves out arguments passes the row defaults that its C++
// declaration lacks, as engine calls do.
void pass_engine_defaults(VarDeclStmt& declaration, const ClassInfo& record, CompilationModel& model) {
    std::vector<ExprResult> arguments;
    for (const auto& argument : declaration.constructor_arguments) {
        const ExprResult* result = model.expression_results.find(argument.get());
        // An argument without a result ends this quietly, because overloads cannot be selected
        // from a partial list.
        if (!result) return;
        arguments.push_back(*result);
    }
    // Nothing is written for an unclear choice or when all parameters are given. A constructor
    // with 3 parameters and 1 argument goes on, and its defaults are asked for with a count of 1.
    const OverloadChoice choice = select_overload(constructors_of(record, model), arguments, model);
    if (!choice.function || choice.ambiguous || arguments.size() >= choice.function->parameters.size()) return;
    // When no texts come back, default_argument_texts keeps its present content.
    if (std::optional<std::vector<std::string>> texts =
            engine_default_arguments(*choice.function, arguments.size(), model))
        declaration.default_argument_texts.write() = std::move(*texts);
}

// Asked only once no constructor could be used, to tell whether that is an error. Written
// arguments that nothing accepted always are. Without arguments, an object value of a script class
// passes unless the option is 2, and a value type passes if the model lists no constructors for
// it.
bool needs_no_report(const VarDeclStmt& declaration, const ClassInfo& record,
                     const std::vector<const FunctionInfo*>& constructors) {
    if (!declaration.constructor_arguments.empty()) return false;
    if (declaration.is_object_value && !record.is_api && compiler_options().always_impl_default_construct != 2)
        return true;
    return record.is_value_type && constructors.empty();
}

// A variable holding a const handle of the class itself is copied by the class's copy constructor
// when the class declares no opAssign.
bool copied_through_const_handle(const ExprResult& value, const ClassInfo& record, const std::string& scope,
                                 const CompilationModel& model) {
    // The records are compared by address, so a handle of a derived or base class does not count
    // as the class itself.
    if (!value.type.is_const || !names_variable(value) || lookup_scoped_name(model, value.type.name, scope) != &record)
        return false;
    bool copies = false;
    for (const FunctionInfo& function : model.functions) {
        if (function.owner != record.name) continue;
        // Any opAssign settles the answer at once, even after a copy constructor was found, so the
        // order of model.functions has no influence.
        if (unqualified_name(function.name) == "opAssign") return false;
        copies = copies || (function.is_constructor && is_copy_constructor_or_assignment(function, model));
    }
    return copies;
}

// A script-class value initialised from a handle, or from a value of a type that is no script
// class, is a default object that is then assigned the value.
bool initialized_by_assignment(const VarDeclStmt& declaration, const ClassInfo& record, const std::string& scope,
                               const CompilationModel& model) {
    if (!record.is_class || record.is_api || record.is_interface) return false;
    const ExprResult* value = model.expression_results.find(declaration.initializer.get());
    // Without a typed, non-array, non-void value there is nothing to assign, and the declaration
    // is not marked.
    if (!value || !value->has_type || value->type.is_array || value->type.name == "void") return false;
    if (value->type.is_handle) return !copied_through_const_handle(*value, record, scope, model);
    const ClassInfo* source = lookup_scoped_name(model, value->type.name, scope);
    // A name that finds no class counts as another type, so a number given to a script class is
    // assigned. A value of any script class gives false here, even if it is a different class from
    // the variable's.
    return !source || !source->is_class || source->is_api;
}

// A script-class variable initialised with "=" is default-constructed and then assigned, unless
// a copy constructor takes the value; a class declares the opAssign for that itself when all its
// constructors take arguments. A value that failed to compile is assigned by no method.
void check_assigned_initialization(const VarDeclStmt& declaration, const ClassInfo& record,
                                   const std::string& fallback_file, CompilationModel& model) {
    // An initializer list is no single value that could be copied or assigned, so neither error
    // applies to it.
    if (node_cast<const ArrayLiteralExpr>(declaration.initializer.get())) return;
    bool assignment = false, copies = false;
    for (const FunctionInfo& function : model.functions) {
        if (function.owner != record.name) continue;
        assignment = assignment || unqualified_name(function.name) == "opAssign";
        // Set by a copy constructor as well as by a copy assignment, since either one lets the
        // class take a value of itself.
        copies = copies || is_copy_constructor_or_assignment(function, model);
    }
    const std::string name = unqualified_name(record.name);
    const ExprResult* value = model.expression_results.find(declaration.initializer.get());
    const bool missing_default = copies_through_missing_default_constructor(record, model);
    if (missing_default)
        report(declaration, fallback_file, model, "No default constructor for object of type '" + name + "'.");
    // A value of the class itself is assigned by no opAssign of other types; without copy operations it
    // is copied only where the class has a constructor without parameters (or none at all).
    const std::vector<const FunctionInfo*> constructors = constructors_of(record, model);
    const bool parameterless = std::any_of(constructors.begin(), constructors.end(),
                                           [](const FunctionInfo* f) { return f->parameters.empty(); });
    const bool itself = value && value->has_type && !value->type.is_array &&
                        lookup_scoped_name(model, value->type.name, name_scope(record.name)) == &record;
    // The first case is a class with only Foo(int) and no opAssign: "Foo f = g;" gets this message
    // after the one about the default constructor. The second is a class whose opAssign methods
    // take other types, given a value of itself, with constructors that all need arguments and no
    // copy operation to fall back on.
    if ((missing_default && !assignment && value && value->has_type) ||
        (assignment && !copies && itself && !constructors.empty() && !parameterless))
        report(declaration, fallback_file, model,
               "No appropriate opAssign method found in '" + name + "' for value assignment");
}

// A script class without copy operations of its own (the implicit copy constructor does not count)
// is default constructed before its initializer runs; only an initializer that can change state
// shows the order. A class whose opAssign methods all take other types has no copy assignment: a
// value of the class is copied by its implicit copy constructor, where it has one.
bool default_constructed_first(const VarDeclStmt& declaration, const ClassInfo& record, const CompilationModel& model) {
    // The cheap test comes first in effect: a pure initializer gives the same outcome in either
    // order, so it needs no flag.
    if (!is_script_class(&record) || !expression_has_side_effects(declaration.initializer.get())) return false;
    const ExprResult* value = model.expression_results.find(declaration.initializer.get());
    if (!value || !value->has_type || value->type.is_array || value->type.name == "void") return false;
    bool assignment = false, implicit_copy = false;
    for (const FunctionInfo& function : model.functions) {
        if (function.owner != record.name) continue;
        const bool copy = is_copy_constructor_or_assignment(function, model);
        // A copy operation with a declaration node was written in the script, and one such is
        // enough to rule out the default construction whatever else the class has.
        if (copy && function.declaration_node) return false;
        implicit_copy = implicit_copy || (copy && function.is_constructor);
        assignment = assignment || (function.declaration_node && unqualified_name(function.name) == "opAssign");
    }
    // With only opAssign(int) declared and an implicit copy constructor present, a value of the
    // class gives false and an int gives true. Without any declared opAssign, or without the
    // implicit copy constructor, the answer is true for both.
    return !assignment || !implicit_copy ||
           lookup_scoped_name(model, value->type.name, name_scope(record.name)) != &record;
}

// The constructor's binding of named arguments: the order of the written ones and, for the
// parameters up to the last one given, the defaults of those they leave out.
struct NamedBinding {
    // order[k] is the written index of the argument that moves to place k. For Foo(int a, int b =
    // 2, int c = 3) called with c first and a second, order is {1, 0}.
    std::vector<size_t> order;
    // One entry per parameter up to the last given, null where an argument was written; in the
    // same example it is {null, default of b, null}. It is empty when nothing was skipped.
    std::vector<const Expr*> skipped;
};

// Selects the constructor with the names taken into account and turns its binding into an order.
// It gives nothing when an argument has no result, the choice is missing or ambiguous, or a gap
// has no default that could be passed; place_named_arguments then reports the failed binding.
std::optional<NamedBinding> class_argument_order(const VarDeclStmt& declaration, const ClassInfo& record,
                                                 const CompilationModel& model) {
    std::vector<ExprResult> arguments;
    for (const auto& argument : declaration.constructor_arguments) {
        const ExprResult* result = model.expression_results.find(argument.get());
        if (!result) return std::nullopt;
        arguments.push_back(*result);
    }
    const OverloadChoice choice =
        select_overload(constructors_of(record, model), arguments, model, &declaration.constructor_argument_names);
    if (!choice.function || choice.ambiguous) return std::nullopt;
    const FuncDeclStmt* source = choice.function->declaration_node;
    // Ends up one past the last parameter that received an argument. Defaults after that point are
    // not listed, because the constructor call can simply leave them out.
    size_t given = 0;
    for (size_t j = 0; j < choice.binding.size(); ++j)
        if (choice.binding[j] >= 0) given = j + 1;
    NamedBinding binding;
    bool skips = false;
    for (size_t j = 0; j < given; ++j) {
        const int64_t index = choice.binding[j];
        // Defaults are read from the constructor's declaration, so one without a declaration node
        // cannot have a gap filled and the binding fails.
        const Expr* value =
            index < 0 && source && j < source->parameters.size() ? source->parameters[j].default_value.get() : nullptr;
        // An output's default is no value to pass.
        if (index < 0 && (!value || choice.function->parameters[j].type.reference == reference_out))
            return std::nullopt;
        if (index >= 0) binding.order.push_back(static_cast<size_t>(index));
        binding.skipped.push_back(value);
        skips = skips || value;
    }
    // Each written argument must have found a place; otherwise reordering by this list would drop
    // one.
    if (binding.order.size() != arguments.size()) return std::nullopt;
    // A list of nothing but nulls is emptied, which lets readers treat every position beyond its
    // size as not skipped.
    if (!skips) binding.skipped.clear();
    return binding;
}

// The compiled constructor arguments of a declaration (a function named is no value); none when one
// of them has no result.
std::optional<std::vector<ExprResult>> compiled_arguments(const VarDeclStmt& declaration,
                                                          const CompilationModel& model) {
    std::vector<ExprResult> arguments;
    // Walks argument_values(), so skipped defaults need results too and the returned indexes match
    // that list.
    for (const Expr* argument : declaration.argument_values()) {
        const ExprResult* result = model.expression_results.find(argument);
        if (!result) return std::nullopt;
        arguments.push_back(*result);
        // Clears the flag on the copy only; the result stored in the model still has its type.
        if (names_function_argument(argument, *result)) arguments.back().has_type = false;
    }
    return arguments;
}

} // namespace

// An out parameter of script class type needs an object that can be made without arguments and
// then assigned. Handles, arrays and types that are no script class are left alone, as is a
// missing argument.
void check_out_constructible(const SemanticType& type, const Expr* argument, const std::string& file,
                             const std::string& scope, CompilationModel& model) {
    if (!argument || type.reference != reference_out || type.is_handle || type.is_array) return;
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    if (!is_script_class(record)) return;
    const std::vector<const FunctionInfo*> constructors = constructors_of(*record, model);
    // A class with no constructors listed counts as default constructible; otherwise one of them
    // has to be callable as the default constructor.
    const bool constructible =
        constructors.empty() || std::any_of(constructors.begin(), constructors.end(), [&](const FunctionInfo* f) {
            return is_default_constructor_of(*record, *f);
        });
    bool declares_assignment = false;
    // find_copy_assign_method sets the flag through its reference, and the left side of || runs
    // first, so the flag is up to date when read. A class that declares no assignment at all
    // passes.
    const bool assignable = find_copy_assign_method(*record, model, declares_assignment) || !declares_assignment;
    if (constructible && assignable) return;
    const SourcePosition at = expression_start_position(argument);
    const std::string name = unqualified_name(record->name);
    if (!constructible)
        report_error(model, file, at.line, at.column, "No default constructor for object of type '" + name + "'.");
    report_error(model, file, at.line, at.column,
                 "No appropriate opAssign method found in '" + name + "' for value assignment");
}

// The implicit copy constructor (declared by no node) copies no value given with "=": only a copy
// constructor of the class's own does.
bool copies_through_missing_default_constructor(const ClassInfo& record, const CompilationModel& model) {
    // No constructors gives false, only Foo(int) gives true, and Foo(int) beside a copy
    // constructor written in the script gives false. The emptiness test is needed because all_of
    // is true for an empty list.
    const std::vector<const FunctionInfo*> constructors = constructors_of(record, model);
    return !constructors.empty() && std::all_of(constructors.begin(), constructors.end(), [&](const FunctionInfo* f) {
        return !is_default_constructor_of(record, *f) &&
               (!is_copy_constructor_or_assignment(*f, model) || !f->declaration_node);
    });
}

// Returns the class whose temporary copy would need a default constructor it lacks, or null when
// the argument is not copied or can be. The result is meant to go straight into
// report_copy_without_default_constructor, which accepts null.
const ClassInfo* copied_without_default_constructor(const SemanticType& parameter, const Expr* argument,
                                                    const ExprResult& value, const std::string& scope,
                                                    const CompilationModel& model) {
    // Passing by value and by a non-const in reference both copy; a const in reference does not,
    // so it needs no constructor.
    const bool copied =
        parameter.reference == reference_none || (parameter.reference == reference_in && !parameter.is_const);
    if (!copied || parameter.is_handle || parameter.is_array || !value.has_type || value.type.is_array) return nullptr;
    const ClassInfo* record = lookup_scoped_name(model, parameter.name, scope);
    // A call that returns an object and not a handle is exempt, while a handle returned by a call
    // is still checked.
    if (!is_script_class(record) || !derives_from(model, record->name, value.type.name) ||
        (!value.type.is_handle && node_cast<const CallExpr>(argument)) ||
        !copies_through_missing_default_constructor(*record, model))
        return nullptr;
    return record;
}

// Returns whether it reported, so that the caller can go on to its next check only when this one
// found nothing. Both errors share the argument's position, the second giving the reason for the
// first.
bool report_copy_without_default_constructor(const std::string& file, const Expr* argument, const ClassInfo* record,
                                             CompilationModel& model) {
    if (!record) return false;
    const SourcePosition at = expression_start_position(argument);
    report_error(model, file, at.line, at.column,
                 "No default constructor for object of type '" + unqualified_name(record->name) + "'.");
    report_error(model, file, at.line, at.column,
                 "Previous error occurred while attempting to create a temporary copy of object");
    return true;
}

// Rewrites the declaration so that its arguments stand in parameter order. Arrays have their own
// naming rules, class values go through overload selection, and everything else, handles included,
// ends in the binding error.
void place_named_arguments(VarDeclStmt& declaration, const std::string& scope, CompilationModel& model,
                           const std::string& fallback_file) {
    std::vector<std::string>& names = declaration.constructor_argument_names;
    if (!has_named_arguments(names)) return;
    const SemanticType type =
        resolve_type_text(declaration.type_script.empty() ? declaration.type_text : declaration.type_script);
    const size_t count = declaration.constructor_arguments.size();
    std::optional<std::vector<size_t>> order;
    if (type.is_array && !type.is_handle)
        order = array_argument_order(names, count);
    else if (const ClassInfo* record = lookup_scoped_name(model, type.name, scope); record && !type.is_handle)
        if (std::optional<NamedBinding> binding = class_argument_order(declaration, *record, model)) {
            order = std::move(binding->order);
            // Must be stored together with the reordering, since argument_values() and the wrapper
            // texts depend on knowing which positions were left to defaults.
            declaration.skipped_defaults = std::move(binding->skipped);
        }
    if (order)
        reorder(declaration.constructor_arguments, *order);
    else
        report(declaration, fallback_file, model,
               "named arguments could not be bound to the selected function parameters");
    // Cleared after success and failure alike: the arguments count as positional from here on, and
    // a second call returns at the top without reporting again.
    names.clear();
}

namespace {

// A weak reference is constructed empty or from one value that converts to its handle.
void check_weak_reference_construction(VarDeclStmt& declaration, const SemanticType& type, const SemanticType& target,
                                       const std::string& scope, CompilationModel& model,
                                       const std::string& fallback_file) {
    const std::optional<std::vector<ExprResult>> arguments = compiled_arguments(declaration, model);
    if (!arguments || arguments->empty()) return; // an argument reported its own error
    Expr* value = declaration.constructor_arguments.front().get();
    // A cost below zero means that no conversion exists. Two or more arguments fail whatever their
    // types.
    if (arguments->size() == 1 && conversion_cost(arguments->front(), target, model) >= 0) {
        hold_weakly_referenced(value, model);
        return;
    }
    report(declaration, fallback_file, model,
           "No matching signatures to '" + call_text(script_type_name(type), declaration, *arguments, scope, model) +
               "'");
}

// An engine function given for a parameter of any type ("?") is held as a handle of it.
void hold_engine_functions(VarDeclStmt& declaration, const OverloadChoice& choice,
                           const std::vector<ExprResult>& arguments, const std::string& scope,
                           const CompilationModel& model) {
    const std::vector<const Expr*> values = declaration.argument_values();
    for (const auto& argument : declaration.constructor_arguments) {
        // The argument's place among all values comes first, because the binding speaks in those
        // indexes; the second search then finds the parameter bound to that place. The two differ
        // as soon as a default is skipped.
        const auto at = std::find(values.begin(), values.end(), argument.get()) - values.begin();
        const auto parameter = std::find(choice.binding.begin(), choice.binding.end(), at) - choice.binding.begin();
        if (static_cast<size_t>(parameter) < choice.function->parameters.size() &&
            choice.function->parameters[static_cast<size_t>(parameter)].type.name == "?")
            write_engine_function_value(argument.get(), arguments[static_cast<size_t>(at)], scope, model, true);
    }
}

} // namespace

// Handles the declaration by kind and returns at the first case that settles it. The returns for
// misplaced constructor arguments, weak references and enums come before the initialization flags,
// which then stay as they were. After them the flags are written even if a later step reports an
// error.
void resolve_call(VarDeclStmt& declaration, const std::string& scope, CompilationModel& model,
                  const std::string& fallback_file) {
    const SemanticType type =
        resolve_type_text(declaration.type_script.empty() ? declaration.type_text : declaration.type_script);
    // May be null, for instance for a name that is no class, so each later use of the record is
    // guarded by a test of it.
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    // Constructor arguments make objects: not handles, numbers or bools.
    if (declaration.arguments_position.line &&
        (type.is_handle || (!type.is_array && is_primitive_type_name(type.name)))) {
        report(declaration, fallback_file, model, "Only objects have constructors");
        return;
    }
    if (const std::optional<SemanticType> target = weak_reference_target(type)) {
        check_weak_reference_construction(declaration, type, *target, scope, model, fallback_file);
        return;
    }
    // An enum has no constructors: "E e(1)" is refused as a call of one.
    if (declaration.arguments_position.line && record && record->is_enum && !type.is_handle && !type.is_array) {
        // If an argument failed to compile, this message is left out but the function still
        // returns, so one mistake is not reported twice.
        if (const auto arguments = compiled_arguments(declaration, model))
            report(declaration, fallback_file, model,
                   "No matching signatures to '" + call_text(type.name, declaration, *arguments, scope, model) + "'");
        return;
    }
    // Includes the test for a record, which is what allows the lines below to dereference it after
    // checking this flag alone.
    const bool initialized_value = record && !type.is_handle && !type.is_array && declaration.initializer;
    declaration.assign_initialized = initialized_value && record->is_value_type;
    declaration.assigned_from_other =
        initialized_value && initialized_by_assignment(declaration, *record, scope, model);
    if (initialized_value && is_script_class(record) && !declaration.is_object_value)
        check_assigned_initialization(declaration, *record, fallback_file, model);
    declaration.default_constructed_first = initialized_value && default_constructed_first(declaration, *record, model);
    if (record && record->is_api && !type.is_handle && !type.is_array && !declaration.initializer &&
        !declaration.constructor_arguments.empty())
        pass_engine_defaults(declaration, *record, model);
    const std::optional<std::vector<ExprResult>> arguments = compiled_arguments(declaration, model);
    if (!arguments) return; // an argument reported its own error
    // A dictionary is made empty only.
    const bool dictionary = type.name == "dictionary" && !type.is_handle && !type.is_array;
    // The test applies to every type given arguments, so template_constructor_takes has to accept
    // types that are no template, or ordinary classes would be refused here.
    if (!declaration.constructor_arguments.empty() &&
        (dictionary || !template_constructor_takes(type, *arguments, model))) {
        report(declaration, fallback_file, model,
               "No matching signatures to '" +
                   call_text(script_type_name(type), declaration, *arguments, scope, model) + "'");
        return;
    }
    // Past this point only a class value constructed without "=" is left; the other kinds have had
    // all their checks.
    if (!record || type.is_handle || type.is_array || record->is_interface || record->is_enum || record->is_funcdef ||
        record->is_typedef || declaration.initializer)
        return;

    const std::vector<const FunctionInfo*> constructors = constructors_of(*record, model);
    // Comes before selection, so that a function name with several fitting overloads gets its own
    // message at the name instead of a general mismatch.
    if (const IdentifierExpr* overloaded =
            overloaded_function_argument(declaration.argument_values(), *arguments, constructors, scope, model)) {
        report_error(model, declaration.file.empty() ? fallback_file : declaration.file.str(), overloaded->line,
                     overloaded->column, "Multiple matching signatures to '::" + overloaded->name + "'");
        return;
    }
    const std::vector<ExprResult> selected = selection_values(declaration.argument_values(), *arguments, scope, model);
    const OverloadChoice choice = select_overload(constructors, selected, model);
    // An engine reference type takes its arguments as written, once a constructor takes them; a
    // value of any type holds an engine function as a handle of it.
    if (record->is_api && !record->is_value_type) {
        // An engine reference type without listed constructors, or without arguments, is not
        // reported here.
        if (!choice.function && !constructors.empty() && !arguments->empty())
            report(declaration, fallback_file, model,
                   "No matching signatures to '" + call_text(type.name, declaration, *arguments, scope, model) + "'");
        if (choice.function) hold_engine_functions(declaration, choice, *arguments, scope, model);
        return;
    }
    if (choice.function && !choice.ambiguous && !converts_dictionary_value_among_overloads(choice, selected)) {
        // Checked before anything is written, so a refused constructor leaves no argument texts
        // behind.
        if (std::string refused = method_access_refusal(*choice.function, scope, model); !refused.empty())
            return report(declaration, fallback_file, model, std::move(refused));
        const std::string file = declaration.file.empty() ? fallback_file : declaration.file.str();
        write_argument_texts(declaration, *choice.function, file, model);
        note_used_defaults(declaration, *choice.function, model);
        const auto& given = declaration.constructor_arguments;
        for (size_t j = 0; j < choice.function->parameters.size() && j < choice.binding.size(); ++j) {
            const int64_t a = choice.binding[j];
            // A negative entry marks a parameter that no argument was bound to; it has no
            // expression to check.
            if (a < 0 || static_cast<size_t>(a) >= given.size()) continue;
            const SemanticType& parameter = choice.function->parameters[j].type;
            const Expr* argument = given[static_cast<size_t>(a)].get();
            // At most one of the two checks reports for an argument: the test for an out parameter
            // runs only if no failed copy was reported.
            if (!report_copy_without_default_constructor(
                    file, argument,
                    copied_without_default_constructor(parameter, argument, (*arguments)[size_t(a)], scope, model),
                    model))
                check_out_constructible(parameter, argument, file, scope, model);
        }
        return;
    }
    if (needs_no_report(declaration, *record, constructors)) return;
    const std::string& name = type.name;
    // With arguments, or for an engine type, the call is shown, as in "Foo()" for an empty list. A
    // script class without arguments gets one of the two other messages: "Data type can't be"
    // needs the option at 2 and a constructor with a body, and all remaining cases name the
    // missing default constructor.
    if (!arguments->empty() || record->is_api)
        report(declaration, fallback_file, model,
               "No matching signatures to '" + call_text(name, declaration, selected, scope, model) + "'");
    else if (compiler_options().always_impl_default_construct == 2 &&
             std::any_of(constructors.begin(), constructors.end(),
                         [](const FunctionInfo* constructor) { return constructor->has_body; }))
        report(declaration, fallback_file, model, "Data type can't be '" + name + "'");
    else
        report(declaration, fallback_file, model, "No default constructor for object of type '" + name + "'.");
}

} // namespace ZOQ::Compiler
