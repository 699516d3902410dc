#include "frontend/lexer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/string_literal_warnings.h"
#include "registry/compiler_options.h"

using namespace ZOQ::Compiler;
using K = TokenKind;

namespace {

struct Lexed {
    K kind;
    std::string text;
};

bool operator==(const Lexed& a, const Lexed& b) { return a.kind == b.kind && a.text == b.text; }
std::ostream& operator<<(std::ostream& out, const Lexed& t) { return out << int(t.kind) << ":" << t.text; }

// Kinds and texts of all tokens but the final end_of_file.
std::vector<Lexed> lex(const std::string& text) {
    Lexer lexer(text, "t.vsk");
    std::vector<Lexed> out;
    for (const Token& token : lexer.tokenize())
        if (token.kind != K::end_of_file) out.push_back({token.kind, token.text});
    return out;
}

struct Case {
    std::string text;
    std::vector<Lexed> tokens;
};

class LexerTest : public ::testing::Test {
protected:
    void SetUp() override { init_compiler_options(compiler_options()); }
    void TearDown() override { init_compiler_options(compiler_options()); }
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << "text: " << c.text;
    }
};

TEST_F(LexerTest, OperatorsTakeTheLongestForm) {
    check({
        {"a>>=b", {{K::identifier, "a"}, {K::shift_right_assign, ">>="}, {K::identifier, "b"}}},
        {"x^^=y", {{K::identifier, "x"}, {K::caret_caret, "^^"}, {K::assign, "="}, {K::identifier, "y"}}},
        {"***=", {{K::star_star, "**"}, {K::star_assign, "*="}}},
        {"**=", {{K::star_star_assign, "**="}}},
        {">>>= >>> >> >= > <<= << <= <",
         {{K::shift_right_unsigned_assign, ">>>="},
          {K::shift_right_unsigned, ">>>"},
          {K::shift_right, ">>"},
          {K::greater_equal, ">="},
          {K::greater, ">"},
          {K::shift_left_assign, "<<="},
          {K::shift_left, "<<"},
          {K::less_equal, "<="},
          {K::less, "<"}}},
        {"&&&=&||||=|",
         {{K::and_and, "&&"},
          {K::amp_assign, "&="},
          {K::amp, "&"},
          {K::or_or, "||"},
          {K::or_or, "||"},
          {K::assign, "="},
          {K::pipe, "|"}}},
        {"++ += + -- -= - != ! == = %= % /= / ^= ^",
         {{K::plus_plus, "++"},
          {K::plus_assign, "+="},
          {K::plus, "+"},
          {K::minus_minus, "--"},
          {K::minus_assign, "-="},
          {K::minus, "-"},
          {K::not_equal, "!="},
          {K::bang, "!"},
          {K::equal_equal, "=="},
          {K::assign, "="},
          {K::percent_assign, "%="},
          {K::percent, "%"},
          {K::slash_assign, "/="},
          {K::slash, "/"},
          {K::caret_assign, "^="},
          {K::caret, "^"}}},
        {":: : ()[]{},;?@~.",
         {{K::colon_colon, "::"},
          {K::colon, ":"},
          {K::left_paren, "("},
          {K::right_paren, ")"},
          {K::left_bracket, "["},
          {K::right_bracket, "]"},
          {K::left_brace, "{"},
          {K::right_brace, "}"},
          {K::comma, ","},
          {K::semicolon, ";"},
          {K::question, "?"},
          {K::at, "@"},
          {K::tilde, "~"},
          {K::dot, "."}}},
        {"# $ `", {{K::other, "#"}, {K::other, "$"}, {K::other, "`"}}},
        {"a/ /*x*/b//c", {{K::identifier, "a"}, {K::slash, "/"}, {K::identifier, "b"}}},
        {"a /* open", {{K::identifier, "a"}}},
    });
}

