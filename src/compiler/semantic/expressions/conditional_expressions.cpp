#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/conversion_operators.h"
#include "semantic/cpp_names.h"
#include "semantic/expressions/class_operators.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/expression_forms.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/expressions/implicit_conversion.h"
#include "semantic/expressions/operator_expressions.h"
#include "semantic/member_lookup.h"
#include "semantic/model_index.h"
#include "semantic/name_resolution.h"
#include "semantic/numeric_types.h"
#include "semantic/scoped_lookup.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/bool_condition.h"
#include "semantic/statements/constructor_resolution.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

bool is_ref(const ExprResult& value) { return value.has_type && value.type.name == "ref" && !value.type.is_array; }

bool is_null(const SemanticType& type) { return type.name == "null" && !type.is_handle && !type.is_array; }

bool is_plain_numeric(const ExprResult& value) {
    return !value.type.is_handle && !value.type.is_array && is_numeric_type(value.type);
}

SemanticType numeric_value(SemanticType type) {
    type.reference = reference_none;
    type.is_const = false;
    return type;
}

// The wider of two numeric branch types.
SemanticType numeric_common_type(const SemanticType& a, const SemanticType& b) {
    const bool floating = is_floating_type(a) || is_floating_type(b);
    const auto either = [&](const char* name) { return a.name == name || b.name == name; };
    if (floating) return resolve_type_text(either("double") ? "double" : "float");
    return resolve_type_text(either("int64") ? "int64" : either("uint64") ? "uint64" : "int");
}

