#include "semantic/expressions/binary_operator_checks.h"

#include <optional>
#include <string>

#include "frontend/ast.h"
#include "frontend/operator_table.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/conversion_operators.h"
#include "semantic/expressions/class_operators.h"
#include "semantic/numeric_types.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statement_flow.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

bool is_arithmetic(TokenKind op) {
    const OperatorClass precedence = operator_class(op);
    return precedence == OperatorClass::additive || precedence == OperatorClass::multiplicative ||
           precedence == OperatorClass::power;
}

struct Reporter {
    const AnalysisContext& context;
    const BinaryExpr& binary;
    CompilationModel& model;

    void operator()(std::string message) const {
        const SourcePosition at = binary_operator_position(binary);
        report_error(model, file(), at.line, at.column, std::move(message));
    }
    // At the start of an operand.
    void at(const Expr* operand, std::string message) const {
        const SourcePosition start = expression_start_position(operand);
        report_error(model, file(), start.line, start.column, std::move(message));
    }
    std::string file() const { return binary.file.empty() ? context_file(context) : binary.file.str(); }
};

// Arithmetic or a comparison with a void operand.
void check_void_operand(const Reporter& report, bool arithmetic, const BinaryExpr& binary, const ExprResult& left,
                        const ExprResult& right) {
    if (!is_basic_operand_type(left) || !is_basic_operand_type(right)) return;
    const bool left_numeric = is_numeric_operand_type(left), right_numeric = is_numeric_operand_type(right);
    if (arithmetic) {
        const std::string shown = left_numeric ? operand_display_name(right, binary.right.get())
                                               : operand_display_name(left, binary.left.get());
        report("No conversion from '" + shown + "' to math type available.");
        return;
    }
    const bool boolean = is_plain_type_named(left, "bool") || is_plain_type_named(right, "bool");
    const std::string target = left_numeric    ? left.type.name
                               : right_numeric ? right.type.name
                               : boolean       ? "bool"
                                               : "int";
    const auto converted = [&](const ExprResult& operand, const Expr* expression) {
        if (is_numeric_operand_type(operand) || is_plain_type_named(operand, target)) return;
        report("No conversion from '" + operand_display_name(operand, expression) + "' to '" + target + "' available.");
    };
    converted(left, binary.left.get());
    converted(right, binary.right.get());
}

// A count a string repeats by: a var, or a value that converts to uint.
bool is_repeat_count(const ExprResult& count, const CompilationModel& model) {
    return is_plain_type_named(count, "var") || conversion_cost(count, resolve_type_text("uint"), model) >= 0;
}

// Besides "+", a string takes part in arithmetic only as repeated by a count on its right (a value
// that converts to uint), or through an operator method of a script object beside it.
void check_string_arithmetic(const Reporter& report, const BinaryExpr& binary, const ExprResult& left,
                             const ExprResult& right, const std::string& scope, const CompilationModel& model) {
    const bool left_string = is_plain_type_named(left, "string"), right_string = is_plain_type_named(right, "string");
    if (!left_string && !right_string) return;
    const std::string left_text = operand_display_name(left, binary.left.get());
    const std::string right_text = operand_display_name(right, binary.right.get());
    const ExprResult& other = left_string ? right : left;
    if (left_string && binary.op == TokenKind::star && !right_string && is_repeat_count(right, model)) return;
    if (left_string && right_string)
        report("No matching operator that takes the types '" + left_text + "' and '" + right_text + "' found");
    else if (is_numeric_operand_type(other) || is_plain_type_named(other, "bool"))
        report("No conversion from '" + (is_numeric_operand_type(left) ? right_text : left_text) +
               "' to math type available.");
    else if (lacks_container_operator_method(binary, other, left_string ? left : right, right_string, scope, model))
        report("No matching operator that takes the types '" +
               object_operand_text(left, binary.left.get(), scope, model) + "' and '" +
               object_operand_text(right, binary.right.get(), scope, model) + "' found");
}

