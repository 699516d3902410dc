#include "semantic/expressions/class_operators.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "frontend/ast.h"
#include "frontend/operator_table.h"
#include "registry/compiler_options.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/conversion_operators.h"
#include "semantic/expressions/identifier_text.h"
#include "semantic/method_pointers.h"
#include "semantic/model_index.h"
#include "semantic/name_resolution.h"
#include "semantic/numeric_types.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statements/constructor_resolution.h"
#include "semantic/statements/control_flow.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

const char* operator_method_name(TokenKind op) {
    const OperatorFacts* facts = operator_facts(op);
    return facts ? facts->method : nullptr;
}

// The class's opImplConv methods without parameters that return a plain value.
std::vector<const FunctionInfo*> value_conversions(const std::string& class_name, const CompilationModel& model) {
    std::vector<const FunctionInfo*> found;
    for (size_t position : functions_owned_by(model, class_name)) {
        const FunctionInfo& function = model.functions[position];
        const SemanticType& type = function.return_type;
        if (unqualified_name(function.name) == "opImplConv" && function.parameters.empty() && !type.is_handle &&
            !type.is_array && (is_primitive_type_name(type.name) || type.name == "string") && type.name != "void")
            found.push_back(&function);
    }
    return found;
}

// The class of a value or handle operand, unless it is a primitive, a string, an enum or an array.
const ClassInfo* object_class(const ExprResult& operand, const std::string& scope, const CompilationModel& model) {
    const SemanticType& type = operand.type;
    if (!operand.has_type || type.is_array || is_primitive_type_name(type.name) || type.name == "string")
        return nullptr;
    const ClassInfo* record = lookup_scoped_name(model, type.name, scope);
    return record && !record->is_enum && !record->is_funcdef ? record : nullptr;
}

// How well a parameter takes the other operand, lower better: 0 its type, a number for a number at
// its conversion cost (int64 before double for an int), else 100.
int32_t parameter_cost(const SemanticType& parameter, const ExprResult& other, const CompilationModel& model) {
    if (parameter.name == other.type.name && parameter.is_array == other.type.is_array) return 0;
    if (!is_primitive_type_name(parameter.name) || !is_primitive_type_name(other.type.name)) return 100;
    SemanticType value = parameter;
    value.reference = reference_none;
    const int32_t cost = conversion_cost(other, value, model);
    return cost < 0 ? 50 : cost;
}

// The one-parameter operator methods of that name that the operand's class (or its bases) has; a
// const operand reaches only the const ones of a script class.
std::vector<const FunctionInfo*> operator_candidates(const ExprResult& operand, const std::string& scope,
                                                     const std::string& name, const CompilationModel& model,
                                                     bool const_only = true) {
    const SemanticType type = value_type_of(operand.type);
    std::vector<const FunctionInfo*> candidates = collect_method_candidates(model, type, scope, name, true);
    for (size_t position : functions_owned_by(model, type.name)) {
        const FunctionInfo& function = model.functions[position];
        if (function.is_api && unqualified_name(function.name) == name) candidates.push_back(&function);
    }
    // A comparison method counts only with its result type: opEquals gives a bool, opCmp an int.
    const char* result = name == "opEquals" ? "bool" : name == "opCmp" ? "int" : nullptr;
    const bool const_receiver = const_only && operand.type.is_const;
    std::erase_if(candidates, [result, const_receiver](const FunctionInfo* method) {
        return method->parameters.size() != 1 || (result && !type_is_named(method->return_type, result)) ||
               (const_receiver && !method->is_const && !method->is_api);
    });
    return candidates;
}

bool is_plain_value(const ExprResult& operand) {
    const SemanticType& type = operand.type;
    return !type.is_handle && !type.is_array && type.name != "void" && is_primitive_type_name(type.name);
}

// A script class or interface value or handle, not null.
const ClassInfo* script_object(const ExprResult& operand, const std::string& scope, const CompilationModel& model) {
    const ClassInfo* record = operand.type.name == "null" ? nullptr : object_class(operand, scope, model);
    return record && !record->is_api && (record->is_class || record->is_interface) ? record : nullptr;
}

// A parameter that cannot take the other operand: a number or bool for a string or a script object
// without conversion methods, a script object for a number, bool, string or array, or for a script
// class it does not reach.
bool refuses(const SemanticType& parameter, const ExprResult& other, const std::string& scope,
             const CompilationModel& model) {
    if (!parameter.is_handle && !parameter.is_array && is_primitive_type_name(parameter.name)) {
        // A string converts to no number, nor a bool to a number or the other way round.
        if (is_plain_type_named(other, "string") ||
            (is_plain_value(other) && (other.type.name == "bool") != (parameter.name == "bool")))
            return true;
        SemanticType value = other.type;
        value.is_handle = false;
        return script_object(other, scope, model) && lacks_conversion_operators(value, scope, model);
    }
    if (!script_object(typed(parameter), scope, model)) return false;
    return is_plain_value(other) || is_plain_type_named(other, "string") || other.type.is_array ||
           (script_object(other, scope, model) && conversion_cost(other, parameter, model) < 0);
}