std::optional<SemanticType> common_type(const CompilationModel& model, const ExprResult& a, const ExprResult& b) {
    if (!a.has_type) return b.has_type ? std::optional(b.type) : std::nullopt;
    if (!b.has_type) return a.type;
    // Arrays take no part in derivation: an array meets only an array (or array handle) of its own type.
    const auto value_of = [](SemanticType type) {
        type.is_handle = false;
        return type;
    };
    const bool derivable =
        a.type.is_array == b.type.is_array && (!a.type.is_array || types_equal(value_of(a.type), value_of(b.type)));
    // An object beside a handle of its class, of a class derived from its own, or the other way
    // round, gives a handle of the base class, which the object shares.
    if (derivable && !a.type.is_array && a.type.is_handle != b.type.is_handle &&
        (!types_equal(value_of(a.type), value_of(b.type)) ||
         is_reference_type_value(value_type_of(a.type), std::string(), model))) {
        const SemanticType& object = a.type.is_handle ? b.type : a.type;
        const SemanticType& handle = a.type.is_handle ? a.type : b.type;
        if (derives_from(model, handle.name, object.name) || derives_from(model, object.name, handle.name)) {
            SemanticType base = derives_from(model, object.name, handle.name) ? object : handle;
            base.is_handle = true;
            base.is_const = a.type.is_const || b.type.is_const;
            base.reference = reference_none;
            return base;
        }
    }
    // An array beside a handle of its type gives the handle, which the array shares.
    if (derivable && a.type.is_array && a.type.is_handle != b.type.is_handle) {
        SemanticType handle = a.type.is_handle ? a.type : b.type;
        handle.is_const = a.type.is_const || b.type.is_const;
        handle.reference = reference_none;
        return handle;
    }
    // Of two handles, one const makes the chosen handle const.
    const auto joined = [&](SemanticType type) {
        if (a.type.is_handle && b.type.is_handle) type.is_const = a.type.is_const || b.type.is_const;
        return type;
    };
    if (types_equal(a.type, b.type) || (derivable && derives_from(model, a.type.name, b.type.name)))
        return joined(a.type);
    // A typedef is the type it names.
    const SemanticType named_a = through_typedef(a.type, model), named_b = through_typedef(b.type, model);
    if (types_equal(named_a, named_b)) return named_a;
    if ((derivable && derives_from(model, b.type.name, a.type.name)) || (is_null(a.type) && b.type.is_handle))
        return joined(b.type);
    if (is_null(b.type) && a.type.is_handle) return a.type;
    // A weak reference beside a handle of its class gives the handle, unless only a const handle
    // takes it (a const_weakref beside a plain handle).
    for (const auto& [weak, handle] : {std::pair(&a, &b), std::pair(&b, &a)})
        if (weak_reference_target(weak->type) && handle->type.is_handle && !handle->type.is_array &&
            conversion_cost(*weak, handle->type, model) >= 0) {
            SemanticType chosen = handle->type;
            chosen.reference = reference_none;
            return chosen;
        }
    // Beside an object of its class a weak reference gives a copy of the object it leads to.
    for (const auto& [weak, object] : {std::pair(&a, &b), std::pair(&b, &a)})
        if (weak_reference_target(weak->type) && !object->type.is_handle && !object->type.is_array &&
            is_script_class(lookup_scoped_name(model, object->type.name, "")) &&
            conversion_cost(*weak, object->type, model) >= 0) {
            SemanticType chosen = object->type;
            chosen.reference = reference_none;
            chosen.is_const = false;
            return chosen;
        }
    // A value whose class reaches a handle of the other branch's class through an opImplCast gives
    // the other branch's type: a handle beside a handle, else a copy of the object.
    for (const auto& [from, to] : {std::pair(&b, &a), std::pair(&a, &b)})
        if (!to->type.is_array && find_implicit_cast_method(from->type, to->type, model) &&
            conversion_cost(*from, to->type, model) >= 0) {
            SemanticType chosen = to->type;
            chosen.reference = reference_none;
            return chosen;
        }
    // Any handle converts to a ref.
    for (const SemanticType* type : {&a.type, &b.type})
        if (type->is_handle && !type->is_array && type->name == "ref" && a.type.is_handle && b.type.is_handle)
            return *type;
    if (is_numeric_type(named_a) && is_numeric_type(named_b)) return numeric_common_type(named_a, named_b);
    // Beside a handle of a script class, a value that a constructor of the class takes is made a new object.
    const auto constructs = [&](const ExprResult& object, const ExprResult& value, bool handle) {
        return object.type.is_handle == handle && !object.type.is_array && !value.type.is_handle &&
               converts_through_script_constructor(value, value_type_of(object.type), model);
    };
    if (constructs(a, b, true)) return a.type;
    if (constructs(b, a, true)) return b.type;
    // An object beside a number converts to the number's type.
    for (const auto& [object, number] : {std::pair(&a, &b), std::pair(&b, &a)})
        if (is_plain_numeric(*number) && !object->type.is_array && conversion_cost(*object, number->type, model) >= 0 &&
            is_script_class(lookup_scoped_name(model, object->type.name, "")))
            return numeric_value(number->type);
    // Else a value that a constructor of a script object's class takes is made an object of it.
    if (constructs(a, b, false)) return value_type_of(a.type);
    if (constructs(b, a, false)) return value_type_of(b.type);
    // A value that converts to a var meets a var, or a handle of one, in a var.
    for (const auto& [held, value] : {std::pair(&a, &b), std::pair(&b, &a)})
        if (held->type.name == "var" && !held->type.is_array &&
            conversion_cost(*value, value_type_of(held->type), model) >= 0)
            return held->type.is_handle ? value_type_of(held->type) : held->type;
    return std::nullopt;
}

// A local variable or a parameter not taken `&in` is one kind of storage; a global, a field, an
// element and a chosen variable are another. Branches of two kinds choose no variable.
bool is_variable_storage(const Expr* branch, const ExprResult& value) {
    return node_cast<const IdentifierExpr>(branch) &&
           (value.kind == symbol_local || (value.kind == symbol_parameter && value.type.reference != reference_in));
}

bool is_any_object(const ExprResult& value) {
    return value.has_type && value.type.name == "any" && !value.type.is_array;
}

// Two branches without a common type cannot meet when both are numbers, strings or objects that
// convert to nothing, when neither converts to the other, or when one is an any (which no other
// branch is made into).
bool meet_nowhere(const ExprResult& a, const ExprResult& b, const std::string& scope, const CompilationModel& model) {
    const auto inert = [&](const ExprResult& value) {
        ExprResult named = value; // a typedef is the type it names
        named.type = through_typedef(value.type, model);
        return is_primitive_or_string_value(named) || lacks_conversion_operators(value.type, scope, model) ||
               (value.has_type && !value.type.is_handle && !value.type.is_array && is_enum_type(value.type, model));
    };
    // A string meets a script object only through the object's conversion to a string.
    const auto text_and_object = [&](const ExprResult& text, const ExprResult& object) {
        return is_plain_type_named(text, "string") && object.has_type && !object.type.is_array &&
               is_script_class(lookup_scoped_name(model, object.type.name, scope)) &&
               !converts_to_string(object.type, model);
    };
    return (inert(a) && inert(b)) || is_any_object(a) || is_any_object(b) || text_and_object(a, b) ||
           text_and_object(b, a) ||
           (a.has_type && b.has_type && conversion_cost(a, b.type, model) < 0 && conversion_cost(b, a.type, model) < 0);
}

