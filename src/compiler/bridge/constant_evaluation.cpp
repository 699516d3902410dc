#include "bridge/constant_evaluation.h"

#include "frontend/ast_expr.h"
#include "frontend/ast_stmt.h"

#include <charconv>
#include <limits>

namespace ZOQ::Compiler {

namespace {

bool is_unsigned(const SemanticType& type) { return type.name.starts_with("uint"); }

// The low `width` bits, sign-extended for signed types; bool becomes 0 or 1.
int64_t normalize(uint64_t value, const SemanticType& type, int width) {
    if (type.name == "bool") return value != 0;
    if (width < 64) value &= (uint64_t(1) << width) - 1;
    if (width >= 2 && width < 64 && !is_unsigned(type) && (value >> (width - 1)) & 1) value |= ~uint64_t(0) << width;
    return static_cast<int64_t>(value);
}

int prefix_base(char c) {
    switch (c) {
    case 'b':
    case 'B':
        return 2;
    case 'o':
    case 'O':
        return 8;
    case 'd':
    case 'D':
        return 10;
    case 'x':
    case 'X':
        return 16;
    default:
        return 0;
    }
}

// "true", "false", or a decimal number or one with a base prefix; nothing may follow.
std::optional<uint64_t> read_literal(const std::string& text) {
    if (text == "true") return 1;
    if (text == "false") return 0;
    std::string_view digits = text;
    int base = text.size() >= 3 && text[0] == '0' ? prefix_base(text[1]) : 0;
    if (base)
        digits.remove_prefix(2);
    else
        base = 10;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

} // namespace

const ExprResult* ConstantEvaluation::find_declaration_info(const Expr* expression) const {
    return model_.expression_results.find(expression);
}

int ConstantEvaluation::integer_width(const SemanticType& type) const {
    if (type.is_handle || type.is_array) return 0;
    const std::string& name = type.name;
    if (name == "int8" || name == "uint8") return 8;
    if (name == "int16" || name == "uint16") return 16;
    if (name == "int" || name == "int32" || name == "uint" || name == "uint32") return 32;
    if (name == "int64" || name == "uint64") return 64;
    if (name == "bool") return 1;
    for (const ClassInfo& info : model_.classes)
        if (info.is_enum && info.name == name) return 32;
    return 0;
}

bool ConstantEvaluation::is_wide_unsigned(const SemanticType& type) const {
    return integer_width(type) >= 32 && is_unsigned(type);
}

std::optional<int64_t> ConstantEvaluation::evaluate_integer_constant(const Expr* expression) {
    const ExprResult* info = expression ? find_declaration_info(expression) : nullptr;
    if (!info || !info->has_type || integer_width(info->type) == 0 || under_evaluation_.count(expression))
        return std::nullopt;
    under_evaluation_.insert(expression);
    std::optional<int64_t> value = fold(expression, *info);
    under_evaluation_.erase(expression);
    if (!value) return std::nullopt;
    return normalize(static_cast<uint64_t>(*value), info->type, integer_width(info->type));
}

std::optional<int64_t> ConstantEvaluation::fold_variable(const ExprResult& info, bool& decided) {
    const auto* variable = node_cast<const VarDeclStmt>(info.declaration);
    decided = variable && info.type.is_const && info.type.reference == reference_none;
    if (!decided) return std::nullopt;
    if (std::optional<int64_t> value = evaluate_integer_constant(variable->initializer.get())) return value;
    if (variable->constructor_arguments.size() == 1)
        return evaluate_integer_constant(variable->constructor_arguments[0].get());
    return std::nullopt;
}

std::optional<int64_t> ConstantEvaluation::fold(const Expr* expression, const ExprResult& info) {
    int width = integer_width(info.type);
    if (const auto* number = node_cast<const NumberExpr>(expression)) {
        std::optional<uint64_t> value = read_literal(number->text);
        if (!value) return std::nullopt;
        uint64_t largest =
            width >= 64 ? uint64_t(std::numeric_limits<int64_t>::max()) : (uint64_t(1) << (width - 1)) - 1;
        if (!is_unsigned(info.type) && *value > largest) return std::nullopt;
        return static_cast<int64_t>(*value);
    }
    if (info.kind == symbol_enum_value)
        for (const ClassInfo& type : model_.classes)
            for (const EnumValueInfo& value : type.enum_values)
                if (value.qualified_name == info.symbol) return value.value;
    bool decided = false;
    std::optional<int64_t> variable = fold_variable(info, decided);
    if (decided) return variable;
    if (const auto* unary = node_cast<const UnaryExpr>(expression)) {
        std::optional<int64_t> operand = evaluate_integer_constant(unary->operand.get());
        if (!operand) return std::nullopt;
        if (unary->op == TokenKind::bang) return *operand == 0;
        if (width < 32) return std::nullopt;
        uint64_t value = static_cast<uint64_t>(*operand);
        if (unary->op == TokenKind::plus) return *operand;
        if (unary->op == TokenKind::minus) return static_cast<int64_t>(~value + 1);
        if (unary->op == TokenKind::tilde) return static_cast<int64_t>(~value);
        return std::nullopt;
    }
    if (const auto* call = node_cast<const CallExpr>(expression)) {
        if (call->constructor_call && call->arguments.size() == 1)
            return evaluate_integer_constant(call->arguments[0].get());
        return std::nullopt;
    }
    if (const auto* conditional = node_cast<const ConditionalExpr>(expression)) {
        std::optional<int64_t> condition = evaluate_integer_constant(conditional->condition.get());
        const ExprResult* yes = find_declaration_info(conditional->when_true.get());
        const ExprResult* no = find_declaration_info(conditional->when_false.get());
        if (!condition || !yes || !no || yes->type.name != info.type.name || no->type.name != info.type.name)
            return std::nullopt;
        return evaluate_integer_constant(*condition ? conditional->when_true.get() : conditional->when_false.get());
    }
    if (const auto* binary = node_cast<const BinaryExpr>(expression)) return fold_binary(*binary, info);
    return std::nullopt;
}

std::optional<int64_t> ConstantEvaluation::fold_binary(const BinaryExpr& binary, const ExprResult& info) {
    std::optional<int64_t> left = evaluate_integer_constant(binary.left.get());
    std::optional<int64_t> right = evaluate_integer_constant(binary.right.get());
    if (!left || !right) return std::nullopt;
    const SemanticType& left_type = find_declaration_info(binary.left.get())->type;
    const SemanticType& right_type = find_declaration_info(binary.right.get())->type;
    int lw = integer_width(left_type), rw = integer_width(right_type), width = integer_width(info.type);
    int pw = std::max(lw, 32);
    bool shift = binary.op == TokenKind::shift_left || binary.op == TokenKind::shift_right ||
                 binary.op == TokenKind::shift_right_unsigned;
    bool wide = is_wide_unsigned(info.type);
    if (shift ? (width != pw || wide != is_wide_unsigned(left_type))
              : (is_wide_unsigned(left_type) != is_wide_unsigned(right_type) || wide != is_wide_unsigned(left_type) ||
                 width != std::max(pw, rw)))
        return std::nullopt;
    uint64_t l = static_cast<uint64_t>(*left), r = static_cast<uint64_t>(*right);
    uint64_t mask = width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
    switch (binary.op) {
    case TokenKind::plus:
        return static_cast<int64_t>(l + r);
    case TokenKind::minus:
        return static_cast<int64_t>(l - r);
    case TokenKind::star:
        return static_cast<int64_t>(l * r);
    case TokenKind::amp:
        return static_cast<int64_t>(l & r);
    case TokenKind::pipe:
        return static_cast<int64_t>(l | r);
    case TokenKind::caret:
        return static_cast<int64_t>(l ^ r);
    case TokenKind::slash:
    case TokenKind::percent: {
        if (r == 0) return std::nullopt;
        bool divide = binary.op == TokenKind::slash;
        if (is_unsigned(info.type)) {
            l &= mask, r &= mask;
            if (r == 0) return std::nullopt;
            return static_cast<int64_t>(divide ? l / r : l % r);
        }
        if (*left == std::numeric_limits<int64_t>::min() && *right == -1) return std::nullopt;
        return divide ? *left / *right : *left % *right;
    }
    case TokenKind::shift_left:
        if (r >= static_cast<uint64_t>(width)) return std::nullopt;
        return static_cast<int64_t>(l << r);
    case TokenKind::shift_right: {
        if (r >= static_cast<uint64_t>(pw)) return std::nullopt;
        uint64_t value = lw == 64 ? l : l & ((uint64_t(1) << pw) - 1);
        return static_cast<int64_t>(value >> r);
    }
    case TokenKind::shift_right_unsigned: {
        if (r >= static_cast<uint64_t>(pw)) return std::nullopt;
        int64_t value = *left;
        if (lw < 64) {
            uint64_t reduced = l & ((uint64_t(1) << pw) - 1);
            if ((reduced >> (pw - 1)) & 1) reduced |= ~uint64_t(0) << pw;
            value = static_cast<int64_t>(reduced);
        }
        return value >> r;
    }
    default:
        return std::nullopt;
    }
}

} // namespace ZOQ::Compiler
