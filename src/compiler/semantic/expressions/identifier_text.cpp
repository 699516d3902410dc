/*
 * Gives identifiers the C++ text that stands for them and marks the expressions whose value is to
 * be shared with, or handed over to, a handle. write_identifier_text chooses a writer by the
 * symbol kind in the expression's result, and object values come out wrapped in zoq_field_value.
 * share_value_into_handle takes that wrapper off again when the target is a handle, so it needs
 * the text to be written first. Temporaries are marked instead: constructions as adopted, objects
 * returned by calls and operators as held_value. All of this travels on the AST nodes, with the
 * types read from model.expression_results.
 */
#include "semantic/expressions/identifier_text.h"

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/cpp_names.h"
#include "semantic/expressions/class_operators.h"
#include "semantic/model_index.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/statement_flow.h"
#include "semantic/statements/class_bases.h"
#include "semantic/statements/control_flow.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

// Takes the first free script function of the name. Methods and API functions are passed over, and
// if nothing else bears the name, the text stays as it was.
void write_function_text(IdentifierExpr& identifier, const ExprResult& result, const CompilationModel& model) {
    for (const size_t position : functions_named(model, result.symbol)) {
        const FunctionInfo& function = model.functions[position];
        if (function.owner.empty() && !function.is_api) {
            identifier.texts.write().cpp_text = function_cpp_name(function, model);
            return;
        }
    }
}

// Handles the first script global of the name; API globals are skipped and get no text here.
void write_global_text(IdentifierExpr& identifier, const ExprResult& result, const CompilationModel& model) {
    for (const size_t position : globals_named(model, result.symbol)) {
        const GlobalInfo& global = model.globals[position];
        if (global.is_api) continue;
        identifier.texts.write().cpp_text = "::" + global_variable_cpp_name(global.name, model);
        // The type is looked up from the namespace in which the global was declared, not from
        // where it is used. The wrapper goes around the text just written, so "::values" becomes
        // "::zoq_field_value(::values)".
        if (is_reference_type_value(result.type, name_scope(global.name), model))
            identifier.texts.write().cpp_text = "::zoq_field_value(" + identifier.texts->cpp_text.str() + ")";
        return;
    }
}

void write_local_text(IdentifierExpr& identifier, const ExprResult& result, const std::string& scope,
                      const CompilationModel& model) {
    // In C++ this is a pointer, while the script uses it as the object, hence the dereference.
    if (identifier.name == "this" && result.kind == symbol_local) {
        identifier.texts.write().cpp_text = "(*this)";
        return;
    }
    // Parameters are wrapped in one more case than locals: when their type has an owned value
    // spelling. A plain local such as an int gets no text at all.
    const bool wrap = is_object_value_type(result.type, scope, model) ||
                      (result.kind == symbol_parameter && !owned_value_type_text(result.type, scope, model).empty());
    if (wrap) identifier.texts.write().cpp_text = "::zoq_field_value(" + to_cpp_identifier(identifier.name) + ")";
}

// A field named alone in a method: qualified by its class where a method of a class between hides it.
void write_field_text(const AnalysisContext& context, IdentifierExpr& identifier, const ExprResult& result,
                      const std::string& scope, const CompilationModel& model) {
    // Outside a class the lookup finds nothing, and like a field that no method hides, the name is
    // then treated as a local.
    const ClassInfo* own = lookup_scoped_name(model, context.current_class, "");
    const ClassInfo* hidden = own ? field_hidden_by_method(model, *own, identifier.name) : nullptr;
    if (!hidden) return write_local_text(identifier, result, scope, model);
    // Qualified, the name means the field even where a method of the same name would be found
    // first: a field size of class B reads like "::B::size".
    const std::string name = global_cpp_name(*hidden) + "::" + to_cpp_identifier(identifier.name);
    identifier.texts.write().cpp_text =
        is_object_value_type(result.type, scope, model) ? "::zoq_field_value(" + name + ")" : name;
}

