#include "registry/api_configuration_text.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

// `line` stands as a whole line in `text`.
bool holds(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

TEST(ApiConfigurationText, WritesTheRegistryTablesAsEngineEntries) {
    const std::string text = "\n" + api_configuration_text();
    const struct {
        const char* line;
        bool present;
    } rows[] = {
        {"ep 1 1", true}, // the API's string& parameters need unsafe references
        {"enum compression_method", true},
        {"objtype \"timer\" 262145", true}, // a reference type without counting
        {"objmthd \"thread_pool\" \"int get_capacity() property\"", true},
        {"objtype \"int\" 262145", false},  // the kinds table's primitives
        {"func \"void println()\"", false}, // variadic: the add-ons' own forms
    };
    for (const auto& row : rows) EXPECT_EQ(holds(text, row.line), row.present) << row.line;
    // A namespaced function is registered by its own name inside its namespace.
    const size_t function = text.find("\nfunc \"spec::ip_address wildcard_ip_address(");
    ASSERT_NE(function, std::string::npos);
    EXPECT_LT(text.rfind("\nnamespace \"spec\"\n", function), function);
    EXPECT_GT(text.rfind("\nnamespace \"spec\"\n", function), text.rfind("\nnamespace \"\"\n", function));
}

TEST(ApiConfigurationText, LaysOutTheValueTypesThatTheSdkDefines) {
    const std::string program = api_layout_program_text();
    EXPECT_NE(program.find("layout<::aabb>(\"aabb\");"), std::string::npos);
    EXPECT_NE(program.find("layout<::string>(\"string\");"), std::string::npos);
    EXPECT_EQ(program.find("dictionaryValue"), std::string::npos); // no C++ type behind it
    EXPECT_EQ(program.find("layout<::timer>"), std::string::npos); // a reference type
}

} // namespace
} // namespace ZOQ::Compiler
