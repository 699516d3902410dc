#include "registry/api_declaration.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

TEST(SplitParameter, SeparatesTypeAndName) {
    struct Case {
        const char* text;
        const char* type;
        const char* name;
    } cases[] = {
        {"const uint64 id", "const uint64", "id"},
        {"const string&in title", "const string&in", "title"},
        {"int&in", "int&in", ""},
        {"\t audio_engine@engine ", "audio_engine@", "engine"},
        {"const string& in", "const string& in", ""},
        {"const x", "const x", ""},
        {"int 2x", "int 2x", ""},
        {"string", "string", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::string type = "stale", name = "stale";
        split_parameter(c.text, type, name);
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
    }
}

TEST(ParseApiDeclaration, ReadsNameParametersAndQualifiers) {
    ApiDeclaration d;
    parse_api_declaration(
        d, "dictionary@ f(const string&in key, array<int, 3>@ list = null, int x = max(1, 2), void) const property");
    ASSERT_TRUE(d.valid);
    EXPECT_EQ(d.return_type, "dictionary@");
    EXPECT_EQ(d.name, "f");
    EXPECT_TRUE(d.is_const);
    EXPECT_TRUE(d.is_property);
    ASSERT_EQ(d.parameters.size(), 3u);
    EXPECT_EQ(d.parameters[0].type, "const string&in");
    EXPECT_EQ(d.parameters[0].name, "key");
    EXPECT_FALSE(d.parameters[0].has_default);
    EXPECT_EQ(d.parameters[1].type, "array<int, 3>@");
    EXPECT_EQ(d.parameters[1].default_value, "null");
    EXPECT_TRUE(d.parameters[1].has_default);
    EXPECT_EQ(d.parameters[2].default_value, "max(1, 2)");

    parse_api_declaration(d, "uint64 get_address()constant");
    EXPECT_TRUE(d.valid);
    EXPECT_FALSE(d.is_const);
    EXPECT_TRUE(d.parameters.empty());
}

TEST(ParseApiDeclaration, RejectsMalformedTexts) {
    for (const char* text : {"", "void f", "void f)", ")void f(", "void (int x)"}) {
        ApiDeclaration d;
        parse_api_declaration(d, text);
        EXPECT_FALSE(d.valid) << text;
        EXPECT_TRUE(d.name.empty()) << text;
    }
    ApiDeclaration d;
    parse_api_declaration(d, "int& (x)");
    EXPECT_EQ(d.return_type, "int&");
}

TEST(StripSuffix, RemovesAndTrimsOnlyOnMatch) {
    std::string text = " const vector &in";
    EXPECT_TRUE(strip_suffix(text, "&in"));
    EXPECT_EQ(text, "const vector");
    EXPECT_FALSE(strip_suffix(text, "@"));
    EXPECT_EQ(text, "const vector");
}

TEST(NormalizeApiType, FoldsArraysAndInt32) {
    struct Case {
        const char* text;
        const char* normalized;
    } cases[] = {
        {" int32 ", "int"},           {"uint32[]", "uint[]"},
        {"array< int32 >", "int[]"},  {"array<array<uint32>>", "uint[][]"},
        {"vector [ ]", "vector [ ]"}, {"string", "string"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_api_type(c.text), c.normalized) << c.text;
}

TEST(ParseApiDeclaration, KeepsABlankPieceBeforeAComma) {
    ApiDeclaration d;
    parse_api_declaration(d, "int f(,int x)");
    ASSERT_EQ(d.parameters.size(), 2u);
    EXPECT_EQ(d.parameters[0].type, "");
    EXPECT_EQ(d.parameters[1].name, "x");
    parse_api_declaration(d, "void f(void)");
    EXPECT_TRUE(d.valid);
    EXPECT_TRUE(d.parameters.empty());
}

TEST(CanonicalApiDeclaration, DropsNamesDefaultsAndSpacing) {
    const char* text = "uint8  get_value ( int x = 3 ,  string s ) const";
    EXPECT_EQ(canonical_api_declaration(text, false), "uint8 get_value(int,string) const");
    EXPECT_EQ(canonical_api_declaration(text, true), "uint8 f(int,string) const");
    EXPECT_EQ(canonical_api_declaration("int length() const property", false), "int length() const property");
    EXPECT_EQ(canonical_api_declaration(") f(", false), ") f(");
}

} // namespace
} // namespace ZOQ::Compiler