// Of the overloads that may take the other operand, the one that takes it best; of equally good
// ones, a non-const method beside a const one.
const FunctionInfo* operator_method(const ExprResult& operand, const ExprResult& other, const std::string& scope,
                                    const std::string& name, const CompilationModel& model) {
    const FunctionInfo* best = nullptr;
    int32_t best_cost = 0;
    for (const FunctionInfo* method : operator_candidates(operand, scope, name, model)) {
        if (refuses(method->parameters[0].type, other, scope, model)) continue;
        const int32_t cost = parameter_cost(method->parameters[0].type, other, model);
        if (!best || cost < best_cost || (cost == best_cost && best->is_const && !method->is_const))
            best = method, best_cost = cost;
    }
    return best;
}

// Whether one of the operand's methods of that name may take the other operand.
bool may_take(const ExprResult& operand, const ExprResult& other, const std::string& scope, const std::string& name,
              const CompilationModel& model) {
    for (const FunctionInfo* method : operator_candidates(operand, scope, name, model))
        if (!refuses(method->parameters[0].type, other, scope, model)) return true;
    return false;
}

// A returned object that an operator method runs on is held like the receiver of a call.
void hold_receiver(Expr& operand, const CompilationModel& model) {
    hold_returned_object(&operand, model);
    if (operand.annotations().held_value) operand.annotate().implicit_cast_to_value = true;
}

// An object behind a handle (of a script class or an engine type) is what its operator method
// runs on, and what a method parameter other than a handle receives; a handle parameter takes a
// constructed or returned object as a handle of its own.
void pass_operand(Expr& operand, const ExprResult& value, const ClassInfo* record, bool receiver,
                  const FunctionInfo& method, const CompilationModel& model) {
    const SemanticType& parameter = method.parameters[0].type;
    // A number or bool given for a string parameter arrives as its text.
    if (!receiver && !convert_to_number_parameter(operand, value, parameter) && value.has_type &&
        primitive_becomes_string(value.type, parameter))
        operand.annotate().number_conversion = "string";
    // An &inout or &out parameter takes a variable of its type; any other value is passed as a
    // temporary one (refused for a constant, a read-only value or one of another type). An &out
    // parameter writes a variable of another number type through a temporary converted back, and
    // takes no value that no variable holds.
    const bool out = parameter.reference == reference_out;
    const bool converted = !operand.annotations().number_conversion.empty();
    if (!receiver && out && converted && is_writable(value)) {
        operand.annotate().output_conversion_type = parameter.name;
        operand.annotate().number_conversion.clear();
    } else if (!receiver && (parameter.reference == reference_inout || out) && (!is_writable(value) || converted)) {
        operand.annotate().reference_slot = true;
        operand.annotate().unwritable_output = out;
    }
    const bool handle_parameter = !receiver && method.parameters[0].type.is_handle;
    if (handle_parameter) {
        adopt_constructed_value(&operand);
        hold_returned_object(&operand, model);
    } else if (const std::string scope = name_scope(method.name);
               !receiver && is_script_class(lookup_scoped_name(model, parameter.name, scope))) {
        // A new object of the parameter's class is taken over by the copy the parameter holds.
        std::string owner = owned_value_type_text(parameter, scope, model);
        adopt_new_object(&operand, value, parameter, owner, model);
        if (owner.ends_with("::zoq_adopt")) operand.annotate().adopting_owner = owner;
    }
    if (record && value.type.is_handle && !handle_parameter) operand.annotate().implicit_cast_to_value = true;
    if (receiver) hold_receiver(operand, model);
}

bool is_equality(const BinaryExpr& binary) {
    return binary.op == TokenKind::equal_equal || binary.op == TokenKind::not_equal;
}

bool is_relational(const BinaryExpr& binary) { return operator_class(binary.op) == OperatorClass::relational; }

bool is_plain_value_or_string(const ExprResult& operand) {
    return is_plain_value(operand) || is_plain_type_named(operand, "string");
}

// The opImplConv through which an object compares with a number, and the type it compares as.
struct NumberConversion {
    const FunctionInfo* method;
    const char* compared_as;
};

// The conversion through which an object computes and compares with a number: the one a double ranks
// first, for a bitwise operator the one an int ranks first (a real then truncated to int). A narrower
// integer computes as int or uint.
std::optional<NumberConversion> comparison_conversion(const ClassInfo& record, const CompilationModel& model,
                                                      bool integers = false) {
    static const std::pair<const char*, const char*> computed[] = {
        {"double", "double"}, {"float", "float"}, {"int64", "int64"}, {"uint64", "uint64"},
        {"int", "int"},       {"int32", "int"},   {"uint", "uint"},   {"uint32", "uint"},
        {"int16", "int"},     {"uint16", "uint"}, {"int8", "int"},    {"uint8", "uint"},
    };
    const FunctionInfo* method = number_conversion_method(record, integers ? "int" : "double", false, model);
    if (!method) return std::nullopt;
    const std::string& returned = method->return_type.name;
    const bool real = returned == "double" || returned == "float";
    for (const auto& [type, computed_as] : computed)
        if (returned == type) return NumberConversion{method, integers && real ? "int" : computed_as};
    return std::nullopt;
}