// A var, also behind a handle (a dictionary's or json container's value).
bool is_var(const ExprResult& operand) {
    return operand.has_type && operand.type.name == "var" && !operand.type.is_array;
}

// A string beside a var (a dictionary's value) joins it with "+", repeats by it with "*" and compares
// with it; no other operator takes the two, compound assignments included.
bool check_string_var_operands(const Reporter& report, const BinaryExpr& binary, const ExprResult& left,
                               const ExprResult& right) {
    const bool left_string = is_plain_type_named(left, "string"), right_string = is_plain_type_named(right, "string");
    if (!(left_string && is_var(right)) && !(right_string && is_var(left))) return false;
    const TokenKind op = applied_operator(binary.op);
    const OperatorClass kind = operator_class(op);
    if (op == TokenKind::plus || (op == TokenKind::star && left_string) || kind == OperatorClass::equality ||
        kind == OperatorClass::relational)
        return false;
    const auto shown = [&](const ExprResult& operand, const Expr* node) {
        return is_var(operand) ? std::string("var") : operand_display_name(operand, node);
    };
    report("No matching operator that takes the types '" + shown(left, binary.left.get()) + "' and '" +
           shown(right, binary.right.get()) + "' found");
    return true;
}

// A comparison of a string with a number (an enum value being an int) converts the string to the
// number's type, which it cannot.
void check_string_comparison(const Reporter& report, const BinaryExpr& binary, const ExprResult& left,
                             const ExprResult& right) {
    const bool left_string = is_plain_type_named(left, "string"), right_string = is_plain_type_named(right, "string");
    const ExprResult& number = left_string ? right : left;
    const bool enum_value = is_enum_type(number.type, report.model);
    if (left_string == right_string || (!is_numeric_operand_type(number) && !enum_value)) return;
    report("No conversion from '" +
           operand_display_name(left_string ? left : right, left_string ? binary.left.get() : binary.right.get()) +
           "' to '" + (enum_value ? std::string("int") : number.type.name) + "' available.");
}

// A comparison of a bool with a number converts the bool to the number's type (narrow integers
// widened to 32 bits), which it cannot.
void check_bool_number_comparison(const Reporter& report, const ExprResult& left, const ExprResult& right) {
    const bool left_bool = is_plain_type_named(left, "bool"), right_bool = is_plain_type_named(right, "bool");
    const ExprResult& number = left_bool ? right : left;
    if (left_bool == right_bool || !is_numeric_operand_type(number)) return;
    int32_t width = 0;
    bool is_signed = false;
    std::string target = number.type.name;
    if (integer_type_info(number.type, width, is_signed) && width < 4) target = is_signed ? "int" : "uint";
    report("No conversion from 'bool' to '" + target + "' available.");
}

// The integer type a bitwise operator works in beside the number: "int" or "uint", "int64" or
// "uint64" for a 64-bit one, signed when asked; none when the number is no integer.
std::optional<std::string> bitwise_integer_name(const ExprResult& number, bool signed_anyway) {
    int32_t width = 0;
    bool is_signed = false;
    if (!integer_type_info(number.type, width, is_signed)) return std::nullopt;
    return std::string(signed_anyway || is_signed ? "int" : "uint") + (width == 8 ? "64" : "");
}

bool is_integer_operator(TokenKind op) {
    const OperatorClass precedence = operator_class(op);
    return precedence == OperatorClass::bit_and || precedence == OperatorClass::bit_or ||
           precedence == OperatorClass::bit_xor || precedence == OperatorClass::shift;
}

// A void operand of a bitwise operator or shift converts to no integer: a shift count to no uint,
// another operand to none of the type the other side works in.
void check_void_integer_operand(const Reporter& report, TokenKind op, const ExprResult& left, const ExprResult& right) {
    const bool left_void = is_plain_type_named(left, "void");
    const std::string target = operator_class(op) == OperatorClass::shift && !left_void
                                   ? "uint"
                                   : bitwise_integer_name(left_void ? right : left, false).value_or("int");
    report("No conversion from 'void' to '" + target + "' available.");
}