TEST_F(LexerTest, WordsAndKeywords) {
    check({
        {"not and or xor is",
         {{K::bang, "not"}, {K::and_and, "and"}, {K::or_or, "or"}, {K::caret_caret, "xor"}, {K::kw_is, "is"}}},
        {"class Class _x1 shared final",
         {{K::kw_class, "class"},
          {K::identifier, "Class"},
          {K::identifier, "_x1"},
          {K::identifier, "shared"},
          {K::identifier, "final"}}},
        {"mixin private protected auto null",
         {{K::kw_mixin, "mixin"},
          {K::kw_private, "private"},
          {K::kw_protected, "protected"},
          {K::kw_auto, "auto"},
          {K::kw_null, "null"}}},
        {"caf\xC3\xA9", {{K::identifier, "caf"}, {K::other, "\xC3"}, {K::other, "\xA9"}}},
    });
    compiler_options().allow_unicode_identifiers = true;
    check({{"caf\xC3\xA9 x", {{K::identifier, "caf\xC3\xA9"}, {K::identifier, "x"}}}});
}

TEST_F(LexerTest, Numbers) {
    check({
        {".5", {{K::number, ".5"}}},
        {"1.e3", {{K::number, "1.e3"}}},
        {"1..2", {{K::number, "1."}, {K::number, ".2"}}},
        {"1.x", {{K::number, "1."}, {K::identifier, "x"}}},
        {"0x", {{K::number, "0x0"}}},
        {"0xu", {{K::number, "0x0u"}}},
        {"0xFFu 0XaBlL", {{K::number, "0xFFu"}, {K::number, "0XaBlL"}}},
        {"0b102", {{K::number, "0b10"}, {K::number, "2"}}},
        {"0o178 0O7", {{K::number, "0o17"}, {K::number, "8"}, {K::number, "0O7"}}},
        {"0d19 0D5 0d", {{K::number, "0d19"}, {K::number, "0D5"}, {K::number, "0d"}}},
        {"1ex", {{K::number, "1e"}, {K::identifier, "x"}}},
        {"1else", {{K::number, "1el"}, {K::identifier, "se"}}},
        {"2.5e-3f 017 7uLd", {{K::number, "2.5e-3f"}, {K::number, "017"}, {K::number, "7uLd"}}},
    });
}

TEST_F(LexerTest, StringConstantsAreDecodedAndEscaped) {
    check({
        {R"("a\"b\\c\n\t\r\0'")", {{K::string_constant, R"(a\"b\\c\n\t\r\000')"}}},
        {"\"\\u00e9\\x41\\x4G\"",
         {{K::string_constant, "\xC3\xA9"
                               "A\\004G"}}},
        {"\"\\U0001F600\"", {{K::string_constant, "\xF0\x9F\x98\x80"}}},
        {"\"tab\there\x01\x7F\"", {{K::string_constant, "tab\\there\\001\\177"}}},
        {"\"\xE9\"", {{K::string_constant, "\xC3\xA9"}}},
        {"\"\xC0\x81\"", {{K::string_constant, "\\001"}}},
        {"'ab'", {{K::string_constant, "ab"}}},
        {"\"\"", {{K::string_constant, ""}}},
        {"\"a\\\nb\"", {{K::string_constant, "ab"}}},
    });
}

TEST_F(LexerTest, StringWarningsAreKeptByPosition) {
    struct Warned {
        std::string text;
        std::string value;
        std::vector<std::string> messages;
    };
    const std::vector<Warned> cases = {
        {"\"a\\qb\"", "ab", {"Invalid escape sequence"}},
        {"\"\\uD800\"", "", {"Invalid unicode code point"}},
        {"\"\\u12G4\"", "4", {"Invalid unicode escape sequence, expected 4 hex digits"}},
        {"\"\\U1\"", "", {"Invalid unicode escape sequence, expected 8 hex digits"}},
        {"\"\x80x\"", "\xC2\x80x", {"Invalid unicode sequence in source"}},
        {"\"\xE9\\q\"", "\xC3\xA9", {"Invalid unicode sequence in source", "Invalid escape sequence"}},
    };
    int line = 1;
    for (const Warned& c : cases) {
        std::string text = std::string(line - 1, '\n') + "  " + c.text;
        std::vector<Token> tokens = Lexer(text, "warn.vsk").tokenize();
        ASSERT_EQ(tokens.size(), 2u) << c.text;
        EXPECT_EQ(tokens[0].text, c.value) << c.text;
        EXPECT_EQ(string_literal_warnings()[StringLiteralPosition("warn.vsk", line, 3)], c.messages) << c.text;
        ++line;
    }
}