// An object taken as a number is written through the conversion method chosen for it, in the
// conversion slot that class operands of string operators use too.
void write_through_conversion(Expr& operand, const NumberConversion& conversion, const CompilationModel& model) {
    const std::string& returned = conversion.method->return_type.name;
    operand.annotate().string_operand_type = returned;
    operand.annotate().string_operand_cast = returned == conversion.compared_as ? "" : conversion.compared_as;
    operand.annotate().string_operand_is_handle = false;
    operand.annotate().conversion_method = conversion_method_pointer(*conversion.method, model);
}

void compare_through_number(Expr& operand, const ExprResult& object, const std::string& scope,
                            const CompilationModel& model) {
    const ClassInfo* record = script_object(object, scope, model);
    if (const std::optional<NumberConversion> conversion =
            record ? comparison_conversion(*record, model) : std::nullopt)
        write_through_conversion(operand, *conversion, model);
}

bool is_integer_operation(TokenKind op) {
    return op == TokenKind::amp || op == TokenKind::pipe || op == TokenKind::caret || op == TokenKind::shift_left ||
           op == TokenKind::shift_right || op == TokenKind::shift_right_unsigned;
}

// The number an object computes as with another number, the operand written through its conversion.
std::optional<NumberConversion> compute_as_number(Expr& operand, const ExprResult& object, const ClassInfo& record,
                                                  bool bitwise, const CompilationModel& model) {
    const std::optional<NumberConversion> conversion = comparison_conversion(record, model, bitwise);
    if (!conversion) return std::nullopt;
    if (object.type.is_handle) operand.annotate().implicit_cast_to_value = true;
    write_through_conversion(operand, *conversion, model);
    return conversion;
}

// An object that no operator method takes computes with a number as the number it converts to;
// the type of the operation.
std::optional<ExprResult> computed_through_conversion(BinaryExpr& binary, const ExprResult& left,
                                                      const ExprResult& right, const std::string& scope,
                                                      const CompilationModel& model) {
    const bool object_left = !is_plain_value(left);
    const ExprResult& object = object_left ? left : right;
    const ExprResult& number = object_left ? right : left;
    const ClassInfo* record = script_object(object, scope, model);
    if (!record || !is_plain_value(number) || number.type.name == "bool") return std::nullopt;
    const std::optional<NumberConversion> conversion = compute_as_number(
        object_left ? *binary.left : *binary.right, object, *record, is_integer_operation(binary.op), model);
    if (!conversion) return std::nullopt;
    const ExprResult converted = typed(conversion->compared_as);
    const ExprResult& first = object_left ? converted : number;
    const ExprResult& second = object_left ? number : converted;
    binary.type_text = mixed_sign_type(binary, first.type, second.type);
    return typed(arithmetic_type(binary.type_text, first, second));
}

// The other script overloads of a script method's name on the receiver's class.
std::vector<const FunctionInfo*> other_script_overloads(const FunctionInfo& method, const ExprResult& receiver,
                                                        const std::string& scope, const CompilationModel& model) {
    if (method.is_api || method.owner.empty()) return {};
    std::vector<const FunctionInfo*> overloads =
        collect_method_candidates(model, value_type_of(receiver.type), scope, unqualified_name(method.name), true);
    std::erase_if(overloads, [&method](const FunctionInfo* other) { return other == &method || other->is_api; });
    return overloads;
}

} // namespace

// The C++ type of an operation between integers of different signedness,
// or empty. Constness is only asked for such pairs: it walks the operands.
// A shift keeps the type of its left operand: the count is no operand of a common type.
// `& | ^` with a signed left operand at least as wide as the right one stay signed,
// constants too (-1 ^ uint(3) is the int -4).
std::string mixed_sign_type(const BinaryExpr& binary, const SemanticType& a, const SemanticType& b) {
    if (binary.op == TokenKind::shift_left || binary.op == TokenKind::shift_right ||
        binary.op == TokenKind::shift_right_unsigned)
        return std::string();
    int32_t width_a = 0, width_b = 0;
    bool signed_a = true, signed_b = true;
    if (!integer_type_info(a, width_a, signed_a) || !integer_type_info(b, width_b, signed_b) || signed_a == signed_b)
        return std::string();
    const bool bitwise = binary.op == TokenKind::amp || binary.op == TokenKind::pipe || binary.op == TokenKind::caret;
    if (bitwise && signed_a && (width_a == 8 || width_b < 8)) return width_a == 8 ? "int64" : "int";
    return mixed_sign_result_type(a, b, is_numeric_constant_expression(binary.left.get()),
                                  is_numeric_constant_expression(binary.right.get()));
}

void convert_object_to_number(Expr& operand, const ExprResult& object, const SemanticType& number,
                              const std::string& scope, const CompilationModel& model) {
    const ClassInfo* record = script_object(object, scope, model);
    if (!record || !is_plain_value(typed(number))) return;
    if (const FunctionInfo* method = number_conversion_method(*record, number.name, false, model))
        write_through_conversion(operand, NumberConversion{method, number.name.c_str()}, model);
}