// An array, a dictionary, a grid or an any, also behind a handle: no operator but "is" takes one
// beside a number, bool, string or var, nor beside another container, except "==" and "!=" between
// two arrays.
bool is_container(const ExprResult& operand) {
    const std::string& name = operand.type.name;
    return operand.has_type &&
           (operand.type.is_array || name == "dictionary" || name == "any" || name.starts_with("grid<"));
}

// A script object beside a number that no operator method takes: arithmetic finds no math type for
// it, a bitwise operator no conversion to the integer type it works in, a shift none to the uint its
// right operand becomes, and a shift of the object itself is no operation at all.
void report_object_number_operand(const Reporter& report, TokenKind op, const ExprResult& number,
                                  const std::string& shown, bool object_left) {
    switch (operator_class(applied_operator(op))) {
    case OperatorClass::additive:
    case OperatorClass::multiplicative:
    case OperatorClass::power:
        report("No conversion from '" + shown + "' to math type available.");
        return;
    case OperatorClass::shift:
        report(object_left ? "Illegal operation on '" + shown + "'"
                           : "No conversion from '" + shown + "' to 'uint' available.");
        return;
    default:
        // The signedness is the left operand's, an object's being signed.
        if (const std::optional<std::string> target = bitwise_integer_name(number, object_left))
            report("No conversion from '" + shown + "' to '" + *target + "' available.");
        else
            report("Illegal operation on '" + number.type.name + "'");
    }
}

// An object whose class converts implicitly to a bool but to no number computes as that bool.
bool computes_as_bool(TokenKind op, const ExprResult& object, const std::string& scope, const CompilationModel& model) {
    const ClassInfo* record = lookup_scoped_name(model, object.type.name, scope);
    return is_arithmetic(applied_operator(op)) && is_script_class(record) &&
           number_conversion_method(*record, "bool", false, model);
}

void check_object_number_operand(const Reporter& report, const BinaryExpr& binary, const ExprResult& left,
                                 const ExprResult& right, const std::string& scope, CompilationModel& model) {
    const bool object_left = is_numeric_operand_type(right) || (is_container(left) && !is_container(right));
    const ExprResult& object = object_left ? left : right;
    const std::string shown =
        computes_as_bool(binary.op, object, scope, model)
            ? "bool"
            : object_operand_text(object, object_left ? binary.left.get() : binary.right.get(), scope, model);
    report_object_number_operand(report, binary.op, object_left ? right : left, shown, object_left);
}

void check_container_operands(const Reporter& report, const BinaryExpr& binary, const ExprResult& left,
                              const ExprResult& right, const std::string& scope, CompilationModel& model) {
    const bool left_container = is_container(left), right_container = is_container(right);
    if (!left_container && !right_container) return;
    const auto shown = [&](const ExprResult& operand) {
        return object_operand_text(operand, &operand == &left ? binary.left.get() : binary.right.get(), scope, model);
    };
    const ExprResult& other = left_container ? right : left;
    // An enum value is compared and computed as an int.
    const bool enumerated =
        other.has_type && !other.type.is_handle && !other.type.is_array && is_enum_type(other.type, model);
    const OperatorClass kind = operator_class(binary.op);
    const bool equality = kind == OperatorClass::equality;
    if (left_container && right_container) {
        // Arrays compare element by element, so only arrays of one element type, unless as handles.
        const bool as_handles = is_handle_expression(binary.left.get()) || is_handle_expression(binary.right.get());
        if (!(left.type.is_array && right.type.is_array && equality) ||
            (!as_handles && !types_equal(element_type(left.type), element_type(right.type))))
            report("No matching operator that takes the types '" + shown(left) + "' and '" + shown(right) + "' found");
    } else if (is_plain_type_named(other, "string") || is_plain_type_named(other, "var")) {
        report("No matching operator that takes the types '" + shown(left) + "' and '" + shown(right) + "' found");
    } else if ((equality || kind == OperatorClass::relational) &&
               ((is_basic_operand_type(other) && other.type.name != "void") || enumerated)) {
        report("No conversion from '" + shown(left_container ? left : right) + "' to '" +
               (enumerated ? std::string("int") : other.type.name) + "' available.");
    } else if (is_numeric_operand_type(other) || enumerated ||
               (is_plain_type_named(other, "bool") && !is_arithmetic(binary.op))) {
        check_object_number_operand(report, binary, left, right, scope, model);
    } else if (lacks_container_operator_method(binary, other, left_container ? left : right, right_container, scope,
                                               model)) {
        report("No matching operator that takes the types '" + shown(left) + "' and '" + shown(right) + "' found");
    }
}