void write_enum_value_text(const AnalysisContext& context, IdentifierExpr& identifier, ExprResult& result,
                           const std::string& scope, CompilationModel& model) {
    // When the enum is already named on the identifier, only the result's type is set from it;
    // neither a text nor an ambiguity report follows.
    if (!identifier.texts->enum_type_text.empty()) {
        result.type = resolve_type_text(identifier.texts->enum_type_text);
        return;
    }
    const ClassInfo* record = lookup_scoped_name(model, result.type.name, scope);
    // API enums get no text, with network_event_type as the one exception.
    if (record && record->is_enum && (!record->is_api || record->name == "network_event_type"))
        identifier.texts.write().cpp_text =
            global_cpp_name(*record) + "::" + to_cpp_identifier(unqualified_name(result.symbol));
    if (!result.ambiguous_enum) return;
    const SourcePosition start = expression_start_position(&identifier);
    // Stored under the identifier rather than reported at once, because the target may still
    // decide: with red in both A and B, "B b = red" gives no message and "int x = red" does.
    model.ambiguity_reports[&identifier] = {context_file(context), start.line, start.column, scope};
}

} // namespace

// Wraps an API function used as a value in a C++ lambda of the same signature. held selects
// between the function itself and a pointer to it.
void write_engine_function_value(Expr* value, const ExprResult& result, const std::string& scope,
                                 const CompilationModel& model, bool held) {
    // "@f" and "f" are treated alike: the text goes on the identifier under the handle operator.
    if (is_handle_expression(value)) value = static_cast<UnaryExpr*>(value)->operand.get();
    auto* identifier = node_cast<IdentifierExpr>(value);
    const PositionList& named = functions_named(model, result.symbol);
    // The lambda spells one signature, so a name with several overloads is left untouched, as is
    // everything that isn't a function name.
    if (!identifier || result.kind != symbol_function || named.size() != 1) return;
    const FunctionInfo& function = model.functions[named[0]];
    if (!function.is_api) return;
    std::string parameters, arguments;
    // Builds the declaration and the call side by side. Two parameters spelled int and float give
    // "int zoq_argument_0, float zoq_argument_1" and "zoq_argument_0, zoq_argument_1".
    for (size_t i = 0; i < function.parameters.size(); ++i) {
        const std::string name = "zoq_argument_" + std::to_string(i);
        parameters += (i ? ", " : "") + cpp_type_spelling(function.parameters[i].type, model, scope) + " " + name;
        arguments += (i ? ", " : "") + name;
    }
    const std::string callee =
        is_c_math_function_name(function) ? "::zoq_math::" + function.name : function_cpp_name(function, model);
    // The unary plus turns the lambda, which captures nothing, into a plain function pointer. The
    // explicit return type keeps the script signature even if the callee returns another C++ type.
    std::string lambda = "+[](" + parameters + ") -> " + cpp_type_spelling(function.return_type, model, scope) +
                         " { return " + callee + "(" + arguments + "); }";
    // Replaces the whole lambda, parameters included, by one that accepts only nullptr and does
    // nothing.
    if (held && function.variadic) lambda = "+[](std::nullptr_t) {}";
    // Held, it is the function itself, as a script function's name is.
    identifier->texts.write().cpp_text = held ? "(*" + lambda + ")" : lambda;
}

bool is_unadopted_construction(const Expr* argument) {
    const auto* call = node_cast<const CallExpr>(argument);
    // A call that is already adopted doesn't match, and neither does a list construct, so the
    // caller may set adopted without further checks.
    return call && call->constructor_call && !call->adopted && !call->is_list_construct;
}

void write_identifier_text(const AnalysisContext& context, IdentifierExpr& identifier, ExprResult& result,
                           const std::string& scope, CompilationModel& model) {
    // An array type in value position (a construction) is spelled as its C++ type.
    if (!identifier.texts->type_text.empty() && identifier.texts->cpp_text.empty())
        identifier.texts.write().cpp_text = identifier.texts->type_text.str();
    // A text taken from type_text above is only a start: a writer chosen here can replace it, and
    // kinds without a writer keep it.
    switch (result.kind) {
    case symbol_function:
        write_function_text(identifier, result, model);
        break;
    case symbol_global:
        write_global_text(identifier, result, model);
        break;
    case symbol_local:
    case symbol_parameter:
        write_local_text(identifier, result, scope, model);
        break;
    case symbol_member_field:
        write_field_text(context, identifier, result, scope, model);
        break;
    case symbol_enum_value:
        write_enum_value_text(context, identifier, result, scope, model);
        break;
    default:
        break;
    }
}