bool converts_to_string(const SemanticType& type, const CompilationModel& model) {
    const std::vector<const FunctionInfo*> conversions = value_conversions(type.name, model);
    return std::any_of(conversions.begin(), conversions.end(),
                       [](const FunctionInfo* function) { return function->return_type.name == "string"; });
}

// The operator method of the left object (`method`) or, without one, of the right (`reversed`).
struct OperatorChoice {
    const FunctionInfo* method = nullptr;
    const FunctionInfo* reversed = nullptr;
};

OperatorChoice choose_operator_method(const char* name, const ExprResult& left, const ExprResult& right,
                                      const ClassInfo* left_class, const ClassInfo* right_class,
                                      const std::string& scope, const CompilationModel& model) {
    const bool comparison = std::string_view(name) == "opEquals" || std::string_view(name) == "opCmp";
    OperatorChoice choice;
    const FunctionInfo*& method = choice.method;
    const FunctionInfo*& reversed = choice.reversed;
    method = left_class ? operator_method(left, right, scope, name, model) : nullptr;
    // Without opEquals, "==" and "!=" compare script objects through opCmp.
    if (!method && left_class && !left_class->is_api && std::string_view(name) == "opEquals")
        method = operator_method(left, right, scope, "opCmp", model);
    if (!method && right_class) reversed = operator_method(right, left, scope, std::string(name) + "_r", model);
    if (!method && !reversed && comparison && right_class) reversed = operator_method(right, left, scope, name, model);
    if (!method && !reversed && right_class && !right_class->is_api && std::string_view(name) == "opEquals")
        reversed = operator_method(right, left, scope, "opCmp", model);
    return choice;
}

std::optional<ExprResult> class_operator_result(BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                                                const std::string& scope, const CompilationModel& model) {
    const ClassInfo* left_class = object_class(left, scope, model);
    const ClassInfo* right_class = object_class(right, scope, model);
    if (!left_class && !right_class) return std::nullopt;
    const char* name = operator_method_name(binary.op);
    if (!name || right.type.name == "null" || left.type.name == "null") return std::nullopt;
    const bool comparison = std::string_view(name) == "opEquals" || std::string_view(name) == "opCmp";
    // "@a == @b" compares the handles themselves.
    if (comparison && (is_handle_expression(binary.left.get()) || is_handle_expression(binary.right.get())))
        return typed("bool");
    const auto [method, reversed] = choose_operator_method(name, left, right, left_class, right_class, scope, model);
    const FunctionInfo* chosen = method ? method : reversed;
    // A script object on the left whose operators do not take the right one leaves C++ its own
    // operator templates, not the right object's method.
    const bool answered_right = reversed && script_object(left, scope, model);
    if (chosen && (answered_right || has_script_overloads(*chosen, method ? left : right, scope, model))) {
        // Written as the direct call of the chosen method through its member pointer: C++ would weigh
        // the receiver's constness and the argument's conversions by its own rules (two constructor
        // conversions of a number are ambiguous to it). Without a pointer, a const method chosen
        // beside non-const overloads is called on a const view of its object.
        const std::string pointer = method_pointer_text(*chosen, model);
        const bool const_view = pointer.empty() && needs_const_receiver(*chosen, method ? left : right, scope, model);
        if (const_view) (method ? binary.left : binary.right)->annotate().const_receiver = true;
        if (const_view || !pointer.empty()) {
            binary.annotate().const_operator_method = unqualified_name(chosen->name);
            binary.annotate().operator_method_pointer = pointer;
            binary.annotate().operator_object_right = !method;
        }
    }
    if (method) {
        pass_operand(*binary.left, left, left_class, true, *method, model);
        pass_operand(*binary.right, right, right_class, false, *method, model);
    } else if (reversed) {
        pass_operand(*binary.right, right, right_class, true, *reversed, model);
        pass_operand(*binary.left, left, left_class, false, *reversed, model);
    } else if (comparison) {
        // A script handle against a number gives its object, which converts through opImplConv.
        if (left_class && !left_class->is_api && left.type.is_handle && is_plain_value(right))
            binary.left->annotate().implicit_cast_to_value = true;
        if (right_class && !right_class->is_api && right.type.is_handle && is_plain_value(left))
            binary.right->annotate().implicit_cast_to_value = true;
        if (is_plain_value(right) && right.type.name != "bool")
            compare_through_number(*binary.left, left, scope, model);
        if (is_plain_value(left) && left.type.name != "bool")
            compare_through_number(*binary.right, right, scope, model);
    }
    if (comparison) return typed("bool");
    const bool concatenation =
        binary.op == TokenKind::plus && (type_is_named(left.type, "string") || type_is_named(right.type, "string"));
    if (!chosen && concatenation) return std::nullopt;
    if (!chosen)
        if (std::optional<ExprResult> number = computed_through_conversion(binary, left, right, scope, model))
            return number;
    SemanticType type = chosen ? chosen->return_type : left_class ? left.type : right.type;
    type.reference = reference_none;
    if (!chosen) type.is_const = false;
    return typed(type);
}