// An object made by its default constructor: `T()`.
bool is_default_construction(const Expr* node) {
    const auto* call = node_cast<const CallExpr>(node);
    return call && call->constructor_call && call->arguments.empty();
}

} // namespace

std::string object_operand_text(const ExprResult& operand, const Expr* node, const std::string& scope,
                                const CompilationModel& model) {
    const SemanticType& type = operand.type;
    if (is_plain_type_named(operand, "string")) return operand_display_name(operand, node);
    if (is_container(operand)) {
        SemanticType shown = type;
        shown.reference = reference_none;
        return script_type_name(shown) + "&";
    }
    // An object made by its default constructor is shown as the handle its construction gives,
    // any other value as a reference.
    return (type.is_const ? "const " : "") + lookup_scoped_name(model, type.name, scope)->name +
           (type.is_handle || is_default_construction(node) ? "@&" : "&");
}

void report_unreached_string_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                     const ExprResult& right, const std::string& scope, CompilationModel& model) {
    if (binary.op == TokenKind::plus) {
        Reporter{context, binary, model}("No matching operator that takes the types '" +
                                         object_operand_text(left, binary.left.get(), scope, model) + "' and '" +
                                         object_operand_text(right, binary.right.get(), scope, model) + "' found");
        return;
    }
    const bool assignment = binary.op == TokenKind::assign;
    Reporter{context, binary, model}.at(assignment ? binary.right.get() : binary.left.get(),
                                        assignment ? "Can't implicitly convert from '" +
                                                         object_operand_text(right, binary.right.get(), scope, model) +
                                                         "' to 'string&'."
                                                   : std::string("Illegal operation on 'string'"));
}

bool check_void_compound_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                 const ExprResult& right, CompilationModel& model) {
    if (!is_plain_type_named(right, "void")) return false;
    const Reporter report{context, binary, model};
    const OperatorFacts* facts = operator_facts(binary.op);
    if (is_plain_type_named(left, "string"))
        report.at(binary.left.get(), "Illegal operation on 'string'");
    else if (!is_numeric_operand_type(left) || !facts)
        return false;
    else if (is_integer_operator(facts->applies))
        check_void_integer_operand(report, facts->applies, left, right);
    else
        report("No conversion from 'void' to math type available.");
    return true;
}

void check_compound_object_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                   const ExprResult& right, const std::string& scope, CompilationModel& model) {
    const Reporter report{context, binary, model};
    if (is_plain_type_named(left, "string") && is_container(right))
        report.at(binary.left.get(), "Illegal operation on 'string'");
    else if (is_numeric_operand_type(left) &&
             (is_container(right) || lacks_number_operator_method(binary, left, right, scope, model)))
        check_object_number_operand(report, binary, left, right, scope, model);
}