TEST_F(LexerTest, CharacterLiterals) {
    compiler_options().use_character_literals = true;
    check({
        {"'A'", {{K::character_constant, "65"}}},
        {"'\\u00e9'", {{K::character_constant, "233"}}},
        {"'\xC3\xA9'", {{K::character_constant, "233"}}},
        {"'\\n' '\\''", {{K::character_constant, "10"}, {K::character_constant, "39"}}},
        {"'\\x41'", {{K::character_constant, "65"}}},
        {"'ab'", {{K::error, "Invalid character literal"}}},
        {"''", {{K::error, "Invalid character literal"}}},
        {"'\\x4'", {{K::error, "Invalid character literal"}}},
        {"'\xF5\x80\x80\x80'", {{K::error, "Invalid character literal"}}},
        {"'\\q'", {{K::error, "Invalid escape sequence"}}},
        {"\"ab\"", {{K::string_constant, "ab"}}},
    });
}

TEST_F(LexerTest, HeredocsFollowTheTrimMode) {
    const std::string hello = "\"\"\"\n    Hello\n    \"\"\"";
    const std::string spaces = "\"\"\"   \"\"\"";
    const std::string unblank = "\"\"\"x\n  \"\"\"";
    const std::vector<std::pair<int, std::vector<std::pair<std::string, std::string>>>> cases = {
        {1, {{hello, "    Hello\\n"}, {spaces, "   "}, {unblank, "x\\n  "}}},
        {0, {{hello, "\\n    Hello\\n    "}, {spaces, "   "}}},
        {2, {{hello, "    Hello\\n"}, {spaces, ""}, {unblank, "x\\n"}}},
    };
    for (const auto& [mode, texts] : cases) {
        compiler_options().heredoc_trim_mode = mode;
        for (const auto& [text, value] : texts)
            EXPECT_EQ(lex(text), (std::vector<Lexed>{{K::string_constant, value}})) << "mode " << mode << ": " << text;
    }
    check({{"\"\"\"a\\n\"b\"\"\"", {{K::string_constant, "a\\\\n\\\"b"}}}});
}

TEST_F(LexerTest, NativeBlocksEndAtTheirOwnBrace) {
    const std::vector<std::string> bodies = {
        "{ const char* s = \"}\"; }", "{ if (x) { y(); } }", "{ auto r = R\"x(})x\"; }", "{ int n = 1'000; }",
        "{ char c = '}'; // }\n }",   "{ /* } */ }",         "{ auto w = u8R\"(})\"; }",
    };
    for (const std::string& body : bodies) {
        std::vector<Lexed> expected = {
            {K::kw_scriptcpp, "scriptcpp"}, {K::kw_void, "void"},        {K::identifier, "f"},    {K::left_paren, "("},
            {K::right_paren, ")"},          {K::native_cpp_block, body}, {K::identifier, "after"}};
        EXPECT_EQ(lex("scriptcpp void f() " + body + " after"), expected) << body;
    }
    check({{"scriptcpp; {}",
            {{K::kw_scriptcpp, "scriptcpp"}, {K::semicolon, ";"}, {K::left_brace, "{"}, {K::right_brace, "}"}}}});
}

TEST_F(LexerTest, EachErrorBecomesATokenAndADiagnostic) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x \"abc", "Non-terminated string literal"},
        {"x \"\"\"abc\"\"", "Non-terminated string literal"},
        {"x \"a\nb\"", "Multiline strings are not allowed in this application"},
        {"x scriptcpp { {", "unterminated scriptcpp body"},
        {"x scriptcpp { // c", "unterminated scriptcpp body"},
        {"x scriptcpp { \"}", "unterminated C++ string in scriptcpp body"},
        {"x scriptcpp { /* }", "unterminated comment in scriptcpp body"},
        {"x scriptcpp { R\"12345678901234567(", "invalid C++ raw string delimiter in scriptcpp body"},
        {"x scriptcpp { R\"ab", "invalid C++ raw string delimiter in scriptcpp body"},
        {"x scriptcpp { R\"ab( }", "unterminated C++ raw string in scriptcpp body"},
    };
    for (const auto& [text, message] : cases) {
        Lexer lexer("\n" + text, "bad.vsk");
        std::vector<Token> tokens = lexer.tokenize();
        ASSERT_TRUE(lexer.has_errors()) << text;
        ASSERT_EQ(lexer.errors().size(), 1u) << text;
        const Diagnostic& d = lexer.errors()[0];
        size_t error_column = text.find_first_of("\"{", 1) + 1;
        EXPECT_EQ(d.severity, 2);
        EXPECT_EQ(d.message, message) << text;
        EXPECT_EQ(d.file, "bad.vsk");
        EXPECT_EQ(d.line, 2) << text;
        EXPECT_EQ(d.column, int32_t(error_column)) << text;
        EXPECT_TRUE(d.section.empty() && d.section_line == 0 && d.section_column == 0);
        auto error = std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.kind == K::error; });
        ASSERT_NE(error, tokens.end()) << text;
        EXPECT_EQ(error->text, message);
        EXPECT_EQ(error->column, d.column);
        EXPECT_EQ(tokens.back().kind, K::end_of_file);
    }
    compiler_options().allow_multiline_strings = true;
    EXPECT_EQ(lex("\"a\nb\""), (std::vector<Lexed>{{K::string_constant, "a\\nb"}}));
}

