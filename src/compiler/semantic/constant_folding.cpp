/*
 * Evaluates the constant expressions behind enum values to 64-bit integers by walking the syntax
 * tree. fold_constant picks a handler by node kind, and the handlers call it again for their
 * operands; names go through resolve_constant_name, which may fold the initializer of a constant
 * global in turn. A failed result means that a diagnostic has already been added to the context,
 * so callers pass it on silently. An ambiguous result has not been reported yet: whoever consumes
 * it must either settle it or report it.
 */
#include "semantic/constant_folding.h"

#include <unordered_set>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/compilation_model.h"
#include "semantic/expression_names.h"
#include "semantic/numeric_types.h"
#include "semantic/real_literal.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

using K = TokenKind;

// The message names the enum value being computed, even when the offending expression sits in a
// global's initializer. A null expression is reported at position 0, 0.
ConstantValue not_integer_constant_error(ConstantFoldContext& context, const Expr* expression) {
    return constant_error(context, expression ? expression->line : 0, expression ? expression->column : 0,
                          "enum value '" + context.value_name + "' is not an integer constant expression");
}

// Shared by unary and binary nodes. An operator line of 0 means that no operator position is
// known, and the node's own position is used.
template <class Operator>
ConstantValue operator_error(ConstantFoldContext& context, const Operator& node, std::string message) {
    if (node.operator_line == 0) return constant_error(context, node.line, node.column, std::move(message));
    return constant_error(context, node.operator_line, node.operator_column, std::move(message));
}

ConstantValue value_of(int64_t value) {
    ConstantValue result;
    result.value = value;
    return result;
}

// Adds no diagnostic itself, so it may be returned only after an error has been reported.
ConstantValue failed_value() {
    ConstantValue result;
    result.status = fold_failed;
    return result;
}

// Arithmetic is done on unsigned bits because signed overflow is undefined in C++, while unsigned
// values wrap modulo 2^64. The largest int64_t plus 1 thus becomes the smallest.
int64_t wrap(uint64_t bits) { return static_cast<int64_t>(bits); }
uint64_t bits(int64_t value) { return static_cast<uint64_t>(value); }
// Bit 31 becomes the sign: 0xFFFFFFFF gives -1 and 0x7FFFFFFF stays 2147483647.
int64_t sign_extend_32(uint32_t low) { return static_cast<int32_t>(low); }

// An integer reading is tried first, and one that is out of range is reported rather than retried
// as a real number. Bits above the signed maximum turn into a negative value.
ConstantValue fold_number(ConstantFoldContext& context, const NumberExpr& number) {
    const IntegerLiteral literal = read_integer_literal(number.text);
    if (literal.status == LiteralStatus::value) return value_of(wrap(literal.bits));
    if (literal.status == LiteralStatus::out_of_range)
        return constant_error(context, number.line, number.column, literal_range_error);
    // A real literal is cut toward zero, so 2.9 gives 2. The upper bound is exclusive because it
    // is 2^63, one more than int64_t can hold; NaN fails both comparisons.
    double real = 0;
    bool float_suffix = false;
    // Truncation is defined only inside the signed 64-bit range.
    if (parse_real_literal(number.text, real, float_suffix) && real >= -9223372036854775808.0 &&
        real < 9223372036854775808.0)
        return value_of(static_cast<int64_t>(real));
    return not_integer_constant_error(context, &number);
}

ConstantValue fold_unary(ConstantFoldContext& context, const UnaryExpr& unary) {
    // Unsupported operators are refused before the operand is folded, so the operand adds no
    // errors of its own.
    if (unary.op != K::plus && unary.op != K::minus && unary.op != K::tilde)
        return not_integer_constant_error(context, &unary);
    const ConstantValue operand = fold_constant(context, unary.operand.get());
    if (operand.status == fold_ambiguous) return operator_error(context, unary, "Illegal operation on this datatype");
    if (operand.status == fold_failed) return operand;
    if (unary.op == K::tilde) return value_of(~operand.value);
    // Subtracting from zero in unsigned bits also covers the smallest int64_t, which negates to
    // itself.
    if (unary.op == K::minus) return value_of(wrap(0 - bits(operand.value)));
    return operand;
}

