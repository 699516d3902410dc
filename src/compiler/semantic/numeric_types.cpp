/*
 * Folds constant expressions and works out the types of arithmetic operands and results.
 * evaluate_constant picks a helper by node kind, and the helpers call it again for their operands
 * one level deeper; a result that is not valid means "no constant". The helpers read
 * model.expression_results, so names fold only once the checker has recorded them, and integer
 * operators prefer the type recorded there. An integer constant keeps raw bits beside a width and
 * a sign flag, and bits above the width may be stale, so values are read through extended_bits or
 * bits_as. The remaining functions classify types by name, read literal text and describe
 * operands.
 */
#include "semantic/numeric_types.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "frontend/ast.h"
#include "frontend/operator_table.h"
#include "registry/api_rows.h"
#include "semantic/analysis_state.h"
#include "semantic/compilation_model.h"
#include "semantic/declaration_branches.h"
#include "semantic/real_literal.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

using K = TokenKind;

struct IntegerRange {
    int32_t width;
    bool is_unsigned;
};

// Widths are in bits. Names missing here, such as "char", "size_t" or an enum, have no known
// range, so constants cannot be converted to them.
const std::unordered_map<std::string, IntegerRange>& integer_ranges() {
    static const std::unordered_map<std::string, IntegerRange> table = {
        {"int8", {8, false}},   {"int16", {16, false}}, {"int", {32, false}},   {"int32", {32, false}},
        {"int64", {64, false}}, {"uint8", {8, true}},   {"uint16", {16, true}}, {"uint", {32, true}},
        {"uint32", {32, true}}, {"uint64", {64, true}},
    };
    return table;
}