bool is_class_operator(const BinaryExpr& binary) { return operator_method_name(binary.op) != nullptr; }

bool convert_to_number_parameter(Expr& operand, const ExprResult& value, const SemanticType& parameter) {
    if (!is_plain_value(value) || !is_numeric_type(value.type) || parameter.is_handle || parameter.is_array ||
        !is_numeric_type(parameter) || !is_primitive_type_name(parameter.name) || types_equal(value.type, parameter))
        return false;
    operand.annotate().number_conversion = parameter.name;
    return true;
}

bool has_script_overloads(const FunctionInfo& method, const ExprResult& receiver, const std::string& scope,
                          const CompilationModel& model) {
    return !other_script_overloads(method, receiver, scope, model).empty();
}

bool has_overload_of_other_constness(const FunctionInfo& method, const ExprResult& receiver, const std::string& scope,
                                     const CompilationModel& model) {
    const std::vector<const FunctionInfo*> overloads = other_script_overloads(method, receiver, scope, model);
    return std::any_of(overloads.begin(), overloads.end(),
                       [&method](const FunctionInfo* other) { return other->is_const != method.is_const; });
}

bool needs_const_receiver(const FunctionInfo& method, const ExprResult& receiver, const std::string& scope,
                          const CompilationModel& model) {
    return method.is_const && has_overload_of_other_constness(method, receiver, scope, model);
}

const Expr* constant_reference_operand(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right) {
    const auto constant = [](const Expr* operand, const ExprResult& value) {
        return operand->annotations().reference_slot &&
               (operand->annotations().unwritable_output || is_numeric_constant_expression(operand) ||
                node_cast<const StringExpr>(operand) || (value.type.is_const && !value.type.is_handle) ||
                !operand->annotations().number_conversion.empty());
    };
    if (constant(binary.left.get(), left)) return binary.left.get();
    if (constant(binary.right.get(), right)) return binary.right.get();
    return nullptr;
}

bool compares_identity_with_value(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right) {
    if (!is_equality(binary)) return false;
    return (is_handle_expression(binary.left.get()) && is_plain_value_or_string(right)) ||
           (is_handle_expression(binary.right.get()) && is_plain_value_or_string(left));
}

bool lacks_comparison_method(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                             const std::string& scope, const CompilationModel& model) {
    const bool relational = is_relational(binary);
    if (!is_equality(binary) && !relational) return false;
    if (is_handle_expression(binary.left.get()) || is_handle_expression(binary.right.get())) return false;
    const bool left_object = script_object(left, scope, model), right_object = script_object(right, scope, model);
    // A number, bool or string against an object that has no method for it has no conversion either;
    // nor has an object against another (two classes without any operator method are refused with the
    // other operand checks).
    const auto other_side = [&](const ExprResult& other, bool object) {
        return object || is_plain_value_or_string(other) || !compared_number_name(other, model).empty();
    };
    if (!(left_object && other_side(right, right_object)) && !(right_object && other_side(left, false))) return false;
    if (relational && operator_less_class_description(model, scope, left) &&
        operator_less_class_description(model, scope, right))
        return false;
    for (const char* name : {"opEquals", "opCmp"}) {
        if (relational && std::string_view(name) == "opEquals") continue;
        if (may_take(left, right, scope, name, model) || may_take(right, left, scope, name, model)) return false;
    }
    // An object (also behind a handle) whose opImplConv reaches the number's type compares as that
    // number, one that converts to a string as that string; a bool meets the object's number
    // conversion where it has one, not its bool one.
    const auto converts = [&](const ExprResult& object, const ExprResult& other) {
        SemanticType value = object.type;
        value.is_handle = false;
        if (is_plain_type_named(other, "string")) return converts_to_string(value, model);
        const std::string number = compared_number_name(other, model);
        if (number == "bool" && comparison_number_type(object, scope, model)) return false;
        return !number.empty() && conversion_cost(typed(value), resolve_type_text(number), model) >= 0;
    };
    return !converts(left, right) && !converts(right, left);
}

std::string compared_number_name(const ExprResult& operand, const CompilationModel& model) {
    if (is_plain_value(operand)) return operand.type.name;
    const SemanticType& type = operand.type;
    return operand.has_type && !type.is_handle && !type.is_array && is_enum_type(type, model) ? "int" : "";
}

bool lacks_container_operator_method(const BinaryExpr& binary, const ExprResult& object, const ExprResult& container,
                                     bool object_left, const std::string& scope, const CompilationModel& model) {
    const char* name = operator_method_name(binary.op);
    if (!name || !script_object(object, scope, model)) return false;
    const auto takes = [&](const std::string& method) {
        for (const FunctionInfo* candidate : operator_candidates(object, scope, method, model))
            if (conversion_cost(container, candidate->parameters[0].type, model) >= 0) return true;
        return false;
    };
    if (is_relational(binary)) return !takes("opCmp");
    if (is_equality(binary)) return !takes("opEquals") && !takes("opCmp");
    return !takes(object_left ? std::string(name) : std::string(name) + "_r");
}

