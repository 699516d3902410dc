#include "frontend/operator_table.h"

#include <iterator>

namespace ZOQ::Compiler {
namespace {

using K = TokenKind;
using C = OperatorClass;
constexpr K none = K::end_of_file;

// clang-format off
constexpr OperatorFacts table[] = {
    // kind                            spelling  class              applies            compare  cpp     same   method
    {K::assign,                        "=",    C::assignment,     none,              false, "=",    false, "opAssign"},
    {K::plus_assign,                   "+=",   C::assignment,     K::plus,           false, "+=",   false, nullptr},
    {K::minus_assign,                  "-=",   C::assignment,     K::minus,          false, "-=",   false, nullptr},
    {K::star_assign,                   "*=",   C::assignment,     K::star,           false, "*=",   false, nullptr},
    {K::slash_assign,                  "/=",   C::assignment,     K::slash,          false, "/=",   false, nullptr},
    {K::percent_assign,                "%=",   C::assignment,     K::percent,        false, "%=",   false, nullptr},
    {K::star_star_assign,              "**=",  C::assignment,     K::star_star,      false, "",     false, nullptr},
    {K::amp_assign,                    "&=",   C::assignment,     K::amp,            false, "&=",   false, nullptr},
    {K::pipe_assign,                   "|=",   C::assignment,     K::pipe,           false, "|=",   false, nullptr},
    {K::caret_assign,                  "^=",   C::assignment,     K::caret,          false, "^=",   false, nullptr},
    {K::shift_left_assign,             "<<=",  C::assignment,     K::shift_left,     false, "<<=",  false, nullptr},
    {K::shift_right_assign,            ">>=",  C::assignment,     K::shift_right,    false, ">>=",  false, nullptr},
    {K::shift_right_unsigned_assign,   ">>>=", C::assignment,     K::shift_right_unsigned, false, ">>>=", false, nullptr},
    {K::or_or,                         "||",   C::logical_or,     none,              false, "||",   true,  nullptr},
    {K::and_and,                       "&&",   C::logical_and,    none,              false, "&&",   true,  nullptr},
    {K::caret_caret,                   "^^",   C::logical_xor,    none,              false, "",     false, nullptr},
    {K::equal_equal,                   "==",   C::equality,       none,              true,  "==",   true,  "opEquals"},
    {K::not_equal,                     "!=",   C::equality,       none,              true,  "!=",   true,  "opEquals"},
    {K::kw_is,                         "is",   C::equality,       none,              false, "==",   false, nullptr},
    {K::less,                          "<",    C::relational,     none,              true,  "<",    true,  "opCmp"},
    {K::less_equal,                    "<=",   C::relational,     none,              true,  "<=",   true,  "opCmp"},
    {K::greater,                       ">",    C::relational,     none,              true,  ">",    true,  "opCmp"},
    {K::greater_equal,                 ">=",   C::relational,     none,              true,  ">=",   true,  "opCmp"},
    {K::pipe,                          "|",    C::bit_or,         none,              false, "|",    true,  "opOr"},
    {K::caret,                         "^",    C::bit_xor,        none,              false, "^",    true,  "opXor"},
    {K::amp,                           "&",    C::bit_and,        none,              false, "&",    true,  "opAnd"},
    {K::shift_left,                    "<<",   C::shift,          none,              false, "<<",   true,  "opShl"},
    {K::shift_right,                   ">>",   C::shift,          none,              false, ">>",   true,  "opShr"},
    {K::shift_right_unsigned,          ">>>",  C::shift,          none,              false, ">>>",  false, "opUShr"},
    {K::plus,                          "+",    C::additive,       none,              false, "+",    true,  "opAdd"},
    {K::minus,                         "-",    C::additive,       none,              false, "-",    true,  "opSub"},
    {K::star,                          "*",    C::multiplicative, none,              false, "*",    true,  "opMul"},
    {K::slash,                         "/",    C::multiplicative, none,              false, "/",    true,  "opDiv"},
    {K::percent,                       "%",    C::multiplicative, none,              false, "%",    true,  "opMod"},
    {K::star_star,                     "**",   C::power,          none,              false, "",     false, "opPow"},
    {K::bang,                          "!",    C::unary,          none,              false, "",     true,  nullptr},
    {K::tilde,                         "~",    C::unary,          none,              false, "",     true,  nullptr},
    {K::plus_plus,                     "++",   C::unary,          none,              false, "",     false, nullptr},
    {K::minus_minus,                   "--",   C::unary,          none,              false, "",     false, nullptr},
    {K::at,                            "@",    C::unary,          none,              false, "",     false, nullptr},
};
// clang-format on

} // namespace

const OperatorFacts* operator_facts(TokenKind kind) {
    for (const OperatorFacts& row : table)
        if (row.kind == kind) return &row;
    return nullptr;
}

TokenKind applied_operator(TokenKind kind) {
    const OperatorFacts* facts = operator_facts(kind);
    return facts && facts->applies != TokenKind::end_of_file ? facts->applies : kind;
}

const char* operator_spelling(TokenKind kind) {
    const OperatorFacts* facts = operator_facts(kind);
    return facts ? facts->spelling : "?";
}

bool is_assignment_operator(TokenKind kind) { return operator_class(kind) == OperatorClass::assignment; }

bool is_comparison_operator(TokenKind kind) {
    const OperatorFacts* facts = operator_facts(kind);
    return facts && facts->comparison;
}

OperatorClass operator_class(TokenKind kind) {
    const OperatorFacts* facts = operator_facts(kind);
    return facts ? facts->precedence : OperatorClass::unary;
}

std::string class_method_of(TokenKind kind) {
    const OperatorFacts* facts = operator_facts(kind);
    if (facts && facts->applies != TokenKind::end_of_file) return class_method_of(facts->applies) + "Assign";
    return facts && facts->method ? facts->method : "";
}

} // namespace ZOQ::Compiler