ConstantValue fold_binary(ConstantFoldContext& context, const BinaryExpr& binary) {
    // Both sides are folded before either status is examined, so mistakes on the left and on the
    // right are reported in one pass.
    const ConstantValue left = fold_constant(context, binary.left.get());
    const ConstantValue right = fold_constant(context, binary.right.get());
    if (left.status == fold_ambiguous) operator_error(context, binary, "Found multiple matching enum values");
    if (right.status == fold_ambiguous) operator_error(context, binary, "Found multiple matching enum values");
    // Each side that is not a value has been reported by now, either while it was folded or in the
    // two lines above.
    if (left.status != fold_value || right.status != fold_value) return failed_value();

    const int64_t a = left.value;
    const int64_t b = right.value;
    // Shifts work on the low 32 bits of the left operand, and the count is reduced to 0 to 31: a
    // count of 33 shifts by 1, and -1 shifts by 31.
    const unsigned count = static_cast<unsigned>(b & 31);
    const uint32_t low = static_cast<uint32_t>(a);
    switch (binary.op) {
    case K::plus:
        return value_of(wrap(bits(a) + bits(b)));
    case K::minus:
        return value_of(wrap(bits(a) - bits(b)));
    case K::star:
        return value_of(wrap(bits(a) * bits(b)));
    case K::slash:
    case K::percent:
        if (b == 0) return operator_error(context, binary, "Divide by zero");
        // The smallest value divided by -1 wraps to itself, with remainder 0.
        if (b == -1) return value_of(binary.op == K::slash ? wrap(0 - bits(a)) : 0);
        // C++ division cuts toward zero and the remainder takes the sign of the dividend: -7 / 2
        // is -3 and -7 % 2 is -1.
        return value_of(binary.op == K::slash ? a / b : a % b);
    case K::amp:
        return value_of(a & b);
    case K::pipe:
        return value_of(a | b);
    case K::caret:
        return value_of(a ^ b);
    case K::shift_left:
        // The shift is done unsigned and then sign extended, so 1 shifted by 31 gives -2147483648.
        return value_of(sign_extend_32(low << count));
    case K::shift_right:
        // Zeros are shifted in: -8 shifted by 1 goes from 0xFFFFFFF8 to 0x7FFFFFFC, which is
        // 2147483644.
        return value_of(static_cast<int64_t>(low >> count));
    case K::shift_right_unsigned:
        // Despite the token's name this shift copies the sign bit, so -8 shifted by 1 gives -4.
        return value_of(static_cast<int32_t>(low) >> count);
    default:
        return not_integer_constant_error(context, &binary);
    }
}

// Folds calls of the form T(x), where T is an integer type or an enum visible from the current
// namespace. Other callees and argument counts are not constant.
ConstantValue fold_conversion_call(ConstantFoldContext& context, const CallExpr& call) {
    const auto* callee = node_cast<const IdentifierExpr>(call.callee.get());
    if (!callee || call.arguments.size() != 1) return not_integer_constant_error(context, &call);
    const bool integer_conversion = is_integer_type_name(callee->name);
    const ClassInfo* target = nullptr;
    if (!integer_conversion) {
        target = lookup_scoped_name(context.model, callee->name, context.current_namespace);
        if (!target || !target->is_enum) return not_integer_constant_error(context, &call);
    }
    const ConstantValue argument = fold_constant(context, call.arguments[0].get());
    if (argument.status == fold_ambiguous) {
        // The target enum can settle an ambiguous name: if enums A and B in one namespace both
        // have a value X, A(X) takes the X of A. An integer target gives no such hint, so the
        // ambiguity is reported.
        int64_t value = 0;
        if (target && find_enum_value(context, *target, argument.name, value)) return value_of(value);
        return constant_error(context, callee->line, callee->column, "Found multiple matching enum values");
    }
    if (argument.status == fold_failed) return argument;
    // Enum conversion keeps the low 32 bits as a signed number: 4294967295 becomes -1.
    if (target) return value_of(sign_extend_32(static_cast<uint32_t>(argument.value)));
    return value_of(convert_to_integer_type(callee->name, argument.value));
}

// Drops the last part of a name: "a::b" gives "a", and a name without "::" gives the empty string,
// which stands for the global namespace.
std::string namespace_of(const std::string& qualified) {
    const size_t cut = qualified.rfind("::");
    return cut == std::string::npos ? std::string() : qualified.substr(0, cut);
}

// The namespaces a name is looked up in, innermost first.
std::vector<std::string> candidate_namespaces(const ConstantFoldContext& context, bool global_only) {
    // From inside "a::b" the list is "a::b", "a" and the empty global name. A name with a leading
    // "::" gets the global one alone.
    std::vector<std::string> candidates;
    if (!global_only) {
        for (std::string s = context.current_namespace; !s.empty(); s = namespace_of(s)) candidates.push_back(s);
    }
    candidates.emplace_back();
    return candidates;
}