std::optional<std::string> comparison_number_type(const ExprResult& object, const std::string& scope,
                                                  const CompilationModel& model) {
    const ClassInfo* record = script_object(object, scope, model);
    const std::optional<NumberConversion> conversion = record ? comparison_conversion(*record, model) : std::nullopt;
    if (!conversion) return std::nullopt;
    return conversion->compared_as;
}

bool lacks_arithmetic_method(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                             const std::string& scope, const CompilationModel& model) {
    const char* name = operator_method_name(binary.op);
    if (!name || std::string_view(name) == "opEquals" || std::string_view(name) == "opCmp") return false;
    if (!script_object(left, scope, model) || !script_object(right, scope, model)) return false;
    const std::string reversed = std::string(name) + "_r";
    // Without the methods, the operands meet only as what they convert to, never in a bitwise operator
    // or shift; two classes without any operator method are refused with the other operand checks.
    const auto inert = [&](const ExprResult& operand) {
        SemanticType value = operand.type;
        value.is_handle = false;
        return lacks_conversion_operators(value, scope, model);
    };
    const OperatorClass kind = operator_class(binary.op);
    const bool bitwise = kind >= OperatorClass::bit_or && kind <= OperatorClass::shift;
    if (operator_candidates(left, scope, name, model, false).empty() &&
        operator_candidates(right, scope, reversed, model, false).empty())
        return (bitwise || (inert(left) && inert(right))) && !(operator_less_class_description(model, scope, left) &&
                                                               operator_less_class_description(model, scope, right));
    return !may_take(left, right, scope, name, model) && !may_take(right, left, scope, reversed, model);
}

const ClassInfo* lacks_number_operator_method(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                                              const std::string& scope, const CompilationModel& model) {
    // A compound assignment to a number takes the object only through a conversion.
    const OperatorFacts* facts = operator_facts(binary.op);
    const bool compound = facts && facts->applies != TokenKind::end_of_file;
    const char* name = operator_method_name(applied_operator(binary.op));
    if (!name || std::string_view(name) == "opEquals" || std::string_view(name) == "opCmp") return nullptr;
    const bool object_left = is_numeric_operand_type(right);
    if (compound && object_left) return nullptr;
    const ExprResult& object = object_left ? left : right;
    const ExprResult& number = object_left ? right : left;
    if (!is_numeric_operand_type(number) || is_plain_type_named(number, "bool")) return nullptr;
    // Only an implicit conversion to a number takes part.
    const ClassInfo* record = script_object(object, scope, model);
    if (!record || number_conversion_method(*record, "double", false, model)) return nullptr;
    const std::string method = object_left ? std::string(name) : std::string(name) + "_r";
    return !compound && may_take(object, number, scope, method, model) ? nullptr : record;
}

bool lacks_converted_operator_method(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                                     const std::string& scope, const CompilationModel& model) {
    const OperatorClass kind = operator_class(binary.op);
    const bool shift = kind == OperatorClass::shift;
    if (kind != OperatorClass::bit_and && kind != OperatorClass::bit_or && kind != OperatorClass::bit_xor && !shift)
        return false;
    const bool object_left = is_plain_value(right);
    const ExprResult& object = object_left ? left : right;
    const ExprResult& other = object_left ? right : left;
    if (!is_plain_value(other) || (other.type.name != "bool" && !(shift && object_left))) return false;
    SemanticType value = object.type;
    value.is_handle = false;
    if (!script_object(object, scope, model) || lacks_conversion_operators(value, scope, model)) return false;
    const std::string name = operator_method_name(binary.op);
    return !may_take(object, other, scope, object_left ? name : name + "_r", model);
}

void pass_compound_operands(BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                            const std::string& scope, const CompilationModel& model) {
    const OperatorFacts* facts = operator_facts(binary.op);
    if (!facts || facts->applies == TokenKind::end_of_file) return;
    const ClassInfo* left_class = object_class(left, scope, model);
    // A number takes an object as the number the object computes as.
    if (const ClassInfo* record = script_object(right, scope, model);
        !left_class && record && is_plain_value(left) && left.type.name != "bool")
        compute_as_number(*binary.right, right, *record, is_integer_operation(facts->applies), model);
    if (!left_class) return;
    const std::string name = class_method_of(binary.op);
    if (const FunctionInfo* method = operator_method(left, right, scope, name, model)) {
        pass_operand(*binary.left, left, left_class, true, *method, model);
        pass_operand(*binary.right, right, object_class(right, scope, model), false, *method, model);
    }
}

bool pass_written_assignment_operand(BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                                     const std::string& scope, const CompilationModel& model) {
    if (binary.op != TokenKind::assign || left.kind == symbol_property || is_handle_expression(binary.left.get()) ||
        !script_object(left, scope, model))
        return false;
    const FunctionInfo* method = operator_method(left, right, scope, "opAssign", model);
    if (!method) return false;
    const SemanticType& parameter = method->parameters[0].type;
    if (parameter.reference != reference_out && (parameter.reference != reference_inout || parameter.is_const))
        return false;
    pass_operand(*binary.right, right, object_class(right, scope, model), false, *method, model);
    return true;
}

