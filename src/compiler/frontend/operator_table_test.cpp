/*
 * Checks the operator table row by row against the lexer, then checks the class method name of
 * chosen kinds, two of which have none.
 */
#include "frontend/operator_table.h"

#include <gtest/gtest.h>

#include "frontend/lexer.h"
#include "registry/compiler_options.h"

namespace ZOQ::Compiler {
namespace {

using K = TokenKind;

// Every row's spelling lexes to its kind, and a compound assignment is its operator's spelling with "=".
TEST(OperatorTable, RowsAgreeWithTheLexer) {
    init_compiler_options(compiler_options());
    // Kinds are walked by number up to K::other, and those without a row are skipped.
    for (int code = 0; code <= int(K::other); code++) {
        const OperatorFacts* facts = operator_facts(K(code));
        if (!facts) continue;
        SCOPED_TRACE(facts->spelling);
        EXPECT_EQ(facts->kind, K(code));
        const std::vector<Token> tokens = Lexer(facts->spelling, "t.vsk").tokenize();
        // The operator and the token that closes the stream make two. ASSERT stops the test here,
        // so tokens[0] is not read from an empty result.
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[0].kind, K(code));
        EXPECT_EQ(is_assignment_operator(K(code)), facts->precedence == OperatorClass::assignment);
        if (facts->applies != K::end_of_file) {
            EXPECT_EQ(std::string(facts->spelling), std::string(operator_spelling(facts->applies)) + "=");
        }
    }
}

TEST(OperatorTable, ClassMethods) {
    // kw_is is an operator without a method and semicolon is no operator; both give an empty
    // string.
    const std::pair<K, const char*> cases[] = {
        {K::plus, "opAdd"},
        {K::plus_assign, "opAddAssign"},
        {K::shift_right_unsigned_assign, "opUShrAssign"},
        {K::less_equal, "opCmp"},
        {K::not_equal, "opEquals"},
        {K::star_star_assign, "opPowAssign"},
        {K::assign, "opAssign"},
        {K::kw_is, ""},
        {K::semicolon, ""},
    };
    for (const auto& [kind, method] : cases) EXPECT_EQ(class_method_of(kind), method) << operator_spelling(kind);
}

} // namespace
} // namespace ZOQ::Compiler