// "A::B::f" gives "A::B"; a name without "::" gives the empty string, the global namespace.
std::string namespace_of(const std::string& name) {
    const size_t cut = name.rfind("::");
    return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

bool is_plain(const SemanticType& type) { return !type.is_handle && !type.is_array; }

// With a current model its classes decide alone, first by the name as given and then by last
// component, so an enum can match without its namespace. The API enum rows are consulted only when
// there is no model.
bool is_enum_name(const std::string& name) {
    if (const CompilationModel* model = current_model()) {
        for (size_t position : classes_named(*model, name))
            if (model->classes[position].is_enum) return true;
        for (size_t position : classes_with_last_component(*model, name))
            if (model->classes[position].is_enum) return true;
        return false;
    }
    for (const ApiEnum& row : *api_enums())
        if (row.name == name) return true;
    return false;
}

// Number nodes can carry these words as their text, so code that reads a number's text has to rule
// them out before parsing digits.
bool is_boolean_or_null_text(const std::string& text) { return text == "true" || text == "false" || text == "nullptr"; }

// Bits of a `width`-bit constant extended to 64.
int64_t extended_bits(const ConstantResult& constant) {
    // Full-width constants return early because shifting by 64 is undefined. For narrower ones the
    // sign flag picks the fill: the 8-bit pattern 0xFF gives 255 when unsigned and -1 when signed.
    // The width must be at least 1 for the shift by width - 1.
    if (constant.width >= 64) return constant.bits;
    const uint64_t mask = (uint64_t{1} << constant.width) - 1;
    const uint64_t low = static_cast<uint64_t>(constant.bits) & mask;
    if (constant.is_unsigned || !(low >> (constant.width - 1))) return static_cast<int64_t>(low);
    return static_cast<int64_t>(low | ~mask);
}

// A 32-bit real is held in a double but rounded through float first, so later folding starts from
// the precision a float really has.
ConstantResult float_constant(double value, int32_t width) {
    ConstantResult result;
    result.is_float = true;
    result.width = width;
    result.value = width == 32 ? static_cast<double>(static_cast<float>(value)) : value;
    result.valid = true;
    return result;
}

// The real reading is tried first, and only text it rejects is read as an integer. Character
// literals yield no constant, and neither does an integer that is malformed or too large for 64
// bits.
ConstantResult number_constant(const NumberExpr& number) {
    const std::string& text = number.text;
    if (text.empty() || is_boolean_or_null_text(text) || number.is_character) return {};
    double real = 0;
    bool float_suffix = false;
    if (parse_real_literal(text, real, float_suffix)) return float_constant(real, float_suffix ? 32 : 64);
    const IntegerLiteral literal = read_integer_literal(text);
    if (literal.status != LiteralStatus::value) return {};
    ConstantResult result;
    result.bits = static_cast<int64_t>(literal.bits);
    result.is_unsigned = literal.is_unsigned;
    result.width = literal.width;
    result.valid = true;
    return result;
}

// base ** exponent as zoq_power computes it in T; none when it overflows.
template <class T>
std::optional<T> checked_power(T base, T exponent) {
    // A negative exponent gives 0 for any base other than 0, so 1 ** -1 is 0 as well. With base 0
    // there is no result.
    if constexpr (std::is_signed_v<T>) {
        if (exponent < 0) return base == 0 ? std::nullopt : std::optional<T>(0);
    }
    if (base == 0 && exponent == 0) return std::nullopt;
    T result = 1;
    // Squaring loop: for 3 ** 5 the result becomes 3, the base 9 and then 81, and the last round
    // gives 3 * 81 = 243. The base is squared only while more exponent bits follow; otherwise
    // 65536 ** 1 in 32 bits would be reported as overflow because of a square nobody uses.
    for (T e = exponent; e > 0; e /= 2) {
        if (e % 2 && __builtin_mul_overflow(result, base, &result)) return std::nullopt;
        if (e > 1 && __builtin_mul_overflow(base, base, &base)) return std::nullopt;
    }
    // The least value counts as overflow although it fits the type: (-2) ** 31 in 32 bits reaches
    // -2147483648 without a failed multiplication and still yields none.
    if constexpr (std::is_signed_v<T>) {
        if (result == std::numeric_limits<T>::min()) return std::nullopt;
    }
    return result;
}

// The power's bits, sign-extended from T.
template <class T>
std::optional<uint64_t> power_bits(uint64_t base, uint64_t exponent) {
    const std::optional<T> result = checked_power(static_cast<T>(base), static_cast<T>(exponent));
    if (!result) return std::nullopt;
    return static_cast<uint64_t>(static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(*result));
}

// In the type of the result: 32 or 64 bits, signed or unsigned.
std::optional<uint64_t> integer_power(uint64_t base, uint64_t exponent, const ConstantResult& result) {
    // Results of 8 or 16 bits are computed in 32-bit arithmetic too, so overflow is judged at 32
    // bits for them.
    if (result.width > 32)
        return result.is_unsigned ? power_bits<uint64_t>(base, exponent) : power_bits<int64_t>(base, exponent);
    return result.is_unsigned ? power_bits<uint32_t>(base, exponent) : power_bits<int32_t>(base, exponent);
}

// The result stays not valid, so callers that test only that see no constant. An enclosing binary
// operator or conversion returns a fresh result and drops the overflow flag, while a unary
// operator hands its operand back with the flag intact.
ConstantResult overflowed() {
    ConstantResult result;
    result.overflow = true;
    return result;
}

bool is_shift(K op) { return operator_class(op) == OperatorClass::shift; }

// Comparisons and logical operators are not folded. The switch in binary_constant relies on this
// list: whatever reaches its default case must be a shift.
bool folds(K op) {
    return op == K::plus || op == K::minus || op == K::star || op == K::slash || op == K::star_star ||
           op == K::percent || op == K::amp || op == K::pipe || op == K::caret || is_shift(op);
}

// The integer type the checker recorded for the expression, else `fallback`'s.
ConstantResult integer_result(const Expr& expression, const CompilationModel& model, const ConstantResult& fallback) {
    ConstantResult result;
    result.width = fallback.width;
    result.is_unsigned = fallback.is_unsigned;
    result.valid = true;
    const ExprResult* recorded = model.expression_results.find(&expression);
    // integer_type_range leaves its outputs alone for a name it does not know, so the fallback's
    // width and sign survive when the recorded type is, say, an enum. The bits are left for the
    // caller to fill in.
    if (recorded && recorded->has_type && is_plain(recorded->type))
        integer_type_range(recorded->type.name, result.width, result.is_unsigned);
    return result;
}

// The constant's bits as a value of the integer type of `type`, extended to 64.
int64_t bits_as(const ConstantResult& constant, const ConstantResult& type) {
    // Extends by the source type first, then cuts and extends by the target type. An unsigned
    // 8-bit 200 becomes -56 as int8, and an int8 of -1 becomes 255 as uint8.
    ConstantResult converted = type;
    converted.bits = extended_bits(constant);
    return extended_bits(converted);
}

ConstantResult float_binary(K op, const ConstantResult& left, const ConstantResult& right) {
    if (op != K::plus && op != K::minus && op != K::star && op != K::slash && op != K::percent && op != K::star_star)
        return {};
    // Only real operands decide the precision: a float combined with a 64-bit integer still gives
    // a float.
    const bool wide = (left.is_float && left.width == 64) || (right.is_float && right.width == 64);
    const double a = constant_as_double(left);
    const double b = constant_as_double(right);
    // Infinity is tested after rounding to the result's width, so 10.0f ** 39 overflows as a float
    // though a double could hold it.
    if (op == K::star_star) {
        const ConstantResult power = float_constant(std::pow(a, b), wide ? 64 : 32);
        return power.value == std::numeric_limits<double>::infinity() ? overflowed() : power;
    }
    // The interpreter refuses a division (or remainder) by 0.0 but folds one by -0.0 to 0.
    if ((op == K::slash || op == K::percent) && b == 0)
        return std::signbit(b) ? float_constant(0, wide ? 64 : 32) : ConstantResult{};
    const double value = op == K::plus    ? a + b
                         : op == K::minus ? a - b
                         : op == K::star  ? a * b
                         : op == K::slash ? a / b
                                          : std::fmod(a, b);
    return float_constant(value, wide ? 64 : 32);
}

// "<<", ">>" (zero fill) and ">>>" (sign fill) in the left operand's type, the count taken modulo its width.
uint64_t shifted(K op, uint64_t value, uint64_t count, const ConstantResult& type) {
    // The count arrives extended to 64 bits: for a 32-bit type 33 shifts by 1, and -1, read as
    // unsigned, shifts by 31.
    const uint64_t by = count % static_cast<uint64_t>(type.width);
    if (op == K::shift_left) return value << by;
    // The operator, not the type's own sign, decides how the operand is extended before a right
    // shift. For a 32-bit -8, ">>" by 1 starts from 4294967288 and gives 2147483644, while ">>>"
    // by 1 gives -4.
    ConstantResult as_unsigned = type;
    as_unsigned.is_unsigned = op == K::shift_right;
    as_unsigned.bits = static_cast<int64_t>(value);
    const int64_t operand = extended_bits(as_unsigned);
    return op == K::shift_right ? static_cast<uint64_t>(operand) >> by : static_cast<uint64_t>(operand >> by);
}

// "/" and "%"; none where the division raises (by zero, or the least value by -1).
std::optional<uint64_t> divided(K op, uint64_t a, uint64_t b, const ConstantResult& type) {
    if (b == 0) return std::nullopt;
    if (type.is_unsigned) return op == K::slash ? a / b : a % b;
    const auto left = static_cast<int64_t>(a);
    const auto right = static_cast<int64_t>(b);
    // INT64_MIN / -1 is undefined in the compiler's own arithmetic and must not be executed.
    // Narrower types would divide without trouble, as the operands are already 64 bits wide, but
    // -2147483648 / -1 would give 2147483648, which no int holds; hence the test by width.
    if (right == -1 && left == (type.width >= 64 ? INT64_MIN : -(int64_t{1} << (type.width - 1)))) return std::nullopt;
    return static_cast<uint64_t>(op == K::slash ? left / right : left % right);
}

ConstantResult binary_constant(const BinaryExpr& binary, const CompilationModel& model, int32_t depth) {
    if (!folds(binary.op)) return {};
    const ConstantResult left = evaluate_constant(binary.left.get(), model, depth + 1);
    ConstantResult right = evaluate_constant(binary.right.get(), model, depth + 1);
    if (!left.valid || !right.valid) return {};
    // A real shift count is converted to uint.
    if (is_shift(binary.op) && !left.is_float && right.is_float) right = converted_to(right, "uint");
    // A shift with a real left operand also goes this way and comes back as no constant, since
    // float_binary does not accept shifts.
    if (left.is_float || right.is_float) return float_binary(binary.op, left, right);
    // Used only if the checker recorded no integer type: the larger width, and unsigned if either
    // side is. A shift falls back to its left operand's type instead, because the count has no say
    // in the result.
    ConstantResult wider;
    wider.is_unsigned = left.is_unsigned || right.is_unsigned;
    wider.width = std::max(left.width, right.width);
    ConstantResult result = integer_result(binary, model, is_shift(binary.op) ? left : wider);
    const uint64_t a = static_cast<uint64_t>(bits_as(left, result));
    // Converting a count or exponent to the result's type could change it: an exponent of 256
    // would become 0 in an 8-bit type.
    const bool own_type = is_shift(binary.op) || binary.op == K::star_star; // a count or an exponent
    const uint64_t b = static_cast<uint64_t>(own_type ? extended_bits(right) : bits_as(right, result));
    std::optional<uint64_t> bits;
    switch (binary.op) {
    case K::plus:
        // Working in uint64_t makes wraparound defined, and bits above the result's width are
        // dropped when the value is read. For int, 2147483647 + 1 leaves the bits 0x80000000,
        // which read back as -2147483648.
        bits = a + b;
        break;
    case K::minus:
        bits = a - b;
        break;
    case K::star:
        bits = a * b;
        break;
    case K::amp:
        bits = a & b;
        break;
    case K::pipe:
        bits = a | b;
        break;
    case K::caret:
        bits = a ^ b;
        break;
    case K::star_star:
        bits = integer_power(a, b, result);
        if (!bits) return overflowed();
        break;
    case K::slash:
    case K::percent:
        bits = divided(binary.op, a, b, result);
        break;
    default:
        bits = shifted(binary.op, a, b, result);
    }
    // A refused division ends as a plain missing constant, without the overflow flag that a failed
    // power sets.
    if (!bits) return {};
    result.bits = static_cast<int64_t>(*bits);
    return result;
}

// A real converted to the integer type of `type` as zoq_real_to_integer does it: out-of-range values and NaN
// give the least value of the 32-bit or 64-bit conversion.
int64_t real_to_integer_bits(double value, const ConstantResult& type) {
    // Each range test precedes its cast because casting an out-of-range real is undefined; NaN
    // fails the comparisons and so takes the least value. A uint goes through the 64-bit
    // conversion, which keeps 3000000000.0 intact. In the upper half of uint64, 2^63 is subtracted
    // before the cast and put back by flipping the top bit.
    ConstantResult wide;
    wide.width = 64;
    if (type.width < 32 || (type.width == 32 && !type.is_unsigned))
        wide.bits = value >= -2147483648.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : INT32_MIN;
    else if (type.is_unsigned && type.width == 64 && value >= 9223372036854775808.0 && value < 18446744073709551616.0)
        wide.bits = static_cast<int64_t>(value - 9223372036854775808.0) ^ INT64_MIN;
    else
        wide.bits =
            value >= -9223372036854775808.0 && value < 9223372036854775808.0 ? static_cast<int64_t>(value) : INT64_MIN;
    // Narrow types are cut down only now: 300.0 as uint8 passes through 300 and ends as 44.
    return bits_as(wide, type);
}

bool is_real_name(const std::string& name) { return name == "float" || name == "double"; }

// A const variable, named by an identifier or a scope access, with an initializer: its value in its declared type.
// An enum value, as the int it is.
ConstantResult enum_constant(const ExprResult& value, const CompilationModel& model) {
    // The type name recorded for the value is looked up from the global scope, and the entry is
    // then matched by its qualified name against the recorded symbol.
    const ClassInfo* record = lookup_scoped_name(model, value.type.name, "");
    if (!record || !record->is_enum) return {};
    for (const EnumValueInfo& entry : record->enum_values) {
        if (entry.qualified_name != value.symbol) continue;
        ConstantResult result;
        result.width = 32;
        result.bits = entry.value;
        result.valid = true;
        return result;
    }
    return {};
}

// Works from what the checker recorded for this very node: an enum value is settled first,
// otherwise the node must lead to a variable declaration with an initializer. A name with no
// record gives no constant.
ConstantResult named_constant(const Expr& name, const CompilationModel& model, int32_t depth) {
    const ExprResult* recorded = model.expression_results.find(&name);
    if (recorded && recorded->kind == symbol_enum_value) return enum_constant(*recorded, model);
    const auto* declaration = recorded ? node_cast<const VarDeclStmt>(recorded->declaration) : nullptr;
    if (!declaration || !declaration->initializer) return {};
    const SemanticType type = resolve_type_text(written_type(declaration->type_text, declaration->type_script));
    // A variable that is not const may change after its initialization, so its initializer says
    // nothing reliable about its value here.
    if (!type.is_const) return {};
    const ConstantResult value = evaluate_constant(declaration->initializer.get(), model, depth + 1);
    // The initializer is seen through the declared type, so a const uint8 initialized with 300
    // folds to 44. If converted_to does not handle the declared type, the initializer's value is
    // kept in its own type.
    const ConstantResult declared = converted_to(value, type.name);
    return declared.valid ? declared : value;
}

// A numeric type's conversion of a constant: "int64(x)", "double(x)".
ConstantResult conversion_constant(const CallExpr& call, const CompilationModel& model, int32_t depth) {
    // The callee must be a bare name from the integer table or a real type's name, with exactly
    // one argument. "int8(200)" folds to -56; a call to anything else is not a constant.
    const auto* callee = node_cast<const IdentifierExpr>(call.callee.get());
    if (!callee || call.arguments.size() != 1 || !(integer_ranges().count(callee->name) || is_real_name(callee->name)))
        return {};
    return converted_to(evaluate_constant(call.arguments[0].get(), model, depth + 1), callee->name);
}

ConstantResult unary_constant(const UnaryExpr& unary, const CompilationModel& model, int32_t depth) {
    if (unary.op != K::plus && unary.op != K::minus && unary.op != K::tilde) return {};
    ConstantResult operand = evaluate_constant(unary.operand.get(), model, depth + 1);
    // An operand that is not valid is returned as it is, which lets the overflow flag through.
    if (!operand.valid || unary.op == K::plus) return operand;
    if (unary.op == K::tilde) {
        if (operand.is_float) return {};
        ConstantResult result = integer_result(unary, model, operand);
        result.bits = ~bits_as(operand, result);
        return result;
    }
    if (operand.is_float) {
        operand.value = -operand.value;
    } else {
        // Subtracting in uint64_t keeps the negation of the least value defined. The result turns
        // signed at the same width: 0x80000000, an unsigned 32-bit literal, becomes -2147483648,
        // and an unsigned 5 becomes -5.
        operand.bits = static_cast<int64_t>(0 - static_cast<uint64_t>(operand.bits));
        operand.is_unsigned = false;
    }
    return operand;
}

} // namespace