bool lacks_compound_method(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                           const std::string& scope, const CompilationModel& model) {
    const OperatorFacts* facts = operator_facts(binary.op);
    if (!facts || facts->applies == TokenKind::end_of_file || !left.has_type || left.type.name == "null") return false;
    std::string cell;
    if (left.type.is_array || left.type.name == "dictionary" || strip_template_wrapper(left.type.name, "grid", cell))
        return true;
    const std::string name = class_method_of(binary.op);
    // An engine object takes a compound assignment only through a method of its type; a var takes
    // every one.
    const ClassInfo* engine = object_class(left, scope, model);
    const auto candidates = operator_candidates(left, scope, name, model);
    if (engine && engine->is_api && engine->is_class && left.type.name != "var") {
        if (candidates.empty()) return true;
    } else if (!script_object(left, scope, model)) {
        return false;
    } else if (!operator_method(left, right, scope, name, model)) {
        return true;
    }
    // A value that converts to no parameter of the methods is no operand of theirs either.
    if (!right.has_type) return false;
    return std::none_of(candidates.begin(), candidates.end(), [&](const FunctionInfo* candidate) {
        return conversion_cost(right, candidate->parameters[0].type, model) >= 0;
    });
}

const FunctionInfo* compound_assignment_method(const BinaryExpr& binary, const ExprResult& left,
                                               const ExprResult& right, const std::string& scope,
                                               const CompilationModel& model) {
    const OperatorFacts* facts = operator_facts(binary.op);
    if (!facts || facts->applies == TokenKind::end_of_file || !object_class(left, scope, model)) return nullptr;
    return operator_method(left, right, scope, class_method_of(binary.op), model);
}

std::pair<const Expr*, const ClassInfo*> uncopyable_operator_argument(const BinaryExpr& binary, const ExprResult& left,
                                                                      const ExprResult& right, const std::string& scope,
                                                                      const CompilationModel& model) {
    const OperatorFacts* facts = operator_facts(binary.op);
    if (!facts || binary.op == TokenKind::assign || right.type.name == "null" || left.type.name == "null" ||
        is_handle_expression(binary.left.get()) || is_handle_expression(binary.right.get()))
        return {};
    OperatorChoice choice;
    if (facts->applies != TokenKind::end_of_file)
        choice.method = compound_assignment_method(binary, left, right, scope, model);
    else if (facts->method)
        choice = choose_operator_method(facts->method, left, right, object_class(left, scope, model),
                                        object_class(right, scope, model), scope, model);
    const FunctionInfo* chosen = choice.method ? choice.method : choice.reversed;
    if (!chosen || chosen->parameters.empty()) return {};
    const Expr* argument = choice.method ? binary.right.get() : binary.left.get();
    return {argument, copied_without_default_constructor(chosen->parameters[0].type, argument,
                                                         choice.method ? right : left, scope, model)};
}

namespace {

// The result of an operand's parameterless operator method; a script handle operand is dereferenced.
std::optional<ExprResult> operand_method_result(const char* name, Expr& node, const ExprResult& operand,
                                                const std::string& scope, const CompilationModel& model) {
    const ClassInfo* record = name ? object_class(operand, scope, model) : nullptr;
    if (!record) return std::nullopt;
    const SemanticType type = value_type_of(operand.type);
    const FunctionInfo* method = nullptr;
    // A const operand takes only a const method of a script class.
    for (const FunctionInfo* candidate : collect_method_candidates(model, type, scope, name, false))
        if (candidate->parameters.empty() && (candidate->is_const || candidate->is_api || !operand.type.is_const))
            method = candidate;
    if (!method) method = find_api_method(model, type, name);
    if (!method) return std::nullopt;
    if (!record->is_api && operand.type.is_handle) node.annotate().implicit_cast_to_value = true;
    hold_receiver(node, model);
    SemanticType result = method->return_type;
    result.reference = reference_none;
    return typed(result);
}

// An expression whose recorded type is a value or handle of a script class.
bool is_script_object(const Expr* expression, const std::string& scope, const CompilationModel& model) {
    const ExprResult* result = model.expression_results.find(expression);
    const ClassInfo* record = result ? object_class(*result, scope, model) : nullptr;
    return record && !record->is_api;
}

} // namespace

std::optional<ExprResult> class_unary_result(UnaryExpr& unary, const ExprResult& operand, const std::string& scope,
                                             const CompilationModel& model) {
    return operand_method_result(unary_method_name(unary.op), *unary.operand, operand, scope, model);
}

const char* unary_method_name(TokenKind op) {
    return op == TokenKind::minus         ? "opNeg"
           : op == TokenKind::tilde       ? "opCom"
           : op == TokenKind::plus_plus   ? "opPreInc"
           : op == TokenKind::minus_minus ? "opPreDec"
                                          : nullptr;
}

bool lacks_const_method(const char* name, const Expr* node, const ExprResult& operand, const std::string& scope,
                        const CompilationModel& model) {
    if (!name || !operand.type.is_const || !script_object(operand, scope, model) ||
        node_cast<const ConditionalExpr>(node))
        return false;
    const SemanticType type = value_type_of(operand.type);
    bool found = false;
    for (const FunctionInfo* method : collect_method_candidates(model, type, scope, name, false))
        if (method->parameters.empty()) {
            if (method->is_const) return false;
            found = true;
        }
    return found;
}