// Marks an array held by value in a field, so that a handle can share the field's array. Handles,
// other types and members with no recorded result are left alone.
void share_array_field(Expr* value, const CompilationModel& model) {
    auto* member = node_cast<MemberAccessExpr>(value);
    const ExprResult* result = member ? model.expression_results.find(member) : nullptr;
    if (result && result->kind == symbol_member_field && result->type.is_array && !result->type.is_handle)
        member->annotate().shared_field = true;
}

void share_value_into_handle(Expr* value, const SemanticType& target, const CompilationModel& model) {
    // Either branch of a conditional of two array variables may be the one shared, also by a ref.
    const auto* chosen = model.expression_results.find(value);
    auto* conditional = node_cast<ConditionalExpr>(value);
    // Written on every call with a handle target, so the flag follows copies_chosen and doesn't
    // keep an older value.
    if (conditional && target.is_handle) conditional->copy_into_handle = conditional->copies_chosen;
    if (conditional && target.is_handle && chosen && chosen->assignable &&
        (target.is_array || (is_ref_type(target) && chosen->type.is_array))) {
        // Each branch goes through the same steps as a value of its own, nested conditionals
        // included, so in "c ? a : b" both names lose their wrapper.
        share_value_into_handle(conditional->when_true.get(), target, model);
        share_value_into_handle(conditional->when_false.get(), target, model);
    }
    if (target.is_handle) hold_returned_object(value, model);
    // Looks through "@", so a field is marked whether or not the script writes the handle
    // operator.
    if (target.is_handle)
        share_array_field(is_handle_expression(value) ? static_cast<UnaryExpr*>(value)->operand.get() : value, model);
    // From here on only a bare name counts. "@c" is a unary expression, so c keeps its wrapper
    // there.
    auto* identifier = node_cast<IdentifierExpr>(value);
    if (!identifier || !target.is_handle) return;
    const ExprResult* result = model.expression_results.find(identifier);
    // A name that is already a handle needs no change, and without a known type nothing can be
    // decided.
    if (!result || !result->has_type || result->type.is_handle) return;
    // An array given by reference is no variable of the function's: the handle takes the array's owner.
    if (result->kind == symbol_parameter && result->type.is_array && result->type.reference != reference_none) {
        identifier->texts.write().cpp_text = "::zoq_shared_array(" + to_cpp_identifier(identifier->name) + ")";
        return;
    }
    static const std::string wrapper = "::zoq_field_value(";
    const std::string& text = identifier->texts->cpp_text;
    // Cuts the 18 characters of the wrapper and the closing parenthesis: "::zoq_field_value(a)"
    // has 20, so substr(18, 1) leaves "a". The new string is complete before write() is called,
    // which matters because text refers to the value being replaced.
    if (text.starts_with(wrapper) && text.ends_with(")"))
        identifier->texts.write().cpp_text = text.substr(wrapper.size(), text.size() - wrapper.size() - 1);
}

void pass_into_handle_parameter(Expr* argument, const SemanticType& parameter, const CompilationModel& model) {
    if (!parameter.is_handle) return;
    // Adoption has to come first: sharing may hold a conditional and then clears adopted on its
    // branches, which a later adoption could set again.
    adopt_constructed_value(argument);
    share_value_into_handle(argument, parameter, model);
}