// A constant converted to the named integer or real type; none for any other name.
ConstantResult converted_to(const ConstantResult& value, const std::string& type_name) {
    if (!value.valid) return {};
    if (is_real_name(type_name)) return float_constant(constant_as_double(value), type_name == "float" ? 32 : 64);
    ConstantResult result;
    if (!integer_type_range(type_name, result.width, result.is_unsigned)) return {};
    result.valid = true;
    // Reals and integers differ when out of range: 3000000000.0 to int gives the least value,
    // -2147483648, while the integer 3000000000 wraps to -1294967296.
    result.bits = value.is_float ? real_to_integer_bits(value.value, result) : bits_as(value, result);
    return result;
}

// On failure both outputs keep what the caller put there; integer_result depends on that for its
// fallback.
bool integer_type_range(const std::string& name, int32_t& width, bool& is_unsigned) {
    const auto found = integer_ranges().find(name);
    if (found == integer_ranges().end()) return false;
    width = found->second.width;
    is_unsigned = found->second.is_unsigned;
    return true;
}

// Reports bytes where integer_type_range reports bits, and signed where it reports unsigned, so
// the two must not be mixed up.
bool integer_type_info(const SemanticType& type, int32_t& width_bytes, bool& is_signed) {
    int32_t width = 0;
    bool is_unsigned = false;
    if (!is_plain(type) || !integer_type_range(type.name, width, is_unsigned)) return false;
    width_bytes = width / 8;
    is_signed = !is_unsigned;
    return true;
}

