#include "registry/type_spelling_code.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

TEST(ClassifyTypeSpelling, FirstMatchingTestWins) {
    struct Case {
        const char* spelling;
        int32_t code;
    } cases[] = {
        {"int", 7},
        {"INT", 7},
        {" int ", 7},
        {"uint", 8},
        {"const int &in", 15},
        {"int&", 15},
        {"uint8&", 4},
        {"const uint8 &in", 4},
        {"const double &in", 12},
        {"array<float>@", 11},
        {"string@", 14},
        {"const string &in", 14},
        {"array<string>@", 14},
        {"void", 1},
        {"void@", 15},
        {"voidptr", 0},
        {"boolean", 2},
        {"int64", 9},
        {"uint64", 10},
        {"size_t", 13},
        {"uintptr_t", 13},
        {"int16", 5},
        {"uint16", 6},
        {"int8", 3},
        {"int32", 7},
        {"uint32", 8},
        {"dictionary@", 15},
        {"vector", 0},
        {"", 0},
        {" \t\n", 0},
        {"vector*", 15},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_type_spelling(c.spelling), c.code) << '"' << c.spelling << '"';
}

} // namespace
} // namespace ZOQ::Compiler