const FunctionInfo* named_function(const ExprResult& value, const CompilationModel& model) {
    const PositionList& found = functions_named(model, value.symbol);
    return found.size() == 1 ? &model.functions[found[0]] : nullptr;
}

// Two function names meet as one function when their signatures agree; methods and functions of
// any number of arguments never do.
ExprResult function_choice(const AnalysisContext& context, const ExprResult& a, const ExprResult& b,
                           SourcePosition start, CompilationModel& model) {
    const FunctionInfo* first = named_function(a, model);
    const FunctionInfo* second = named_function(b, model);
    const char* refused = nullptr;
    if ((first && !first->owner.empty()) || (second && !second->owner.empty()))
        refused = "Invalid operation on method";
    else if (!first || !second || (first != second && (first->variadic || second->variadic)) ||
             !same_parameter_signature(first->parameters, second->parameters) ||
             !types_equal(first->return_type, second->return_type) ||
             first->return_type.is_const != second->return_type.is_const)
        refused = "Can't find unambiguous implicit conversion to make both expressions have the same type";
    if (!refused) return a;
    report_error(model, context_file(context), start.line, start.column, refused);
    return ExprResult();
}

// A conditional that is no variable gives a copy of a script object, which a class whose
// constructors all take arguments cannot make (default construction, then assignment).
void check_copied_object(const AnalysisContext& context, const ConditionalExpr& choice, const ExprResult& result,
                         SourcePosition start, const std::string& scope, CompilationModel& model) {
    if (!result.has_type || result.assignable || result.type.is_handle || result.type.is_array) return;
    const ClassInfo* record = lookup_scoped_name(model, result.type.name, scope);
    if (!is_script_class(record) || !copies_through_missing_default_constructor(*record, model)) return;
    const std::string name = unqualified_name(record->name);
    report_error(model, context_file(context), start.line, start.column,
                 "No default constructor for object of type '" + name + "'.");
    bool declares_assignment = false;
    find_copy_assign_method(*record, model, declares_assignment);
    if (declares_assignment) return;
    const SourcePosition at = expression_start_position(choice.when_true.get());
    report_error(model, context_file(context), at.line, at.column,
                 "No appropriate opAssign method found in '" + name + "' for value assignment");
}

// A branch that constructs an array or script object beside a variable of the same type: the
// construction, else null.
CallExpr* construction_beside_variable(ConditionalExpr& choice, const ExprResult& a, const ExprResult& b,
                                       const std::string& scope, const CompilationModel& model) {
    const std::pair<Expr*, const ExprResult*> branches[] = {{choice.when_true.get(), &b},
                                                            {choice.when_false.get(), &a}};
    for (const auto& [branch, other] : branches) {
        auto* call = node_cast<CallExpr>(branch);
        const ExprResult* built = call ? model.expression_results.find(call) : nullptr;
        if (!built || !(call->constructor_call || call->is_list_construct) || !built->has_type || !other->has_type ||
            !other->assignable || other->type.is_handle || built->type.is_handle ||
            !types_equal(other->type, built->type) || other->type.is_const != built->type.is_const)
            continue;
        if (other->type.is_array || is_script_class(lookup_scoped_name(model, other->type.name, scope))) return call;
    }
    return nullptr;
}

} // namespace

bool names_function_branch(const Expr* branch, const ExprResult& value, const std::string& scope,
                           const CompilationModel& model) {
    branch = without_handle_mark(branch);
    return names_any_function(branch, value, model, scope) || !function_operand_name(branch, value).empty();
}