// Arithmetic finds no math type for the string, a bitwise operator no conversion to the integer type it
// works in (at least 32 bits wide), a shift none to the uint its right operand becomes.
void check_string_number_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                 const ExprResult& right, CompilationModel& model) {
    const bool left_string = is_plain_type_named(left, "string"), right_string = is_plain_type_named(right, "string");
    const Reporter report{context, binary, model};
    // A string takes no compound assignment but "+=" and the repetition "*=" by a count (a value that
    // converts to uint, or a var).
    const bool repeated = binary.op == TokenKind::star_assign && is_repeat_count(right, model);
    if (left_string && is_assignment_operator(binary.op) && binary.op != TokenKind::assign &&
        binary.op != TokenKind::plus_assign && !repeated) {
        report.at(binary.left.get(), "Illegal operation on 'string'");
        return;
    }
    if (left_string == right_string) return;
    const std::string shown =
        left_string ? operand_display_name(left, binary.left.get()) : operand_display_name(right, binary.right.get());
    switch (binary.op) {
    case TokenKind::plus_assign:
    case TokenKind::minus_assign:
    case TokenKind::star_assign:
    case TokenKind::slash_assign:
    case TokenKind::percent_assign:
    case TokenKind::star_star_assign:
        if (right_string && is_numeric_operand_type(left))
            report("No conversion from '" + shown + "' to math type available.");
        return;
    case TokenKind::amp_assign:
    case TokenKind::pipe_assign:
    case TokenKind::caret_assign:
    case TokenKind::amp:
    case TokenKind::pipe:
    case TokenKind::caret: {
        // An enum value works in int.
        const ExprResult& number = left_string ? right : left;
        std::optional<std::string> target = bitwise_integer_name(number, false);
        if (!target && !number.type.is_handle && !number.type.is_array && is_enum_type(number.type, model))
            target = "int";
        if (target) report("No conversion from '" + shown + "' to '" + *target + "' available.");
        return;
    }
    case TokenKind::shift_left:
    case TokenKind::shift_right:
    case TokenKind::shift_right_unsigned:
    case TokenKind::shift_left_assign:
    case TokenKind::shift_right_assign:
    case TokenKind::shift_right_unsigned_assign:
        if (right_string && bitwise_integer_name(left, false))
            report("No conversion from '" + shown + "' to 'uint' available.");
        else if (left_string && is_numeric_operand_type(right))
            report("Illegal operation on 'string'");
        return;
    default:
        return;
    }
}

// A bool takes part in no arithmetic, bitwise operation or shift. Beside an object the object's
// operator methods decide, except in a compound assignment to the bool, which has none. A bitwise
// operator works in the integer type of the other operand with the left one's signedness (a bool's
// being signed), a shift in the left operand's type with a uint count.
void check_bool_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                        const ExprResult& right, CompilationModel& model) {
    const OperatorFacts* facts = operator_facts(binary.op);
    const bool compound = facts && facts->applies != TokenKind::end_of_file;
    const bool left_bool = is_plain_type_named(left, "bool"), right_bool = is_plain_type_named(right, "bool");
    const auto plain = [](const ExprResult& operand) {
        return is_numeric_operand_type(operand) || is_plain_type_named(operand, "bool");
    };
    if (!(compound && left_bool) && !((left_bool || right_bool) && plain(left) && plain(right))) return;
    const ExprResult& other = left_bool ? right : left;
    const Reporter report{context, binary, model};
    switch (operator_class(applied_operator(binary.op))) {
    case OperatorClass::additive:
    case OperatorClass::multiplicative:
    case OperatorClass::power:
        report("No conversion from 'bool' to math type available.");
        return;
    case OperatorClass::shift:
        report(left_bool ? "No conversion from 'bool' to 'int' available."
                         : "No conversion from 'const bool' to 'uint' available.");
        return;
    case OperatorClass::bit_and:
    case OperatorClass::bit_or:
    case OperatorClass::bit_xor:
        if (is_floating_type(other.type)) return;
        report("No conversion from 'bool' to '" + bitwise_integer_name(other, left_bool).value_or("int") +
               "' available.");
        return;
    default:
        return;
    }
}

void check_floating_integer_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                    const ExprResult& right, CompilationModel& model) {
    const OperatorClass kind = operator_class(applied_operator(binary.op));
    const bool shift = kind == OperatorClass::shift;
    if (!shift && kind != OperatorClass::bit_and && kind != OperatorClass::bit_or && kind != OperatorClass::bit_xor)
        return;
    const bool left_floating = is_floating_type(left.type), right_floating = !shift && is_floating_type(right.type);
    if (!left_floating && !right_floating) return;
    const ExprResult& operand = left_floating ? left : right;
    const bool constant =
        operand.type.is_const || node_cast<const NumberExpr>(left_floating ? binary.left.get() : binary.right.get());
    const Reporter report{context, binary, model};
    report("Illegal operation on '" + std::string(constant ? "const " : "") + operand.type.name + "'");
}