// Accepts more than integer_type_info does: enums, "char", "short", "long", "size_t" and "uintptr"
// pass here without a known width. A true result therefore does not promise that a width can be
// had.
bool is_integer_type(const SemanticType& type) {
    static const std::unordered_set<std::string> names = {"int8",   "uint8",   "int16",  "uint16", "int",
                                                          "uint",   "int32",   "uint32", "int64",  "uint64",
                                                          "size_t", "uintptr", "char",   "short",  "long"};
    if (!is_plain(type) || type.name.empty()) return false;
    return names.count(type.name) || is_enum_name(type.name);
}

bool is_floating_type(const SemanticType& type) {
    return is_plain(type) && (type.name == "float" || type.name == "double");
}

bool is_numeric_type(const SemanticType& type) { return is_integer_type(type) || is_floating_type(type); }

// Handles and arrays do not match whatever their name; const and reference marks are ignored.
bool type_is_named(const SemanticType& type, const std::string& name) { return is_plain(type) && type.name == name; }

IntegerLiteral read_integer_literal(const std::string& text) {
    IntegerLiteral literal;
    uint64_t base = 10;
    size_t at = 0;
    // A prefix needs at least one character after it, so "0x" alone is read as decimal and fails
    // at the "x". Setting bit 0x20 lowers the letter's case.
    if (text.size() >= 3 && text[0] == '0') {
        const char prefix = static_cast<char>(text[1] | 0x20);
        if (prefix == 'b' || prefix == 'o' || prefix == 'x' || prefix == 'd') {
            base = prefix == 'b' ? 2 : prefix == 'o' ? 8 : prefix == 'x' ? 16 : 10;
            at = 2;
        }
    }
    literal.decimal = base == 10;
    bool any_digit = false;
    for (; at < text.size(); ++at) {
        const char c = static_cast<char>(text[at] >= 'A' && text[at] <= 'Z' ? text[at] | 0x20 : text[at]);
        // Separators may stand anywhere among the digits, so "1'000" and "1_000" are both 1000.
        if (c == '\'' || c == '_') continue;
        const uint64_t digit = c >= '0' && c <= '9'   ? uint64_t(c - '0')
                               : c >= 'a' && c <= 'f' ? uint64_t(c - 'a' + 10)
                                                      : 99;
        // The digits read so far stay in bits on this exit, so callers must check the status
        // before using the value.
        if (digit >= base) return literal;
        // Tests before multiplying, since a wrapped product could not be recognized afterwards. In
        // decimal, 1844674407370955161 may still take a final 5, which gives the largest 64-bit
        // value, but not a 6.
        if (literal.bits > (UINT64_MAX - digit) / base) {
            literal.status = LiteralStatus::out_of_range;
            literal.bits = 0;
            return literal;
        }
        literal.bits = literal.bits * base + digit;
        any_digit = true;
    }
    // Catches text made up of separators only, such as "0x_".
    if (!any_digit) return literal;
    literal.status = LiteralStatus::value;
    // Decimal literals take the first of int, int64 and uint64 that holds them: 2147483648 is
    // already 64 bits wide. Binary, octal and hexadecimal ones are unsigned throughout, so 0xFF is
    // a 32-bit unsigned value.
    if (literal.decimal) {
        literal.is_unsigned = static_cast<int64_t>(literal.bits) < 0;
        literal.width = !literal.is_unsigned && literal.bits <= 2147483647u ? 32 : 64;
    } else {
        literal.is_unsigned = true;
        literal.width = literal.bits < (uint64_t{1} << 32) ? 32 : 64;
    }
    return literal;
}