// The text must start with "const " exactly, whose six characters are then cut off: "const int"
// qualifies, while "int" and "const bool" do not.
bool is_foldable_global_type(const std::string& type_text) {
    if (!type_text.starts_with("const ")) return false;
    const std::string rest = type_text.substr(6);
    return is_integer_type_name(rest) || rest == "float" || rest == "double";
}

// Folds the initializer anew at each use, as no result is stored. An ambiguous result is passed on
// to the user of the name.
ConstantValue fold_global(ConstantFoldContext& context, const ConstantGlobal& global, const Expr* name_expression) {
    const VarDeclStmt& variable = *global.declaration;
    const std::string& type_text = variable.type_script.empty() ? variable.type_text : variable.type_script;
    // The depth limit ends cycles such as two constants initialised from each other, which would
    // otherwise recurse without end.
    if (!is_foldable_global_type(type_text) || !variable.initializer || context.depth > 64)
        return not_integer_constant_error(context, name_expression);
    const std::string saved_namespace = context.current_namespace;
    // Names in the initializer are resolved where the global was declared, not where it is used.
    // The old namespace must be restored afterwards, or the rest of the outer expression would be
    // looked up in the wrong place.
    context.current_namespace = global.namespace_name;
    ++context.depth;
    ConstantValue result = fold_constant(context, variable.initializer.get());
    --context.depth;
    context.current_namespace = saved_namespace;
    return result;
}

} // namespace

// Reports and returns a failed value in one call, so callers can return its result directly.
ConstantValue constant_error(ConstantFoldContext& context, int32_t line, int32_t column, std::string message) {
    Diagnostic diagnostic;
    diagnostic.severity = Diagnostic::error;
    diagnostic.file = context.file_name;
    diagnostic.line = line;
    diagnostic.column = column;
    diagnostic.message = std::move(message);
    context.diagnostics.push_back(std::move(diagnostic));
    return failed_value();
}

bool is_integer_type_name(const std::string& name) {
    static const std::unordered_set<std::string> names = {"int8",  "uint8", "int16",  "uint16", "int",
                                                          "int32", "uint",  "uint32", "int64",  "uint64"};
    return names.count(name) > 0;
}

// Narrows by modular conversion: uint8 turns 300 into 44, int8 turns 200 into -56, and uint turns
// -1 into 4294967295. For int64, uint64 and unlisted names the value is returned unchanged.
int64_t convert_to_integer_type(const std::string& type_name, int64_t value) {
    if (type_name == "int8") return static_cast<int8_t>(value);
    if (type_name == "uint8") return static_cast<uint8_t>(value);
    if (type_name == "int16") return static_cast<int16_t>(value);
    if (type_name == "uint16") return static_cast<uint16_t>(value);
    if (type_name == "int" || type_name == "int32") return static_cast<int32_t>(value);
    if (type_name == "uint" || type_name == "uint32") return static_cast<uint32_t>(value);
    return value;
}

bool find_enum_value(const ConstantFoldContext& context, const ClassInfo& record, const std::string& value_name,
                     int64_t& value) {
    // An enum with an entry in computed_values is answered from that entry alone; a name missing
    // there is not sought in the model. On a false return, value is left untouched.
    if (const auto computed = context.computed_values.find(record.name); computed != context.computed_values.end()) {
        for (const auto& [name, computed_value] : computed->second) {
            if (name != value_name) continue;
            value = computed_value;
            return true;
        }
        return false;
    }
    // Several records may share one name, so the search goes on to the next record when an enum
    // lacks the value, and skips those that are not enums.
    for (size_t position : classes_named(context.model, record.name)) {
        const ClassInfo& other = context.model.classes[position];
        if (!other.is_enum) continue;
        for (const EnumValueInfo& entry : other.enum_values) {
            if (entry.name != value_name) continue;
            value = entry.value;
            return true;
        }
    }
    return false;
}