bool check_string_var_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                              const ExprResult& right, CompilationModel& model) {
    return check_string_var_operands(Reporter{context, binary, model}, binary, left, right);
}

bool check_var_integer_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                               const ExprResult& right, CompilationModel& model) {
    if (!is_integer_operator(applied_operator(binary.op))) return false;
    const bool left_var = is_var(left), right_var = is_var(right);
    if (!left_var && !right_var) return false;
    const Reporter report{context, binary, model};
    if (left_var && is_assignment_operator(binary.op))
        report.at(binary.left.get(), "Illegal operation on 'var'");
    else if (is_numeric_operand_type(left_var ? right : left))
        report_object_number_operand(report, binary.op, left_var ? right : left, "var", left_var);
    else
        report("No matching operator that takes the types '" +
               (left_var ? std::string("var") : operand_display_name(left, binary.left.get())) + "' and '" +
               (right_var ? std::string("var") : operand_display_name(right, binary.right.get())) + "' found");
    return true;
}

bool check_funcdef_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                           const ExprResult& right, const std::string& scope, CompilationModel& model) {
    const auto funcdef = [&](const Expr* node, const ExprResult& operand) {
        if (!operand.has_type || operand.type.is_array || is_handle_expression(node)) return false;
        const ClassInfo* record = lookup_scoped_name(model, operand.type.name, scope);
        return record && record->is_funcdef;
    };
    const bool left_funcdef = funcdef(binary.left.get(), left), right_funcdef = funcdef(binary.right.get(), right);
    const ExprResult& other = left_funcdef ? right : left;
    const bool plain_other =
        is_numeric_operand_type(other) || is_plain_type_named(other, "bool") || is_plain_type_named(other, "string");
    if ((!left_funcdef && !right_funcdef) || (!(left_funcdef && right_funcdef) && !plain_other) ||
        binary.op == TokenKind::assign || binary.op == TokenKind::kw_is || binary.op == TokenKind::and_and ||
        binary.op == TokenKind::or_or)
        return false;
    const Reporter report{context, binary, model};
    const auto shown = [&](bool on_left) {
        return on_left ? object_operand_text(left, binary.left.get(), scope, model)
                       : object_operand_text(right, binary.right.get(), scope, model);
    };
    // The operand that has no conversion: the left one unless it is a number.
    const bool left_shown = left_funcdef || !is_numeric_operand_type(left);
    const OperatorFacts* facts = operator_facts(binary.op);
    const bool compound = facts && facts->applies != TokenKind::end_of_file;
    switch (operator_class(applied_operator(binary.op))) {
    case OperatorClass::additive:
    case OperatorClass::multiplicative:
    case OperatorClass::power:
        if (compound && is_plain_type_named(left, "string"))
            report.at(binary.left.get(), "Illegal operation on 'string'");
        else
            report("No conversion from '" + shown(left_shown) + "' to math type available.");
        break;
    case OperatorClass::shift:
        report("No conversion from '" + shown(left_funcdef) + "' to '" + (left_funcdef ? "int" : "uint") +
               "' available.");
        break;
    case OperatorClass::bit_and:
    case OperatorClass::bit_or:
    case OperatorClass::bit_xor:
        // The integer type of a number beside it, with the left operand's signedness.
        report("No conversion from '" + shown(left_funcdef) + "' to '" +
               bitwise_integer_name(other, left_funcdef).value_or("int") + "' available.");
        break;
    case OperatorClass::logical_xor:
        report("No conversion from '" + shown(left_funcdef) + "' to 'bool' available.");
        break;
    default: {
        // A comparison converts both to the other operand's number or bool type, else to int.
        const bool number = !(left_funcdef && right_funcdef) && !is_plain_type_named(other, "string");
        report("No conversion from '" + shown(left_shown) + "' to '" + (number ? other.type.name : "int") +
               "' available.");
    }
    }
    return true;
}