IntegerLiteral read_suffixed_integer_literal(const std::string& text) {
    // In hexadecimal, D and F are digits and must not be stripped as suffixes: 0xFF has to stay
    // 255.
    const bool hexadecimal = text.size() >= 3 && text[0] == '0' && (text[1] | 0x20) == 'x';
    const size_t last = text.find_last_not_of(hexadecimal ? "LUlu" : "DFLUdflu");
    if (last == std::string::npos || last + 1 == text.size()) return read_integer_literal(text);
    IntegerLiteral literal = read_integer_literal(text.substr(0, last + 1));
    // The search starts at the last character before the suffix. A "U" cuts the value to 32 bits,
    // so 4294967297u reads as 1; the other suffix letters leave the literal's own type in place.
    if (literal.status != LiteralStatus::value || text.find_first_of("Uu", last) == std::string::npos) return literal;
    literal.bits &= 0xffffffffu;
    literal.is_unsigned = true;
    literal.width = 32;
    return literal;
}

std::string integer_literal_type(const IntegerLiteral& literal) {
    return std::string(literal.is_unsigned ? "uint" : "int") + (literal.width == 64 ? "64" : "");
}

// The depth limit bounds nested operators and also ends the walk when a const's initializer leads
// back to itself. Each helper has to pass depth + 1 for this to hold. A member access counts only
// when written with a scope, as an enum value or namespaced const is.
ConstantResult evaluate_constant(const Expr* expression, const CompilationModel& model, int32_t depth) {
    if (!expression || depth >= 17) return {};
    if (const auto* number = node_cast<const NumberExpr>(expression)) return number_constant(*number);
    if (const auto* unary = node_cast<const UnaryExpr>(expression)) return unary_constant(*unary, model, depth);
    if (const auto* binary = node_cast<const BinaryExpr>(expression)) return binary_constant(*binary, model, depth);
    if (node_cast<const IdentifierExpr>(expression)) return named_constant(*expression, model, depth);
    if (const auto* member = node_cast<const MemberAccessExpr>(expression); member && member->is_scope_access)
        return named_constant(*expression, model, depth);
    if (const auto* call = node_cast<const CallExpr>(expression)) return conversion_constant(*call, model, depth);
    return {};
}

