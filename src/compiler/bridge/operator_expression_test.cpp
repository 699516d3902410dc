#include "bridge/operator_expression.h"

#include "bridge/bridge_output.h"
#include "bridge/bridge_reach.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

TEST(OperatorExpression, WritesTheOperatorOrNothing) {
    struct Case {
        const char* name;
        const char* argument;
        const char* type;
        const char* expression;
    };
    const Case cases[] = {
        {"opAdd", "b", "", "a + b"},
        {"opAddR", "b", "", "b + a"},
        {"opAdd", "", "", ""},
        {"opShlAssign", "b", "", "a <<= b"},
        {"opAssign", "b", "", "a = b"},
        {"opEquals", "b", "", "a == b"},
        {"opModR", "b", "", "b % a"},
        {"opUShrAssign", "b", "", ""},
        {"opAndR", "b", "", ""},
        {"opCmp", "b", "", "(a < b ? -1 : (b < a ? 1 : 0))"},
        {"opNeg", "", "", "-a"},
        {"opNeg", "b", "", ""},
        {"opPostInc", "b", "", ""},
        {"opPreDec", "", "", "--a"},
        {"opConv", "", "", ""},
        {"opConv", "", "double", "double(a)"},
        {"opShr", "b", "", "a >> b"},
        {"opUShr", "b", "", ""},
        {"opPow", "b", "", ""},
        {"opIndex", "b", "", ""},
        {"opequals", "b", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(operator_expression(c.name, "a", c.argument, c.type), c.expression) << c.name;
}

TEST(EmitBridgeFunction, AppendsLinesAndPublishesByOwner) {
    BridgeResult result;
    PublishedEntryMap entries;
    emit_bridge_function({result, entries}, "one", "int one() { return 1; }", "api", "1 \tint one()");
    emit_bridge_function({result, entries}, "two", "void two() {}", "", "ignored");
    emit_bridge_function({result, entries}, "one", "int one2() { return 2; }", "value", "second");
    EXPECT_EQ(result.text, "int one() { return 1; }\nvoid two() {}\nint one2() { return 2; }\n");
    EXPECT_EQ(result.line_owners, (std::vector<std::string>{"one", "two", "one"}));
    EXPECT_EQ(entries.count("two"), 0u);
    EXPECT_EQ(entries["one"].directive, "value");
    EXPECT_EQ(entries["one"].payload, "second");
    EXPECT_FALSE(contains_name({}, "sound"));
    EXPECT_FALSE(contains_name({"sound@"}, "sound"));
    EXPECT_TRUE(contains_name({"vector", "sound"}, "sound"));
}

TEST(BridgeReach, WholeWordTypeMentions) {
    std::unordered_set<std::string> names;
    EXPECT_TRUE(collect_named_api_types(names, "sound@[] list, dictionary d, dictionary e"));
    EXPECT_TRUE(names.count("sound"));
    EXPECT_TRUE(names.count("dictionary"));
    EXPECT_FALSE(names.count("dictionaryValue"));
    EXPECT_FALSE(collect_named_api_types(names, "sound@[] list, dictionary d"));
    std::unordered_set<std::string> none;
    EXPECT_FALSE(collect_named_api_types(none, "sounds my_sound sound_x"));
    EXPECT_FALSE(collect_named_api_types(none, ""));
}

TEST(BridgeReach, AccessBitsOfGlobalNames) {
    EXPECT_EQ(api_global_access_bits("ARGS", ""), 0x1u);
    EXPECT_EQ(api_global_access_bits("no_such_name", ""), 0x80000000u);
    EXPECT_EQ(api_global_access_bits("no_such_name", "ARGS"), 0x1u);
    ApiFunction accessor;
    accessor.name = "get_ARGS";
    accessor.kind = ApiFunction::property_accessor;
    EXPECT_EQ(api_function_access_bits(accessor), 0x1u);
    accessor.name = "get_";
    EXPECT_EQ(api_function_access_bits(accessor), 0x80000000u);
    const ApiTypeKindEntry* uri = find_api_type_kind("uri");
    ASSERT_NE(uri, nullptr);
    EXPECT_EQ(qualified_api_type_name(*uri), "spec::uri");
}

} // namespace
} // namespace ZOQ::Compiler