// A branch that names a function, also with "@" unless beside a funcdef handle, whose type it takes.
bool is_function_branch(const Expr* branch, const ExprResult& value, const Expr* other_branch, const ExprResult& other,
                        const std::string& scope, const CompilationModel& model) {
    if (!names_function_branch(branch, value, scope, model)) return false;
    if (without_handle_mark(branch) == branch || names_function_branch(other_branch, other, scope, model)) return true;
    const ClassInfo* record = other.has_type && other.type.is_handle && !other.type.is_array
                                  ? lookup_scoped_name(model, other.type.name, scope)
                                  : nullptr;
    return !record || !record->is_funcdef;
}

namespace {

// A function named beside a funcdef handle of its signature is a handle of it, as "@f" is: the
// branch becomes one, of the funcdef's type.
void take_function_handle(AnalysisContext& context, std::unique_ptr<Expr>& branch, ExprResult& value,
                          const ExprResult& other, ScopeStack& scopes, const std::string& scope,
                          CompilationModel& model) {
    if (!branch || !names_function_branch(branch.get(), value, scope, model)) return;
    const ClassInfo* record = other.has_type && other.type.is_handle && !other.type.is_array
                                  ? lookup_scoped_name(model, other.type.name, scope)
                                  : nullptr;
    const FunctionInfo* function = named_function(value, model);
    if (!record || !record->is_funcdef || !function || function->variadic ||
        !function_matches_funcdef(*function, *record))
        return;
    if (without_handle_mark(branch.get()) == branch.get()) {
        auto handle = std::make_unique<UnaryExpr>();
        handle->op = TokenKind::at;
        handle->file = branch->file;
        handle->line = handle->operator_line = branch->line;
        handle->column = handle->operator_column = branch->column;
        handle->operand = std::move(branch);
        branch = std::move(handle);
        value = compile_expression(context, branch.get(), scopes, scope, model);
    }
    value.type = other.type;
    value.type.reference = reference_none;
}

// The name of overloaded functions, also with "@", names no one function to choose. Beside a
// function, a funcdef handle or null nothing more is reported; beside another value, the choice is
// refused too.
bool report_overloaded_branch(const AnalysisContext& context, const ConditionalExpr& choice, const ExprResult& a,
                              const ExprResult& b, const std::string& scope, CompilationModel& model) {
    const std::pair<const Expr*, const ExprResult*> branches[] = {{choice.when_true.get(), &a},
                                                                  {choice.when_false.get(), &b}};
    for (size_t i = 0; i < 2; ++i) {
        const auto& [branch, value] = branches[i];
        const auto* name = node_cast<const IdentifierExpr>(without_handle_mark(branch));
        if (!name || value->has_type || value->kind != symbol_none ||
            find_functions_by_name(model, name->is_global_scope ? std::string() : scope, name->name).size() < 2)
            continue;
        const SourcePosition at = expression_start_position(branch);
        report_error(model, context_file(context), at.line, at.column,
                     "Multiple matching signatures to '::" + name->name + "'");
        const auto& [other, other_value] = branches[1 - i];
        const ClassInfo* record =
            other_value->has_type ? lookup_scoped_name(model, other_value->type.name, scope) : nullptr;
        return names_function_branch(other, *other_value, scope, model) ||
               (other_value->has_type && is_null(other_value->type)) || (record && record->is_funcdef);
    }
    return false;
}

const ClassInfo* funcdef_of(const ExprResult& value, const std::string& scope, const CompilationModel& model) {
    const ClassInfo* record = value.has_type && value.type.is_handle && !value.type.is_array
                                  ? lookup_scoped_name(model, value.type.name, scope)
                                  : nullptr;
    return record && record->is_funcdef ? record : nullptr;
}

// Two funcdefs are two types, also of one signature: handles of both, or a function whose first
// funcdef is another, are no one type.
bool report_other_funcdef_branch(const AnalysisContext& context, const ConditionalExpr& choice, const ExprResult& a,
                                 const ExprResult& b, SourcePosition start, const std::string& scope,
                                 CompilationModel& model) {
    const ClassInfo* kinds[2] = {funcdef_of(a, scope, model), funcdef_of(b, scope, model)};
    const Expr* branches[2] = {choice.when_true.get(), choice.when_false.get()};
    const ExprResult* values[2] = {&a, &b};
    for (size_t i = 0; i < 2; ++i) {
        const FunctionInfo* function =
            names_function_branch(branches[i], *values[i], scope, model) ? named_function(*values[i], model) : nullptr;
        if (function) kinds[i] = first_matching_funcdef(*function, model);
    }
    if (!kinds[0] || !kinds[1] || kinds[0] == kinds[1]) return false;
    report_error(model, context_file(context), start.line, start.column,
                 "Can't find unambiguous implicit conversion to make both expressions have the same type");
    return true;
}

// A method named without a call, also with "@", is no value that a conditional chooses.
bool report_method_branch(const AnalysisContext& context, const ConditionalExpr& choice, const ExprResult& a,
                          const ExprResult& b, SourcePosition start, CompilationModel& model) {
    if (!names_method_value(without_handle_mark(choice.when_true.get()), a) &&
        !names_method_value(without_handle_mark(choice.when_false.get()), b))
        return false;
    report_error(model, context_file(context), start.line, start.column, "Invalid operation on method");
    return true;
}

} // namespace