// Checks neither validity nor kind: for a real constant the bits field does not hold its value, so
// callers must test valid and is_float beforehand.
int64_t constant_integer_bits(const ConstantResult& constant, int32_t width, bool is_unsigned) {
    ConstantResult type;
    type.width = width;
    type.is_unsigned = is_unsigned;
    return bits_as(constant, type);
}

double constant_as_double(const ConstantResult& constant) {
    if (constant.is_float) return constant.value;
    const int64_t bits = extended_bits(constant);
    // A uint64 with its top bit set has to pass through uint64_t, or it would turn into a negative
    // double. Values beyond 2^53 may be rounded.
    return constant.is_unsigned ? static_cast<double>(static_cast<uint64_t>(bits)) : static_cast<double>(bits);
}

std::optional<int32_t> constant_top_bit(const CompilationModel& model, const Expr* expression) {
    const ConstantResult constant = evaluate_constant(expression, model, 0);
    if (!constant.valid || constant.is_float || constant.width <= 0) return std::nullopt;
    // The top bit is taken at the constant's own width, whatever its sign flag: 1 for an int of -1
    // and equally for an unsigned 0x80000000.
    return static_cast<int32_t>((static_cast<uint64_t>(extended_bits(constant)) >> (constant.width - 1)) & 1);
}

