#include "bridge/bridge_type_class.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

// Foo pooled under 12, vec crossing by value, a boxed value type, enums.
BridgeTypeContext sample_context() {
    BridgeTypeContext context;
    context.pooled_types = {{"Foo", 12}};
    context.value_types = {"vec"};
    context.held_value_types = {{"quat", {7, "quat"}}};
    context.enum_types = {"ns::mode", "mode"};
    context.enum_qualified_names = {{"mode", "ns::mode"}};
    context.callback_types = {"timer_callback"};
    return context;
}

struct Case {
    const char* spelling;
    bool as_result;
    BridgeTypeKind kind;
    const char* text;
    int32_t type_code;
    bool is_output;
};

TEST(ClassifyBridgeType, FollowsTheSpelling) {
    using K = BridgeTypeKind;
    const Case cases[] = {
        {"const int &in", false, K::plain, "int", 0, false},
        {"int&in", false, K::plain, "int", 0, false},
        {" int ", false, K::plain, "int", 0, false},
        {"int &out", false, K::plain, "int", 0, true},
        {"int & inout", false, K::plain, "int", 0, true},
        {"int &out", true, K::unsupported, "", 0, false},
        {"int32", false, K::plain, "int32", 0, false},
        {"int32[]", false, K::unsupported, "", 0, false},
        {"array<uint32>", false, K::unsupported, "", 0, false},
        {"int[]", false, K::encoded_array, "int", 0, false},
        {"array<int>", false, K::encoded_array, "int", 0, false},
        {"const int[] &in", false, K::encoded_array, "int", 0, false},
        {"string[]@", true, K::encoded_array, "string", 0, false},
        {"int[][]", false, K::unsupported, "", 0, false},
        {"Foo@[]", false, K::unsupported, "", 0, false},
        {"Foo@", true, K::pooled_object, "Foo", 12, false},
        {"Foo@+", false, K::pooled_object, "Foo", 12, false},
        {"Foo@ &inout", false, K::pooled_object, "Foo", 12, true},
        {"Foo@ &inout", true, K::unsupported, "", 0, false},
        {"const Foo &in", false, K::pooled_object, "Foo", 12, false},
        {"const Foo &in", true, K::unsupported, "", 0, false},
        {"Foo", false, K::unsupported, "", 0, false},
        {"any@", false, K::shared_handle, "any", 0, false},
        {"dictionary@", true, K::shared_handle, "dictionary", 0, false},
        {"dictionary", false, K::unsupported, "", 0, false},
        {"any@ &out", false, K::unsupported, "", 0, false},
        {"timer_callback@", false, K::callback, "timer_callback", 0, false},
        {"timer_callback@", true, K::unsupported, "", 0, false},
        {"mode", false, K::enum_value, "ns::mode", 0, false},
        {"ns::mode", false, K::enum_value, "ns::mode", 0, false},
        {"vec", false, K::value_type, "vec", 0, false},
        {"vec[]", false, K::value_type_array, "vec", 0, false},
        {"vec[] &out", false, K::unsupported, "", 0, false},
        {"quat &in", false, K::held_value, "quat", 7, false},
        {"int const", false, K::plain, "int", 0, false},
        {"", false, K::unsupported, "", 0, false},
        {"  ", true, K::unsupported, "", 0, false},
    };
    BridgeTypeContext context = sample_context();
    for (const Case& c : cases) {
        BridgeTypeClass type = classify_bridge_type(c.spelling, context, c.as_result);
        EXPECT_EQ(type.kind, c.kind) << c.spelling << (c.as_result ? " (result)" : "");
        EXPECT_EQ(type.text, c.text) << c.spelling;
        EXPECT_EQ(type.type_code, c.type_code) << c.spelling;
        EXPECT_EQ(type.is_output, c.is_output) << c.spelling;
    }
}

TEST(ClassifyBridgeType, NestedAndHandleArraysNeedTheirCodecs) {
    BridgeTypeContext context = sample_context();
    context.array_codecs = {"aint", "h12"};
    EXPECT_EQ(classify_bridge_type("int[][]", context, false).text, "aint");
    EXPECT_EQ(classify_bridge_type("Foo@[]", context, true).text, "h12");
    EXPECT_EQ(classify_bridge_type("Foo@[][]", context, false).kind, BridgeTypeKind::unsupported);
}

TEST(ClassifyBridgeType, ConstIsStrippedOnlyAsAWord) {
    BridgeTypeContext context = sample_context();
    context.value_types.insert("my");
    context.value_types.insert("myconst");
    EXPECT_EQ(classify_bridge_type("myconst", context, false).text, "myconst");
}

TEST(BridgeValueSpelling, DropsTheReferenceOfByValueTypes) {
    BridgeTypeContext context = sample_context();
    EXPECT_EQ(bridge_value_spelling("const string &", context), "string");
    EXPECT_EQ(bridge_value_spelling("vec &", context), "vec");
    EXPECT_EQ(bridge_value_spelling("Foo &", context), "Foo &");
    EXPECT_EQ(bridge_value_spelling(" const int &in ", context), "const int &in");
}

} // namespace
} // namespace ZOQ::Compiler
