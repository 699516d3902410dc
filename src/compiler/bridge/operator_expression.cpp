#include "bridge/operator_expression.h"

#include <span>

#include "frontend/operator_table.h"

namespace ZOQ::Compiler {

namespace {

using K = TokenKind;

// The operators that have an infix bridge form: the assignments and the
// two-operand operators ("opAdd": receiver + argument).
constexpr K infix_operators[] = {
    K::assign,     K::plus_assign, K::minus_assign, K::star_assign,       K::slash_assign,       K::percent_assign,
    K::amp_assign, K::pipe_assign, K::caret_assign, K::shift_left_assign, K::shift_right_assign, K::plus,
    K::minus,      K::star,        K::slash,        K::percent,           K::equal_equal,        K::amp,
    K::pipe,       K::caret,       K::shift_left,   K::shift_right,
};
// Those also written reversed ("opAddR": argument + receiver).
constexpr K reversed_operators[] = {K::plus, K::minus, K::star, K::slash, K::percent};

// The operator of `kinds` whose class method, with `suffix`, is `name`; null for none.
const char* operator_named(const std::string& name, std::span<const K> kinds, const char* suffix) {
    for (K kind : kinds)
        if (class_method_of(kind) + suffix == name) return operator_spelling(kind);
    return nullptr;
}

std::string infix(const std::string& left, const char* op, const std::string& right) {
    return left + " " + op + " " + right;
}

} // namespace

std::string operator_expression(const std::string& name, const std::string& object, const std::string& argument,
                                const std::string& type) {
    const std::string& s = object;
    const std::string& a = argument;
    bool unary = a.empty();
    if (const char* op = operator_named(name, infix_operators, "")) return unary ? "" : infix(s, op, a);
    if (const char* op = operator_named(name, reversed_operators, "R")) return unary ? "" : infix(a, op, s);
    if (name == "opNeg") return unary ? "-" + s : "";
    if (name == "opCmp") return unary ? "" : "(" + s + " < " + a + " ? -1 : (" + a + " < " + s + " ? 1 : 0))";
    if (name == "opImplConv" || name == "opConv") return unary && !type.empty() ? type + "(" + s + ")" : "";
    if (name == "opPostInc") return unary ? s + "++" : "";
    if (name == "opPostDec") return unary ? s + "--" : "";
    if (name == "opPreInc") return unary ? "++" + s : "";
    if (name == "opPreDec") return unary ? "--" + s : "";
    return "";
}

} // namespace ZOQ::Compiler