bool is_zero_literal(const Expr* expression) {
    const auto* number = node_cast<const NumberExpr>(expression);
    if (!number || is_boolean_or_null_text(number->text)) return false;
    std::string text = number->text;
    // Hexadecimal must be split off before trailing "f" characters are stripped, or 0x0F would
    // lose its last digit and pass for zero.
    const bool hexadecimal = text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hexadecimal) {
        const IntegerLiteral literal = read_integer_literal(text);
        return literal.status == LiteralStatus::value && literal.bits == 0;
    }
    while (!text.empty() && (text.back() == 'f' || text.back() == 'F')) text.pop_back();
    if (text.empty()) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "0.0f" counts once its suffix is gone, while "0b0" stops
    // at the "b" and is not recognized here.
    return end == text.c_str() + text.size() && std::isfinite(value) && value == 0;
}

// None means the divisor is not known, which differs from a known nonzero one. A zero that the
// literal test misses, such as 0b0 or a const variable, is found by folding. A real -0.0 is not a
// zero divisor, in line with float_binary.
std::optional<bool> is_zero_divisor(const Expr* divisor, const CompilationModel& model) {
    if (is_zero_literal(divisor)) return true;
    const ConstantResult value = evaluate_constant(divisor, model);
    if (!value.valid) return std::nullopt;
    if (value.is_float) return value.value == 0 && !std::signbit(value.value);
    return extended_bits(value) == 0;
}

// Needs no model: it sees only literals, signs, one-argument primitive conversions and "+", "-",
// "*", not named constants. The result is a bare 64-bit pattern without a type, so -1 comes back
// as 2^64 - 1 and the caller decides how to read it.
std::optional<uint64_t> evaluate_integer_literal(const Expr* expression) {
    if (const auto* number = node_cast<const NumberExpr>(expression)) {
        if (is_boolean_or_null_text(number->text)) return std::nullopt;
        const IntegerLiteral literal = read_integer_literal(number->text);
        if (literal.status != LiteralStatus::value) return std::nullopt;
        return literal.bits;
    }
    if (const auto* unary = node_cast<const UnaryExpr>(expression)) {
        if (unary->op != K::plus && unary->op != K::minus) return std::nullopt;
        const std::optional<uint64_t> operand = evaluate_integer_literal(unary->operand.get());
        if (!operand || unary->op == K::plus) return operand;
        return uint64_t(0) - *operand;
    }
    if (const auto* call = node_cast<const CallExpr>(expression)) {
        const auto* callee = node_cast<const IdentifierExpr>(call->callee.get());
        if (!callee || call->arguments.size() != 1 || !is_primitive_type_name(std::string(callee->name)))
            return std::nullopt;
        const std::optional<uint64_t> value = evaluate_integer_literal(call->arguments[0].get());
        if (!value) return value;
        // Only the unsigned types below 64 bits mask the value, so "uint8(300)" gives 44; other
        // primitive names pass the pattern through.
        if (callee->name == "uint8") return *value & 0xffu;
        if (callee->name == "uint16") return *value & 0xffffu;
        if (callee->name == "uint" || callee->name == "uint32") return *value & 0xffffffffu;
        return value;
    }
    if (const auto* binary = node_cast<const BinaryExpr>(expression)) {
        if (binary->op != K::plus && binary->op != K::minus && binary->op != K::star) return std::nullopt;
        const std::optional<uint64_t> left = evaluate_integer_literal(binary->left.get());
        const std::optional<uint64_t> right = left ? evaluate_integer_literal(binary->right.get()) : std::nullopt;
        if (!right) return std::nullopt;
        return binary->op == K::plus ? *left + *right : binary->op == K::minus ? *left - *right : *left * *right;
    }
    return std::nullopt;
}