// Resolves a plain or scoped name in two passes: first with the qualifier as an enum, then with it
// as a namespace holding globals and enum values. Both go from the innermost namespace outward.
ConstantValue resolve_constant_name(ConstantFoldContext& context, const Expr* expression) {
    const std::string full_name = expression_scoped_name(expression);
    const IdentifierExpr* first = leftmost_identifier(expression);
    const int32_t line = first ? first->line : 0;
    const int32_t column = first ? first->column : 0;
    // For "a::b::X" the qualifier is "a::b" and the simple name "X"; a plain name has an empty
    // qualifier.
    const size_t cut = full_name.rfind("::");
    const std::string qualifier = cut == std::string::npos ? std::string() : full_name.substr(0, cut);
    const std::string simple = cut == std::string::npos ? full_name : full_name.substr(cut + 2);
    const std::vector<std::string> candidates = candidate_namespaces(context, first && first->is_global_scope);

    if (!qualifier.empty()) {
        for (const std::string& candidate : candidates) {
            const std::string enum_name = join_scoped_name(candidate, qualifier);
            for (size_t position : classes_named(context.model, enum_name)) {
                const ClassInfo& record = context.model.classes[position];
                if (!record.is_enum) continue;
                int64_t value = 0;
                // The first enum found under this name decides. If it lacks the value, that is an
                // error, and outer namespaces are not tried.
                if (find_enum_value(context, record, simple, value)) return value_of(value);
                return constant_error(context, line, column, "No matching symbol '" + full_name + "'");
            }
        }
    }
    // With require_enum_scope set, a bare X no longer finds enum values, but ns::X still does,
    // because a qualifier is present.
    const bool search_enums = !compiler_options().require_enum_scope || !qualifier.empty();
    for (const std::string& candidate : candidates) {
        const std::string scope = qualifier.empty() ? candidate : join_scoped_name(candidate, qualifier);
        // Within one namespace a constant global wins over an enum value of the same name, and
        // anything found here hides the outer namespaces.
        if (const auto global = context.globals.find(join_scoped_name(scope, simple)); global != context.globals.end())
            return fold_global(context, global->second, expression);
        // A type hides an enum value of its name.
        if (qualifier.empty() && context.model.type_names.count(join_scoped_name(scope, simple)))
            return constant_error(context, line, column, "Expression '" + simple + "' is a data type");
        if (!search_enums) continue;
        // find_enum_value already covers all records of an enum's name, so a repeated name must be
        // skipped, or one enum would count as two matches.
        std::unordered_set<std::string> asked;
        int matches = 0;
        int64_t match = 0;
        for (size_t position : classes_in_namespace(context.model, scope)) {
            const ClassInfo& record = context.model.classes[position];
            if (!record.is_enum || !asked.insert(record.name).second) continue;
            int64_t value = 0;
            if (!find_enum_value(context, record, simple, value)) continue;
            ++matches;
            match = value;
        }
        if (matches == 1) return value_of(match);
        // No diagnostic is added here, since an enclosing enum conversion may still choose by the
        // name carried in the result.
        if (matches > 1) return {fold_ambiguous, 0, simple, scope};
    }
    return constant_error(context, line, column, "No matching symbol '" + full_name + "'");
}

// Entry point and recursion step of the folding. Node kinds without a handler end in the general
// error on the last line.
ConstantValue fold_constant(ConstantFoldContext& context, const Expr* expression) {
    if (!expression) return not_integer_constant_error(context, nullptr);
    if (const auto* number = node_cast<const NumberExpr>(expression)) return fold_number(context, *number);
    if (node_cast<const StringExpr>(expression))
        return constant_error(context, expression->line, expression->column,
                              "Can't implicitly convert from 'const string' to 'int&'.");
    if (const auto* identifier = node_cast<const IdentifierExpr>(expression)) {
        // These words arrive as identifiers; without this test they would be looked up as names
        // and reported as missing symbols.
        if (identifier->name == "true" || identifier->name == "false" || identifier->name == "null")
            return not_integer_constant_error(context, expression);
        return resolve_constant_name(context, expression);
    }
    if (const auto* access = node_cast<const MemberAccessExpr>(expression)) {
        // Scope access such as ns::X is a name, whereas access to an object's member is not
        // constant.
        if (!access->is_scope_access || expression_scoped_name(access).empty())
            return not_integer_constant_error(context, expression);
        return resolve_constant_name(context, expression);
    }
    if (const auto* unary = node_cast<const UnaryExpr>(expression)) return fold_unary(context, *unary);
    if (const auto* binary = node_cast<const BinaryExpr>(expression)) return fold_binary(context, *binary);
    if (const auto* call = node_cast<const CallExpr>(expression)) return fold_conversion_call(context, *call);
    return not_integer_constant_error(context, expression);
}

} // namespace ZOQ::Compiler