TEST_F(LexerTest, ColumnsCountBytes) {
    struct Placed {
        K kind;
        std::string text;
        int32_t line, column;
    };
    const std::vector<std::pair<std::string, std::vector<Placed>>> cases = {
        {"a\tb\r\nc", {{K::identifier, "a", 1, 1}, {K::identifier, "b", 1, 3}, {K::identifier, "c", 2, 1}}},
        {"\"\xC3\xA9\" x", {{K::string_constant, "\xC3\xA9", 1, 1}, {K::identifier, "x", 1, 6}}},
        {"/* a\n b */ y >>= 0x1F",
         {{K::identifier, "y", 2, 7}, {K::shift_right_assign, ">>=", 2, 9}, {K::number, "0x1F", 2, 13}}},
        {"\"\"\"\nx\n\"\"\" z", {{K::string_constant, "x\\n", 1, 1}, {K::identifier, "z", 3, 5}}},
        {"scriptcpp {\n}\n;",
         {{K::kw_scriptcpp, "scriptcpp", 1, 1}, {K::native_cpp_block, "{\n}", 1, 11}, {K::semicolon, ";", 3, 1}}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<Token> tokens = Lexer(text, "c.vsk").tokenize();
        ASSERT_EQ(tokens.size(), expected.size() + 1) << text;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(tokens[i].kind, expected[i].kind) << text << " #" << i;
            EXPECT_EQ(tokens[i].text, expected[i].text) << text << " #" << i;
            EXPECT_EQ(tokens[i].line, expected[i].line) << text << " #" << i;
            EXPECT_EQ(tokens[i].column, expected[i].column) << text << " #" << i;
        }
    }
}

TEST_F(LexerTest, PositionsAndLineOrigins) {
    std::vector<LineOrigin> origins = {{"main.vsk", 1}, {"inc.vsk", 1}, {"inc.vsk", 2}, {"inc.vsk", 3}};
    Lexer lexer("a\n\tb \"x\ny\"\n  c\n\nd", "pre.vsk", &origins);
    compiler_options().allow_multiline_strings = true;
    std::vector<Token> tokens = lexer.tokenize();
    struct Where {
        std::string file;
        int32_t line, column;
        uint64_t start, end;
    };
    const std::vector<Where> expected = {
        {"main.vsk", 1, 1, 0, 1},  {"inc.vsk", 1, 2, 3, 4},   {"inc.vsk", 1, 4, 5, 10},
        {"inc.vsk", 3, 3, 13, 14}, {"pre.vsk", 6, 1, 16, 17}, {"pre.vsk", 6, 2, 0, 0},
    };
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tokens[i].file, expected[i].file) << i;
        EXPECT_EQ(tokens[i].line, expected[i].line) << i;
        EXPECT_EQ(tokens[i].column, expected[i].column) << i;
        EXPECT_EQ(tokens[i].start, expected[i].start) << i;
        EXPECT_EQ(tokens[i].end, expected[i].end) << i;
        EXPECT_FALSE(tokens[i].internal);
    }
    std::vector<Token> empty = Lexer("", "e.vsk").tokenize();
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].kind, K::end_of_file);
    EXPECT_EQ(empty[0].line, 1);
    EXPECT_EQ(empty[0].column, 1);
    EXPECT_EQ(empty[0].file, "e.vsk");
}

} // namespace