namespace {

// A number, bool, enum or string, which no handle refers to.
bool is_value_operand(const ExprResult& operand, const std::string& scope, const CompilationModel& model) {
    if (operand.type.is_handle || operand.type.is_array) return false;
    if (is_primitive_type_name(operand.type.name) || operand.type.name == "string") return true;
    const ClassInfo* record = lookup_scoped_name(model, operand.type.name, scope);
    return record && record->is_enum;
}

} // namespace

void resolve_binary_operator(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                             const ExprResult& right, const std::string& scope, CompilationModel& model) {
    const bool arithmetic = is_arithmetic(binary.op);
    const Reporter report{context, binary, model};
    const bool compares = operator_class(binary.op) == OperatorClass::relational ||
                          (operator_class(binary.op) == OperatorClass::equality && binary.op != TokenKind::kw_is);
    if ((arithmetic || compares) && (is_plain_type_named(left, "void") || is_plain_type_named(right, "void"))) {
        check_void_operand(report, arithmetic, binary, left, right);
        return;
    }
    // Nothing that a call returns without a value is compared by identity.
    if (binary.op == TokenKind::kw_is && (is_plain_type_named(left, "void") != is_plain_type_named(right, "void"))) {
        SemanticType other = (is_plain_type_named(left, "void") ? right : left).type;
        other.is_handle = true;
        other.reference = reference_none;
        report("No conversion from 'void' to '" + script_type_name(other) + "' available.");
        report("Both operands must be handles when comparing identity");
        return;
    }
    // Identity is compared between handles, which no value is (a function named is its handle).
    const auto value = [&](const ExprResult& operand) {
        return operand.has_type && operand.kind != symbol_function && operand.kind != symbol_method &&
               is_value_operand(operand, scope, model);
    };
    if (binary.op == TokenKind::kw_is && (value(left) || value(right))) {
        report("Both operands must be handles when comparing identity");
        return;
    }
    if (is_integer_operator(binary.op) && (is_plain_type_named(left, "void") || is_plain_type_named(right, "void"))) {
        check_void_integer_operand(report, binary.op, left, right);
        return;
    }
    if (check_string_var_operands(report, binary, left, right) ||
        check_var_integer_operand(context, binary, left, right, model))
        return;
    if (!arithmetic && operator_class(binary.op) != OperatorClass::relational) {
        if (operator_class(binary.op) == OperatorClass::equality) {
            check_string_comparison(report, binary, left, right);
            if (binary.op != TokenKind::kw_is) check_bool_number_comparison(report, left, right);
        }
        check_string_number_operand(context, binary, left, right, model);
        // A string meets an object in a bitwise operator or shift only through the object's method.
        const OperatorClass kind = operator_class(binary.op);
        if (kind >= OperatorClass::bit_or && kind <= OperatorClass::shift &&
            !(is_basic_operand_type(left) && is_basic_operand_type(right)))
            check_string_arithmetic(report, binary, left, right, scope, model);
        check_floating_integer_operand(context, binary, left, right, model);
        check_bool_operand(context, binary, left, right, model);
        return;
    }
    if (arithmetic && !is_plain_type_named(left, "string") && !is_plain_type_named(right, "string") &&
        (is_plain_type_named(left, "bool") || is_plain_type_named(right, "bool"))) {
        report("No conversion from 'bool' to math type available.");
        return;
    }
    if (!arithmetic) {
        check_string_comparison(report, binary, left, right);
        check_bool_number_comparison(report, left, right);
    }
    const std::optional<std::string> left_class = operator_less_class_description(model, scope, left);
    const std::optional<std::string> right_class = operator_less_class_description(model, scope, right);
    if (left_class && right_class) {
        // A default-constructed object is shown as the handle its construction gives.
        const auto shown = [&](const std::string& text, const Expr* node) {
            return is_default_construction(node) && !text.ends_with("@&") ? text.substr(0, text.size() - 1) + "@&"
                                                                          : text;
        };
        report("No matching operator that takes the types '" + shown(*left_class, binary.left.get()) + "' and '" +
               shown(*right_class, binary.right.get()) + "' found");
        return;
    }
    if (arithmetic && binary.op != TokenKind::plus) check_string_arithmetic(report, binary, left, right, scope, model);
}