ExprResult compile_conditional(AnalysisContext& context, ConditionalExpr& choice, ScopeStack& scopes,
                               const std::string& scope, CompilationModel& model) {
    const ExprResult condition = compile_expression(context, choice.condition.get(), scopes, scope, model);
    check_bool_condition(condition, choice.condition.get(), context_file(context), context.current_line,
                         context.current_column, model, nullptr, nullptr);
    ExprResult when_true = compile_expression(context, choice.when_true.get(), scopes, scope, model);
    ExprResult when_false = compile_expression(context, choice.when_false.get(), scopes, scope, model);
    take_function_handle(context, choice.when_true, when_true, when_false, scopes, scope, model);
    take_function_handle(context, choice.when_false, when_false, when_true, scopes, scope, model);
    const SourcePosition start = expression_start_position(choice.condition.get());
    if (report_overloaded_branch(context, choice, when_true, when_false, scope, model) ||
        report_method_branch(context, choice, when_true, when_false, start, model) ||
        report_other_funcdef_branch(context, choice, when_true, when_false, start, scope, model))
        return ExprResult();
    for (const Expr* branch : {choice.when_true.get(), choice.when_false.get()})
        if (branch) model.conditional_positions[branch] = {start.line, start.column};
    ExprResult result;
    const bool true_function =
        is_function_branch(choice.when_true.get(), when_true, choice.when_false.get(), when_false, scope, model);
    const bool false_function =
        is_function_branch(choice.when_false.get(), when_false, choice.when_true.get(), when_true, scope, model);
    const ExprResult& other = true_function ? when_false : when_true;
    const FunctionInfo* function = named_function(true_function ? when_true : when_false, model);
    if (true_function != false_function && other.has_type && is_null(other.type) && function &&
        function->owner.empty()) {
        // Beside null a function is a function handle, null or not, which only a funcdef handle takes.
        result = true_function ? when_true : when_false;
        result.type = resolve_type_text("function");
        write_engine_function_value(true_function ? choice.when_true.get() : choice.when_false.get(), result, scope,
                                    model);
    } else if (true_function != false_function) {
        // A function name meets a value: no conversion makes them one type.
        report_error(model, context_file(context), start.line, start.column,
                     "Can't find unambiguous implicit conversion to make both expressions have the same type");
    } else if (true_function) {
        result = function_choice(context, when_true, when_false, start, model);
        if (result.has_type) {
            write_engine_function_value(choice.when_true.get(), when_true, scope, model);
            write_engine_function_value(choice.when_false.get(), when_false, scope, model);
        }
    } else if (is_ref(when_true) != is_ref(when_false)) {
        // The branch beside a ref is assigned into one by value, which no ref takes; the choice is a ref.
        const SourcePosition at = expression_start_position(choice.when_true.get());
        for (int i = 0; i < 2; ++i)
            report_error(model, context_file(context), at.line, at.column,
                         "No appropriate opAssign method found in 'ref' for value assignment");
        result = typed((is_ref(when_true) ? when_true : when_false).type);
    } else if (const std::optional<SemanticType> type = common_type(model, when_true, when_false)) {
        result.type = *type;
        result.has_type = true;
        // Two variables of one type (and constness) choose the variable itself (a property is none: its
        // accessors are); of two kinds of storage, an object is copied.
        const bool variables =
            when_true.assignable && when_false.assignable && when_true.kind != symbol_property &&
            when_false.kind != symbol_property && when_true.has_type && when_false.has_type &&
            types_equal(through_typedef(when_true.type, model), through_typedef(when_false.type, model)) &&
            when_true.type.is_const == when_false.type.is_const;
        const bool one_storage = is_variable_storage(choice.when_true.get(), when_true) ==
                                 is_variable_storage(choice.when_false.get(), when_false);
        result.assignable = variables && one_storage;
        SemanticType object = result.type;
        object.reference = reference_none;
        choice.copies_chosen = variables && !one_storage && is_reference_type_value(object, scope, model);
        // A construction beside a variable is a variable too: the conditional gives a handle that
        // shares the chosen object. One from a single value or a list is a value that the variable
        // is copied into.
        if (CallExpr* built = construction_beside_variable(choice, when_true, when_false, scope, model)) {
            const bool converted = built->arguments.size() == 1;
            choice.copies_chosen = converted;
            built->adopted = !converted;
            result.type.is_handle = !converted;
            result.type.reference = reference_none;
        }
    } else if (meet_nowhere(when_true, when_false, scope, model)) {
        report_error(model, context_file(context), start.line, start.column,
                     "Can't find unambiguous implicit conversion to make both expressions have the same type");
    }
    check_copied_object(context, choice, result, start, scope, model);
    // A handle beside an object of its type gives its object.
    Expr* branches[] = {choice.when_true.get(), choice.when_false.get()};
    const ExprResult* results[] = {&when_true, &when_false};
    SemanticType value_type = result.type;
    value_type.reference = reference_none;
    for (size_t i = 0; i < 2; ++i)
        if (branches[i] && result.has_type && is_reference_type_value(value_type, scope, model) &&
            results[i]->has_type && results[i]->type.is_handle)
            branches[i]->annotate().implicit_cast_to_value = true;
    for (size_t i = 0; i < 2; ++i)
        if (branches[i] && result.has_type && !result.type.is_handle && weak_reference_target(results[i]->type)) {
            record_implicit_cast(branches[i], *results[i], value_type, model);
            choice.copies_chosen = true;
        }
    // A branch that reaches the chosen type through an opImplCast is converted by it; an object is copied.
    for (size_t i = 0; i < 2; ++i)
        if (branches[i] && result.has_type && find_implicit_cast_method(results[i]->type, result.type, model)) {
            record_cast_method(branches[i], *results[i], result.type, model);
            choice.copies_chosen = choice.copies_chosen || !result.type.is_handle;
        }
    // An object beside a handle is shared by the handle the conditional gives.
    for (size_t i = 0; i < 2; ++i)
        if (branches[i] && result.has_type && result.type.is_handle && results[i]->has_type &&
            !results[i]->type.is_handle && is_reference_type_value(value_type_of(results[i]->type), scope, model))
            share_value_into_handle(branches[i], result.type, model);
    // A value beside a handle of a class that converts it through a constructor.
    for (size_t i = 0; i < 2; ++i)
        if (branches[i] && result.has_type) construct_handle_target(branches[i], *results[i], result.type, model);
    // An object constructed beside a handle is built as the handle's object.
    for (size_t i = 0; i < 2; ++i)
        if (result.has_type && result.type.is_handle && is_unadopted_construction(branches[i]) &&
            is_script_class(lookup_scoped_name(model, results[i]->type.name, scope)))
            static_cast<CallExpr*>(branches[i])->adopted = true;
    // An object beside a number is written through its conversion to the number.
    for (size_t i = 0; i < 2; ++i)
        if (branches[i] && result.has_type && is_plain_numeric(result) && !is_plain_numeric(*results[i]))
            convert_object_to_number(*branches[i], *results[i], result.type, scope, model);
    // Beside a number, a string element is its byte value; two elements stay characters.
    if (result.has_type && !(is_string_element(branches[0], model) && is_string_element(branches[1], model)))
        for (Expr* branch : branches) read_string_elements_as_bytes(branch, result.type, model);
    return result;
}

} // namespace ZOQ::Compiler