// Empty unless both sides are integers of known width and opposite sign. A signed operand makes
// the result signed unless it is a constant: int + uint gives "int", but a uint plus the constant
// 1 stays "uint". Widths are in bytes here, so 8 on either side selects the 64-bit form.
std::string mixed_sign_result_type(const SemanticType& left, const SemanticType& right, bool left_constant,
                                   bool right_constant) {
    int32_t left_width = 0, right_width = 0;
    bool left_signed = false, right_signed = false;
    if (!integer_type_info(left, left_width, left_signed) || !integer_type_info(right, right_width, right_signed) ||
        left_signed == right_signed)
        return std::string();
    const bool is_signed = (right_signed && !right_constant) || (left_signed && !left_constant);
    const bool wide = left_width == 8 || right_width == 8;
    return std::string(is_signed ? "int" : "uint") + (wide ? "64" : "");
}

// The order matters: double outranks float, and both outrank integers of any width. The mixed
// argument is expected to be the answer of mixed_sign_result_type for the same operands.
SemanticType arithmetic_type(const std::string& mixed, const ExprResult& left, const ExprResult& right) {
    const SemanticType& a = left.type;
    const SemanticType& b = right.type;
    if (type_is_named(a, "double") || type_is_named(b, "double")) return resolve_type_text("double");
    if (type_is_named(a, "float") || type_is_named(b, "float")) return resolve_type_text("float");
    if (!mixed.empty()) return resolve_type_text(mixed);
    int32_t width_a = 0, width_b = 0;
    bool signed_a = true, signed_b = true;
    const bool integer_a = integer_type_info(a, width_a, signed_a);
    const bool integer_b = integer_type_info(b, width_b, signed_b);
    // With mixed empty both signs agree, so the left one speaks for both. Anything below 64 bits
    // is widened to 32: uint8 with uint16 gives "uint".
    if (integer_a && integer_b) {
        if (width_a == 8 || width_b == 8) return resolve_type_text(signed_a ? "int64" : "uint64");
        return resolve_type_text(signed_a ? "int" : "uint");
    }
    if (is_integer_type(a) && is_integer_type(b)) return resolve_type_text("int"); // enums
    // Other operands keep the left side's type, less const and reference, as the result is a new
    // value.
    SemanticType result = a;
    result.is_const = false;
    result.reference = reference_none;
    return result;
}

bool is_plain_type_named(const ExprResult& result, const std::string& name) {
    return is_plain(result.type) && result.type.name == name;
}

bool is_basic_operand_type(const ExprResult& result) {
    const std::string& name = result.type.name;
    return is_plain(result.type) && (is_primitive_type_name(name) || name == "string");
}

bool is_numeric_operand_type(const ExprResult& result) {
    const std::string& name = result.type.name;
    return is_plain(result.type) && is_primitive_type_name(name) && name != "void" && name != "bool";
}

std::string operand_display_name(const ExprResult& result, const Expr* expression) {
    if (is_plain_type_named(result, "string"))
        return node_cast<const StringExpr>(expression) ? "const string" : "string";
    return result.type.name;
}

// Describes an operand whose script class has no method starting with "op", its own or inherited;
// none for other types, for interfaces and when a mixin turns up. An object of class Foo reads
// "Foo&", a const handle in a variable "const Foo@&", and a temporary handle "Foo@".
std::optional<std::string> operator_less_class_description(const CompilationModel& model, const std::string& scope,
                                                           const ExprResult& result) {
    if (result.type.is_array) return std::nullopt;
    const ClassInfo* start = lookup_scoped_name(model, result.type.name, scope);
    if (!start || start->is_api || !start->is_class || start->is_interface) return std::nullopt;
    std::unordered_set<const ClassInfo*> visited;
    std::vector<const ClassInfo*> pending{start};
    while (!pending.empty()) {
        const ClassInfo* record = pending.back();
        pending.pop_back();
        // A base reached by two paths is examined once, and bases that form a cycle cannot keep
        // the loop running.
        if (!visited.insert(record).second) continue;
        if (record->is_mixin) return std::nullopt;
        for (size_t position : functions_owned_by(model, record->name)) {
            const std::string method = unqualified_name(model.functions[position].name);
            if (method.size() >= 2 && method.starts_with("op")) return std::nullopt;
        }
        // Base names are resolved from the namespace of the class that lists them, not from the
        // caller's scope: a base "B" of "N::C" is looked up from "N". A base that cannot be found
        // is skipped.
        for (const std::string& base : record->bases)
            if (const ClassInfo* found = lookup_scoped_name(model, base, namespace_of(record->name)))
                pending.push_back(found);
    }
    // An object is shown as a reference, a temporary too; a handle only when a variable holds it.
    return (result.type.is_const ? "const " : "") + unqualified_name(start->name) + (result.type.is_handle ? "@" : "") +
           (result.assignable || !result.type.is_handle ? "&" : "");
}

} // namespace ZOQ::Compiler