namespace {

// A script object by value that a call, a property or an operator method returns, or a conditional
// that may give one.
bool is_returned_object(const Expr* value, const CompilationModel& model) {
    const ExprResult* result = value ? model.expression_results.find(value) : nullptr;
    // Handles, arrays and references refer to something that lives elsewhere or is shared by other
    // means, so only a plain object value goes on.
    if (!result || !result->has_type || result->type.is_handle || result->type.is_array ||
        result->type.reference != reference_none)
        return false;
    if (const auto* choice = node_cast<const ConditionalExpr>(value)) {
        // A branch that constructs the object is a temporary too.
        const auto temporary = [&](const Expr* branch) {
            const auto* call = node_cast<const CallExpr>(branch);
            // Recurses, so a conditional within a branch counts as a temporary when it gives one
            // itself.
            return is_returned_object(branch, model) || (call && call->constructor_call && !call->is_list_construct);
        };
        // Objects of two classes (a handle stands for its object), or a const and a non-const one,
        // meet in a copy of the common one.
        const auto class_name = [&](const Expr* branch) {
            const ExprResult* found = model.expression_results.find(branch);
            if (!found || !found->has_type || found->type.is_array) return std::string();
            // The handle flag is left out on purpose of the comparison: C@ and C both give "C",
            // while a const one gives "const C" and so differs.
            return (found->type.is_const ? "const " : "") + found->type.name;
        };
        const std::string first = class_name(choice->when_true.get());
        const std::string second = class_name(choice->when_false.get());
        const bool copied = (!first.empty() && !second.empty() && first != second) || choice->copies_chosen;
        // Two variables of the same class and constness give no temporary: "c ? a : b" then refers
        // to an existing object and isn't held, unless copies_chosen is set.
        if (!copied && !temporary(choice->when_true.get()) && !temporary(choice->when_false.get())) return false;
    } else if (const auto* call = node_cast<const CallExpr>(value)) {
        // Constructions are excluded because they are marked by adopted, not by held_value.
        if (call->constructor_call || call->is_list_construct) return false;
    } else if (const auto* binary = node_cast<const BinaryExpr>(value)) {
        if (!is_class_operator(*binary)) return false;
    } else if (!node_cast<const UnaryExpr>(value) && !node_cast<const PostfixExpr>(value) &&
               result->kind != symbol_property) {
        // Names and fields end here, since they denote an object that already has an owner; only a
        // property among the remaining forms returns a new value.
        return false;
    }
    return is_script_class(lookup_scoped_name(model, result->type.name, std::string()));
}

// The branches of a held conditional give values, which the copy takes: none is built as a handle.
void release_adopted_branches(Expr* value) {
    if (auto* call = node_cast<CallExpr>(value)) {
        // Undoes an earlier adoption; nested conditionals are followed down to their
        // constructions.
        if (call->constructor_call) call->adopted = false;
    } else if (auto* choice = node_cast<ConditionalExpr>(value)) {
        release_adopted_branches(choice->when_true.get());
        release_adopted_branches(choice->when_false.get());
    }
}

} // namespace

void hold_returned_object(Expr* value, const CompilationModel& model) {
    if (!is_returned_object(value, model)) return;
    value->annotate().held_value = true;
    // A held conditional copies its branches as values, so an adopted construction below it would
    // no longer match.
    if (node_cast<ConditionalExpr>(value)) release_adopted_branches(value);
}

// A construction is adopted directly, anything else goes through the check for returned objects. A
// plain variable passes both without a mark.
void hold_weakly_referenced(Expr* value, const CompilationModel& model) {
    if (auto* call = node_cast<CallExpr>(value); call && call->constructor_call)
        call->adopted = true;
    else
        hold_returned_object(value, model);
}

void adopt_new_object(Expr* argument, const ExprResult& value, const SemanticType& type, std::string& wrapper,
                      const CompilationModel& model) {
    // Only parameters that receive their own copy qualify: those by value and the non-const in
    // references. Others refer to the caller's object, so there is nothing to take over.
    const bool copied = type.reference == reference_none || (type.reference == reference_in && !type.is_const);
    if (!copied || type.is_handle || type.is_array || !value.has_type || value.type.is_handle || value.type.is_array ||
        !derives_from(model, type.name, value.type.name))
        return;
    // The prefix test (rfind from position 0) lets only wrappers that build an owned value
    // through, because zoq_adopt is appended to that text.
    if (wrapper.rfind("::zoq_owned_value<", 0) != 0) return;
    if (is_unadopted_construction(argument)) {
        static_cast<CallExpr*>(argument)->adopted = true;
    } else {
        hold_returned_object(argument, model);
        // For an existing object, such as a variable, no mark was set; the wrapper stays as it is
        // and the argument is copied.
        if (!argument->annotations().held_value) return;
    }
    // Reached only with the argument marked as adopted or held, so the wrapper text and the mark
    // on the node change together.
    wrapper += "::zoq_adopt";
}

} // namespace ZOQ::Compiler