bool check_null_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                        const ExprResult& right, const std::string& scope, CompilationModel& model) {
    if (binary.op == TokenKind::assign || binary.op == TokenKind::kw_is) return false;
    const auto value = [&](const ExprResult& operand) { return is_value_operand(operand, scope, model); };
    const bool left_null = left.type.name == "null", right_null = right.type.name == "null";
    if ((left_null && value(right)) || (right_null && value(left))) {
        Reporter{context, binary, model}("Both operands must be handles when comparing identity");
        return true;
    }
    // Beside an object, a handle or an array, null takes no operator but a comparison of identity.
    const auto object = [&](const ExprResult& operand) {
        return !value(operand) && operand.type.name != "null" && operand.type.name != "void";
    };
    // A compound assignment takes null as the operator it applies does, but for a script class's
    // own assignment method.
    const OperatorClass kind = operator_class(applied_operator(binary.op));
    if (is_assignment_operator(binary.op) && is_script_class(lookup_scoped_name(model, left.type.name, scope)))
        return false;
    if (kind < OperatorClass::relational || kind > OperatorClass::power ||
        !((left_null && object(right)) || (right_null && object(left))))
        return false;
    Reporter{context, binary, model}("Illegal operation on this datatype");
    return true;
}

void check_object_operands(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                           const ExprResult& right, const std::string& scope, CompilationModel& model) {
    const Reporter report{context, binary, model};
    if (compares_identity_with_value(binary, left, right)) {
        report("Both operands must be handles when comparing identity");
        return;
    }
    if (binary.op != TokenKind::kw_is && !is_handle_expression(binary.left.get()) &&
        !is_handle_expression(binary.right.get()) && (is_container(left) || is_container(right))) {
        check_container_operands(report, binary, left, right, scope, model);
        return;
    }
    // The object converts to a number, which a bool does not become; shifting the object is no operation.
    if (lacks_converted_operator_method(binary, left, right, scope, model)) {
        if (operator_class(binary.op) == OperatorClass::shift && !is_plain_type_named(left, "bool"))
            report("Illegal operation on '" + object_operand_text(left, binary.left.get(), scope, model) + "'");
        else
            report("No conversion from 'bool' to 'int' available.");
        return;
    }
    if (lacks_number_operator_method(binary, left, right, scope, model)) {
        check_object_number_operand(report, binary, left, right, scope, model);
        return;
    }
    const bool comparison = lacks_comparison_method(binary, left, right, scope, model);
    if (!comparison && !lacks_arithmetic_method(binary, left, right, scope, model)) return;
    const auto shown = [&](const ExprResult& operand) {
        return object_operand_text(operand, &operand == &left ? binary.left.get() : binary.right.get(), scope, model);
    };
    // An object that converts to a number compares as that number, which a bool does not become.
    const auto no_conversion = [&](const ExprResult& object, const ExprResult& value) {
        const std::optional<std::string> number =
            value.type.name == "bool" ? comparison_number_type(object, scope, model) : std::nullopt;
        if (number) return "No conversion from 'bool' to '" + *number + "' available.";
        return "No conversion from '" + shown(object) + "' to '" + compared_number_name(value, model) + "' available.";
    };
    if (comparison && !compared_number_name(left, model).empty())
        report(no_conversion(right, left));
    else if (comparison && !compared_number_name(right, model).empty())
        report(no_conversion(left, right));
    else
        report("No matching operator that takes the types '" + shown(left) + "' and '" + shown(right) + "' found");
}

} // namespace ZOQ::Compiler
