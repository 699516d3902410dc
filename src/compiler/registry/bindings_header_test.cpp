#include "registry/bindings_header.h"
#include "registry/global_function_declaration.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

ApiFunction row(std::string_view declaration, std::string native_name) {
    ApiFunction function = *parse_function_declaration(declaration);
    function.native_name = std::move(native_name);
    return function;
}

TEST(BindingsHeader, EntriesAreTheRuntimeNativeNamesOnce) {
    const std::vector<ApiFunction> functions = {
        row("bool file_exists(const string&in path)", "zoq_fs_file_exists"),
        row("bool exists_too(const string&in path)", "zoq_fs_file_exists"),
        row("string sleep(int ms)", "zoq_bind_sdk_sleep"),
        row("bool is_finite(double x)", "zoq_vusk_is_finite"),
        row("double logb(double x)", "logb"),
        row("int clamp(int v, int a, int b)", "zoq_clamp"),
    };
    ApiObjectType type;
    type.name = "regexp";
    type.methods = {row("bool match(const string&in text)", "zoq_regexp_match")};
    const std::vector<RuntimeEntry> entries = runtime_entries(functions, {type}, {"zoq_clamp"});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].native_name, "zoq_fs_file_exists");
    EXPECT_EQ(entries[0].script_name, "file_exists");
    EXPECT_EQ(entries[1].script_name, "regexp::match");
}

TEST(BindingsHeader, ForwardsRowsWhoseTypesCrossTheCBoundary) {
    const std::vector<ApiFunction> functions = {
        row("string read(const string&in name, const string&in fallback = \"\", bool raw = false)", "zoq_read"),
        row("bool put(const string &in a, int64 x = SOME_CONSTANT, bool b = true)", "zoq_put"),
        row("double split(double x, int&out part)", "zoq_split"),
        row("graphic@ load(const string&in file)", "zoq_load"),
        row("void take(vector v)", "zoq_take"),
        row("bool put(const string& in a, int64 x, bool b)", "zoq_put"),
        row("void exit(int code = 0)", "zoq_exit"),
        row("bool hidden(int a)", "zoq_hidden"),
    };
    const std::unordered_set<std::string> sdk_names = {"hidden"};
    const std::string text = bindings_header_text(runtime_entries(functions, {}, sdk_names), functions, sdk_names);
    EXPECT_NE(text.find("inline string read(const string& a0, const string& a1 = \"\", bool a2 = false) {"),
              std::string::npos);
    EXPECT_NE(text.find("return zoq_bind_take_text(zoq_result);"), std::string::npos);
    // A default that is not a plain literal drops it and every default before it.
    EXPECT_NE(text.find("inline bool put(const string& a0, int64 a1, bool a2 = true) {"), std::string::npos);
    EXPECT_EQ(text.find("inline bool put(", text.find("inline bool put(") + 1), std::string::npos)
        << "a second row of the same C++ signature";
    EXPECT_NE(text.find("inline double split(double a0, int& a1) {"), std::string::npos);
    EXPECT_NE(text.find("zoq_bind_call(zoq_split(2, zoq_args, &zoq_result), \"split\");"), std::string::npos);
    for (const char* absent : {"inline graphic", " take(", " exit(", " hidden("})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    for (const char* declared : {"int zoq_load(size_t count", "int zoq_take(size_t count", "int zoq_exit(size_t count"})
        EXPECT_NE(text.find(declared), std::string::npos) << declared;
}

TEST(BindingsHeader, StubsCoverWhatTheRuntimeSourcesDoNotDefine) {
    std::unordered_set<std::string> implemented;
    collect_runtime_entry_definitions("\nZOQ_RUNTIME_ENTRY(zoq_a) {\n}\n  ZOQ_RUNTIME_ENTRY(zoq_indented)\n",
                                      implemented);
    EXPECT_EQ(implemented, (std::unordered_set<std::string>{"zoq_a"}));
    const std::string stubs = runtime_stubs_text({{"zoq_a", "a"}, {"zoq_b", "type::b"}}, implemented);
    EXPECT_EQ(stubs.find("zoq_a,"), std::string::npos);
    EXPECT_NE(stubs.find("ZOQ_RUNTIME_STUB(zoq_b, \"type::b\")"), std::string::npos);
}

} // namespace
} // namespace ZOQ::Compiler
