#include <gtest/gtest.h>

#include "backend/cpp_string_literal.h"
#include "backend/generation_context.h"
#include "backend/operator_text.h"
#include "frontend/cpp_identifier.h"
#include "frontend/token.h"

namespace ZOQ::Compiler {
namespace {

TEST(CppNames, ScriptNamesBecomeSafeCppNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"int", "zoq_identifier_int"},
        {"errno", "zoq_identifier_errno"},
        {"co_await", "zoq_identifier_co_await"},
        {"Int", "Int"},
        {"this", "this"},
        {"a::b::int", "a::b::zoq_identifier_int"},
        {"int::x", "int::x"},
        {"::main", "::main"},
        {"", ""},
        {":", ":"},
        {"__value", "__value"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(to_cpp_identifier(name), expected) << name;
}

TEST(CppNames, StringLiteralsEscapeOnlyWhatMustBe) {
    GenerationContext debug;
    const std::pair<std::string, std::string> cases[] = {
        {"", "\"\""},
        {"a\\b\"c", "\"a\\\\b\\\"c\""},
        {std::string("x\0y", 3), "\"x\\000y\""},
        {"\n7\t\x7f", "\"\\0127\\011\\177\""},
        {"?\xc3\xa9", "\"?\xc3\xa9\""},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(cpp_string_literal(bytes, debug), expected);
}

TEST(OperatorText, SpellingsAndCompoundOperators) {
    EXPECT_EQ(ir_operator_spelling(int32_t(TokenKind::kw_is)), "==");
    EXPECT_EQ(ir_operator_spelling(int32_t(TokenKind::shift_right_unsigned_assign)), ">>>=");
    for (TokenKind kind : {TokenKind::caret_caret, TokenKind::star_star, TokenKind::star_star_assign, TokenKind::bang})
        EXPECT_EQ(ir_operator_spelling(int32_t(kind)), "") << int32_t(kind);
    const std::pair<TokenKind, const char*> compound[] = {
        {TokenKind::plus_assign, "+"},         {TokenKind::percent_assign, "%"},
        {TokenKind::pipe_assign, "|"},         {TokenKind::shift_left_assign, "<<"},
        {TokenKind::shift_right_assign, ">>"}, {TokenKind::shift_right_unsigned_assign, ">>>"},
        {TokenKind::star_star_assign, ""},     {TokenKind::less, "<"},
    };
    for (const auto& [kind, expected] : compound) EXPECT_EQ(compound_operator_text(int32_t(kind)), expected);
}

} // namespace
} // namespace ZOQ::Compiler