std::optional<ExprResult> class_postfix_result(PostfixExpr& postfix, const ExprResult& operand,
                                               const std::string& scope, const CompilationModel& model) {
    const char* name = postfix.op == TokenKind::plus_plus ? "opPostInc" : "opPostDec";
    return operand_method_result(name, *postfix.operand, operand, scope, model);
}

void pass_copy_to_mutable_reference(Expr& operand, const ExprResult& value) {
    if (!value.type.is_const && (value.type.is_handle || is_writable(value))) return;
    if (value.type.is_handle) operand.annotate().implicit_cast_to_value = true;
    operand.annotate().copy_slot = true;
}

void pass_to_mutable_copy_assignment(Expr& operand, const ExprResult& value) {
    if (value.type.is_handle) operand.annotate().implicit_cast_to_value = true;
    if (value.type.is_const || value.type.is_handle)
        operand.annotate().copy_slot = true;
    else if (!is_writable(value))
        operand.annotate().reference_slot = true;
}

const FunctionInfo* find_copy_assign_method(const ClassInfo& record, const CompilationModel& model,
                                            bool& declares_assignment) {
    declares_assignment = compiler_options().always_impl_default_copy == 2;
    for (const FunctionInfo& function : model.functions) {
        if (function.owner != record.name || function.is_constructor) continue;
        if (unqualified_name(function.name) != "opAssign") continue;
        declares_assignment = true;
        if (function.parameters.size() != 1) continue;
        const SemanticType& type = function.parameters[0].type;
        if (type.is_handle || type.is_array || type.reference == reference_out) continue;
        const ClassInfo* found = lookup_scoped_name(model, type.name, name_scope(record.name));
        if (found && found->name == record.name) return &function;
    }
    return nullptr;
}

bool has_implicit_conversion_method(const ClassInfo& record, const CompilationModel& model) {
    return owns_method_named(record, model, "opImplConv", "opImplCast");
}

bool lacks_conversion_operators(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    if (type.is_array || type.is_handle) return false;
    const ClassInfo* start = lookup_scoped_name(model, type.name, scope);
    if (!start || start->is_api || (!start->is_class && !start->is_interface)) return false;
    std::vector<const ClassInfo*> pending{start};
    std::unordered_set<const ClassInfo*> visited;
    while (!pending.empty()) {
        const ClassInfo* record = pending.back();
        pending.pop_back();
        if (!record || !visited.insert(record).second) continue;
        if (owns_method_named(*record, model, "opImplConv", "opConv")) return false;
        for (const std::string& base : record->bases)
            pending.push_back(lookup_scoped_name(model, base, name_scope(record->name)));
    }
    return true;
}

bool is_non_array_index_expression(const Expr* expression, const CompilationModel& model) {
    const auto* index = node_cast<const IndexExpr>(expression);
    if (!index) return false;
    const ExprResult* object = model.expression_results.find(index->object.get());
    return object && object->has_type && !object->type.is_array;
}

std::string expression_type_text(const Expr* expression, const ExprResult& result) {
    SemanticType type = result.type;
    if (is_numeric_constant_expression(expression) || node_cast<const StringExpr>(expression)) type.is_const = true;
    std::string text = script_type_name(type);
    if (result.assignable && (type.is_array || !is_primitive_type_name(type.name)) && !type.is_handle) text += "&";
    return text;
}

bool calls_hidden_method(const Expr* expression, const std::string& scope, const CompilationModel& model) {
    const auto calls = [&](const Expr* part) { return calls_hidden_method(part, scope, model); };
    const auto object = [&](const Expr* part) { return is_script_object(part, scope, model); };
    const ExprResult* result = expression ? model.expression_results.find(expression) : nullptr;
    if (result && result->kind == symbol_property) return true;
    if (const auto* binary = node_cast<const BinaryExpr>(expression))
        return (operator_method_name(binary->op) && (object(binary->left.get()) || object(binary->right.get()))) ||
               calls(binary->left.get()) || calls(binary->right.get());
    if (const auto* unary = node_cast<const UnaryExpr>(expression))
        return ((unary->op == TokenKind::minus || unary->op == TokenKind::tilde) && object(unary->operand.get())) ||
               calls(unary->operand.get());
    if (const auto* index = node_cast<const IndexExpr>(expression))
        return object(index->object.get()) || calls(index->object.get()) || calls(index->index.get()) ||
               std::any_of(index->more_indices.begin(), index->more_indices.end(),
                           [&](const auto& more) { return calls(more.get()); });
    if (const auto* member = node_cast<const MemberAccessExpr>(expression)) return calls(member->object.get());
    if (const auto* cast = node_cast<const CastExpr>(expression)) return calls(cast->operand.get());
    if (const auto* conditional = node_cast<const ConditionalExpr>(expression))
        return calls(conditional->condition.get()) || calls(conditional->when_true.get()) ||
               calls(conditional->when_false.get());
    return false;
}

} // namespace ZOQ::Compiler
