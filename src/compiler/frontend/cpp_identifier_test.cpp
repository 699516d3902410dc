#include "frontend/cpp_identifier.h"

#include <gtest/gtest.h>

#include "registry/compiler_options.h"

using namespace ZOQ::Compiler;

TEST(CppIdentifier, ReservedNamesGetThePrefix) {
    init_compiler_options(compiler_options());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"player", "player"},
        {"char", "zoq_identifier_char"},
        {"new", "zoq_identifier_new"},
        {"stdin", "zoq_identifier_stdin"},
        {"this", "this"},
        {"Char", "Char"},
        {"__x", "__x"},
        {"ns::class", "ns::zoq_identifier_class"},
        {"::g", "::g"},
        {"a::b::", "a::b::"},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(to_cpp_identifier(name), expected) << name;
}
