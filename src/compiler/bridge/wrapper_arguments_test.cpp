/*
 * Checks the text that decode_wrapper_arguments and encode_wrapper_result generate, comparing it
 * with expected strings instead of running it as a script. One context feeds the tests: it sorts
 * the type names by the way they cross the bridge. Parameter lists come from parsing a whole
 * declaration, so the decoding tests depend on the declaration parser too. The result tests put
 * the word CALL in place of a member call and cover both the form without arguments and the form
 * with statements around the call.
 */
#include "bridge/wrapper_arguments.h"

#include "registry/api_declaration.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

BridgeTypeContext sample_context() {
    // The numbers come back in the helper names: 12 in __zoq_api_get_12 and __zoq_api_put_12, 7 in
    // __zoq_api_hget_7 and __zoq_api_hput_7.
    BridgeTypeContext context;
    context.pooled_types = {{"Foo", 12}};
    context.enum_types = {"ns::mode", "mode", "color"};
    context.enum_qualified_names = {{"mode", "ns::mode"}};
    context.registry_enum_types = {"color"};
    context.held_value_types = {{"quat", {7, "quat"}}};
    return context;
}

std::vector<ApiParameter> parameters_of(const char* declaration) {
    ApiDeclaration parsed;
    parse_api_declaration(parsed, declaration);
    // A failed expectation does not stop the helper, so a bad declaration is reported with its
    // text and the test goes on.
    EXPECT_TRUE(parsed.valid) << declaration;
    return parsed.parameters;
}

TEST(DecodeWrapperArguments, BuildsTheWrapperPieces) {
    BridgeTypeContext context = sample_context();
    // Strings and integers pass unchanged and an int output needs no conversion, so nothing is
    // placed around the call. The handle travels as a uint64 and is looked up inside the call.
    WrapperArguments a = decode_wrapper_arguments(parameters_of("void f(const string &in s, int &out n, Foo@ f)"),
                                                  context, "uint64 self");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.parameters, "uint64 self, string p0, int &inout p1, uint64 p2");
    EXPECT_EQ(a.call_arguments, "p0, p1, __zoq_api_get_12(p2)");
    EXPECT_EQ(a.declared_parameters, "const string &in s, int &out n, Foo@ f");
    EXPECT_EQ(a.before_call, "");
    EXPECT_EQ(a.after_call, "");

    // References to converted types go through a local __zoq_written_pN that is filled before the
    // call and written back after it.
    a = decode_wrapper_arguments(parameters_of("void f(Foo@ &inout, ns::mode &out m, const array<int> &inout v)"),
                                 context, "");
    EXPECT_EQ(a.parameters, "uint64 &inout p0, int &inout p1, string &inout p2");
    EXPECT_EQ(a.call_arguments, "__zoq_written_p0, __zoq_written_p1, __zoq_written_p2");
    EXPECT_EQ(a.before_call, "Foo@ __zoq_written_p0 = __zoq_api_get_12(p0); "
                             "ns::mode __zoq_written_p1 = ns::mode(p1); "
                             "array<int>@ __zoq_written_p2 = __zoq_api_dec_int(p2); ");
    EXPECT_EQ(a.after_call, "p0 = __zoq_api_put_12(__zoq_written_p0); p1 = int(__zoq_written_p1); "
                            "p2 = __zoq_api_enc_int(__zoq_written_p2); ");
    // An unnamed parameter takes the wrapper's name, here p0, while named ones keep their own.
    EXPECT_EQ(a.declared_parameters, "Foo@ &inout p0, ns::mode &out m, const array<int> &inout v");
}

