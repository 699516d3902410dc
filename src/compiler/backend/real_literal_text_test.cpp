#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backend/hex_float_literal.h"
#include "semantic/real_literal.h"

namespace ZOQ::Compiler {
namespace {

TEST(RealLiteral, ConvertsWhatItAccepts) {
    struct Case {
        const char* text;
        double value;
        bool float_suffix;
    };
    const Case cases[] = {
        {"1.5", 1.5, false}, {".5", 0.5, false},      {"5.", 5.0, false},        {"1e3", 1000.0, false},
        {"1.0f", 1.0, true}, {"2.5F", 2.5, true},     {"1.5e-3f", 0.0015, true}, {"1e", 1.0, false},
        {"1e+", 1.0, false}, {"1_000.0", 1.0, false}, {"1e22", 1e22, false},     {"0.1", 0.1, false},
    };
    for (const Case& entry : cases) {
        double value = 0;
        bool float_suffix = false;
        ASSERT_TRUE(parse_real_literal(entry.text, value, float_suffix)) << entry.text;
        EXPECT_EQ(value, entry.value) << entry.text;
        EXPECT_EQ(float_suffix, entry.float_suffix) << entry.text;
    }
    for (const char* refused : {"", "10", "0x1.0", "0b1.0", "0d1.0", "e1.0", "-1.0"}) {
        double value = 7;
        bool float_suffix = true;
        EXPECT_FALSE(parse_real_literal(refused, value, float_suffix)) << refused;
        EXPECT_EQ(value, 7);
    }
}

TEST(RealLiteral, InexactFormsTakeTheApproximatePath) {
    double value = 0;
    bool float_suffix = false;
    ASSERT_TRUE(parse_real_literal("0.000000000000000000000000001", value, float_suffix));
    double approximate = 0, factor = 0.1;
    for (int digit = 1; digit <= 27; ++digit, factor *= 0.1)
        if (digit == 27) approximate += factor;
    EXPECT_EQ(value, approximate);
    volatile double ten = 10; // the run-time pow, as the conversion calls it
    ASSERT_TRUE(parse_real_literal("1.0e-30", value, float_suffix));
    EXPECT_EQ(value, 1.0 * std::pow(ten, -30));
    ASSERT_TRUE(parse_real_literal("1e23", value, float_suffix));
    EXPECT_EQ(value, std::pow(ten, 23));
    ASSERT_TRUE(parse_real_literal("1e400", value, float_suffix));
    EXPECT_TRUE(std::isinf(value));
    ASSERT_TRUE(parse_real_literal("1e-99999999", value, float_suffix)); // exponent held at 10000
    EXPECT_EQ(value, 0.0);
    ASSERT_TRUE(parse_real_literal("123456789012345678.5", value, float_suffix));
    EXPECT_NEAR(value, 123456789012345678.5, 64.0);
}

TEST(HexFloatLiteral, WritesTheExactBits) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "0x1.0000000000000p+0"},
        {0.1, "0x1.999999999999ap-4"},
        {-2.5, "-0x1.4000000000000p+1"},
        {0.0, "0x0p+0"},
        {-0.0, "-0x0p+0"},
        {std::numeric_limits<double>::denorm_min(), "0x0.0000000000001p-1022"},
        {1e22, "0x1.0f0cf064dd592p+73"},
        {double(0.1f), "0x1.99999a0000000p-4"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(hex_float_literal(value), expected);
}

} // namespace
} // namespace ZOQ::Compiler