TEST(DecodeWrapperArguments, EnumsDefaultsAndFailures) {
    BridgeTypeContext context = sample_context();
    // A default value stays in the member's own list only. The registry enum color is cast back
    // from int, but mode passes as the bare integer.
    WrapperArguments a = decode_wrapper_arguments(parameters_of("void f(color c = RED, mode m, quat q)"), context, "");
    EXPECT_EQ(a.call_arguments, "color(p0), p1, __zoq_api_hget_7(p2).items[0]");
    EXPECT_EQ(a.parameters, "int p0, int p1, uint64 p2");
    EXPECT_EQ(a.declared_parameters, "color c = RED, mode m, quat q");

    // A Foo by value cannot be decoded. The pieces built before it remain, so ok has to be tested
    // before the strings are used.
    a = decode_wrapper_arguments(parameters_of("void f(int x, Foo y)"), context, "uint64 self");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.parameters, "uint64 self, int p0");
    EXPECT_EQ(a.call_arguments, "p0");

    a = decode_wrapper_arguments({}, context, "uint64 self");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.parameters, "uint64 self");
    EXPECT_EQ(a.call_arguments, "");
}

struct ResultCase {
    const char* spelling;
    const char* return_type;
    const char* body;
};

TEST(EncodeWrapperResult, DirectForms) {
    BridgeTypeContext context = sample_context();
    // With vec listed as a value type, vec[] comes back as a handle, while int[] is encoded into a
    // string.
    context.value_types = {"vec"};
    const ResultCase cases[] = {
        {" void ", "void", "CALL;"},
        {"Foo@", "uint64", "return __zoq_api_put_12(CALL);"},
        {"int[]", "string", "return __zoq_api_enc_int(CALL);"},
        {"mode", "int", "return int(CALL);"},
        {"const string &", "string", "return CALL;"},
        {"any@", "any@", "return CALL;"},
        {"vec[]", "vec[]@", "return CALL;"},
        {"quat", "uint64",
         "__zoq_api_box_7 held_result; held_result.items.insert_last(CALL); return __zoq_api_hput_7(held_result);"},
    };
    for (const ResultCase& c : cases) {
        std::string return_type, body;
        ASSERT_TRUE(encode_wrapper_result(c.spelling, context, return_type, body, "CALL", nullptr)) << c.spelling;
        EXPECT_EQ(return_type, c.return_type) << c.spelling;
        EXPECT_EQ(body, c.body) << c.spelling;
    }
    for (const char* refused : {"void@", "void &", "int &out", "Foo", "const Foo &"}) {
        // Both outputs start with a known text, so the joined comparison shows that a refusal
        // changed neither.
        std::string return_type = "kept", body = "kept";
        EXPECT_FALSE(encode_wrapper_result(refused, context, return_type, body, "CALL", nullptr)) << refused;
        EXPECT_EQ(return_type + body, "keptkept") << refused;
    }
}

TEST(EncodeWrapperResult, StatementFormWritesBackBeforeReturning) {
    BridgeTypeContext context = sample_context();
    WrapperArguments a;
    a.before_call = "mode __zoq_written_p1 = mode(p1); ";
    a.after_call = "p1 = int(__zoq_written_p1); ";
    std::string return_type, body;
    // The result waits in a local because after_call has to run between the call and the return.
    ASSERT_TRUE(encode_wrapper_result("const string &", context, return_type, body, "CALL", &a));
    EXPECT_EQ(return_type, "string");
    EXPECT_EQ(body, "mode __zoq_written_p1 = mode(p1); string __zoq_api_result = CALL; p1 = int(__zoq_written_p1); "
                    "return __zoq_api_result;");
    ASSERT_TRUE(encode_wrapper_result("Foo@+", context, return_type, body, "CALL", &a));
    EXPECT_NE(body.find("Foo@ __zoq_api_result = CALL; "), std::string::npos);
    // The local keeps the enum type; the conversion to int happens only in the return statement.
    ASSERT_TRUE(encode_wrapper_result("mode", context, return_type, body, "CALL", &a));
    EXPECT_NE(body.find("mode __zoq_api_result = CALL; "), std::string::npos);
    EXPECT_TRUE(body.ends_with("return int(__zoq_api_result);"));
    // Without a result there is no local and no return, so after_call ends the body.
    ASSERT_TRUE(encode_wrapper_result("void", context, return_type, body, "CALL", &a));
    EXPECT_EQ(body, "mode __zoq_written_p1 = mode(p1); CALL; p1 = int(__zoq_written_p1); ");
}

} // namespace
} // namespace ZOQ::Compiler
