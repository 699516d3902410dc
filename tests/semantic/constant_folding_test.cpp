/*
 * Runs short script expressions through the compiler's analysis, folds them and compares the
 * outcome with a table of expected texts. Enum values go through fold_constant, which yields a
 * 64-bit integer, an ambiguity or diagnostics, while variable initializers go through
 * evaluate_constant, which also reports width, signedness and floating type. The two differ on
 * purpose-built edge cases such as the smallest integer divided by -1. Other tests check literal
 * reading and the detection of zero divisors and zero literals.
 */
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/constant_folding.h"
#include "semantic/numeric_types.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// Folds `expression` as the value of an enum on the line after `prelude`;
// the expression starts at column 18. Gives the value, or the diagnostics as
// "line:column: message".
std::string fold_text(const std::string& expression, const std::string& prelude = "") {
    AnalysedScript script = analyse_script(prelude + "\nenum Probe { P = " + expression + " }\n");
    // Points into the script's syntax tree, so the script must outlive the probe.
    const auto* probe = dynamic_cast<const EnumDeclStmt*>(script.program.back().get());
    if (!probe || probe->values.empty()) return "no probe";
    // Both tables are empty, so names can be resolved only from the analysed model.
    const ComputedEnumValues computed;
    const ConstantGlobals globals;
    ConstantFoldContext context{script.model, computed, globals, "", "P", "test.zoq", {}, 0};
    const ConstantValue result = fold_constant(context, probe->values[0].value.get());
    // An ambiguous name is a result of its own, separate from a value and from the diagnostics.
    if (result.status == fold_ambiguous) return "ambiguous " + result.name;
    if (result.status == fold_value) return std::to_string(result.value);
    std::string errors;
    // Joins several diagnostics with a bar, so a row also checks their number and order.
    for (const Diagnostic& diagnostic : context.diagnostics)
        errors += (errors.empty() ? "" : " | ") + std::to_string(diagnostic.line) + ":" +
                  std::to_string(diagnostic.column) + ": " + diagnostic.message;
    return errors;
}

const std::string not_constant = "enum value 'P' is not an integer constant expression";

// Shifts work on 32 bits: 1 << 32 has its count masked to 0 and gives 1, and 4294967296 << 1 loses
// its high bits and gives 0. The operator >> fills with zeros, so -1 >> 28 is 15, while >>> keeps
// the sign, so -16 >>> 2 is -4. Narrowing keeps the low bits: int16(70000) is 70000 - 65536 =
// 4464. A leading zero does not mean octal.
TEST(ConstantFolding, LiteralsOperatorsAndConversions) {
    const std::pair<const char*, std::string> cases[] = {
        {"0x7FFFFFFFFFFFFFFF", "9223372036854775807"},
        {"18446744073709551615", "-1"},
        {"0xFFFFFFFFFFFFFFFF", "-1"},
        {"0x8000000000000000", "-9223372036854775808"},
        {"010", "10"},
        {"0b101", "5"},
        {"18446744073709551616", "2:18: integer literal is outside the supported uint64 range"},
        {"1.9", "1"},
        {"1e3", "1000"},
        {"2.5 - 1", "1"},
        {"-7 / 2", "-3"},
        {"-7 % 2", "-1"},
        {"7 / 0", "2:20: Divide by zero"},
        {"7 % 0", "2:20: Divide by zero"},
        {"1 << 31", "-2147483648"},
        {"1 << 32", "1"},
        {"-1 >> 28", "15"},
        {"-16 >>> 2", "-4"},
        {"4294967296 << 1", "0"},
        {"6 & 3 | 8 ^ 1", "11"},
        {"~0", "-1"},
        {"+5", "5"},
        {"int8(200)", "-56"},
        {"uint8(-1)", "255"},
        {"uint(-1)", "4294967295"},
        {"int64(-1)", "-1"},
        {"int16(70000)", "4464"},
        {"\"text\"", "2:18: Can't implicitly convert from 'const string' to 'int&'."},
        {"true", "2:18: " + not_constant},
        {"1 == 1", "2:23: " + not_constant},
        {"!1", "2:18: " + not_constant},
        {"max(1)", "2:23: " + not_constant},
        {"undeclared", "2:18: No matching symbol 'undeclared'"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(fold_text(expression), expected) << expression;
}

// 64-bit arithmetic wraps, so the largest value times 2 gives -2. Dividing the smallest value by
// -1 is undefined in C++, yet here it must return the smallest value. Shift counts keep their low
// five bits: -1 becomes 31, and 100 becomes 4, so 1 << 100 is 16. A real such as 9.2e18 converts
// because it fits in int64, and 1e30 does not.
TEST(ConstantFolding, OverflowWrapsAndNeverExecutesUndefinedBehaviour) {
    const std::pair<const char*, std::string> cases[] = {
        {"(-9223372036854775807 - 1) / -1", "-9223372036854775808"},
        {"(-9223372036854775807 - 1) % -1", "0"},
        {"9223372036854775807 + 1", "-9223372036854775808"},
        {"-9223372036854775807 - 2", "9223372036854775807"},
        {"9223372036854775807 * 2", "-2"},
        {"-(-9223372036854775807 - 1)", "-9223372036854775808"},
        {"1 << -1", "-2147483648"},
        {"1 << 100", "16"},
        {"-1 >>> 63", "-1"},
        {"int8(-9223372036854775807 - 1)", "0"},
        {"9.2e18", "9200000000000000000"},
        {"1e30", "2:18: " + not_constant},
        {"1e400", "2:18: " + not_constant},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(fold_text(expression), expected) << expression;
}

// Red is 0 in First and 1 in Second. Alone it comes back as ambiguous, but an operator or a cast
// to int turns that into an error, while a cast to an enum or a qualified name picks one value.
// Red + Red reports the error twice, at the operator.
TEST(ConstantFolding, AmbiguousEnumValues) {
    const std::string enums = "enum First { Red }\nenum Second { Blue, Red }";
    const std::pair<const char*, std::string> cases[] = {
        {"Red", "ambiguous Red"},
        {"-Red", "3:18: Illegal operation on this datatype"},
        {"Red + 1", "3:22: Found multiple matching enum values"},
        {"Red + Red", "3:22: Found multiple matching enum values | 3:22: Found multiple matching enum values"},
        {"First(Red)", "0"},
        {"Second(Red)", "1"},
        {"int(Red)", "3:18: Found multiple matching enum values"},
        {"Second::Red", "1"},
        {"Second::Green", "3:18: No matching symbol 'Second::Green'"},
        {"Blue", "0"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(fold_text(expression, enums), expected) << expression;
}

// One reading of integer literals for enum folding, constant evaluation,
// the small-constant test and literal typing.
TEST(ConstantFolding, OneLiteralTableForEveryPath) {
    struct Case {
        const char* text;
        const char* folded; // as an enum value, or the error; null: the lexer splits the text
        uint64_t bits;
        const char* type; // empty: not an integer literal
    };
    const char* range = "2:18: integer literal is outside the supported uint64 range";
    // Plain decimals take the first of int, int64 and uint64 that fits, so 2147483648 is int64.
    // Hexadecimal ones go from uint to uint64, so 0xFFFFFFFF is still uint. The folded column
    // shows the bits as int64, which makes 9223372036854775808 negative.
    const Case cases[] = {
        {"0", "0", 0, "int"},
        {"010", "10", 10, "int"},
        {"0b101", "5", 5, "uint"},
        {"0o17", nullptr, 15, "uint"},
        {"0d255", nullptr, 255, "int"},
        {"0x1F", "31", 31, "uint"},
        {"0xFFFFFFFF", "4294967295", 0xFFFFFFFF, "uint"},
        {"0x100000000", "4294967296", 0x100000000, "uint64"},
        {"1'000'000", nullptr, 1000000, "int"},
        {"1_000", nullptr, 1000, "int"},
        {"2147483647", "2147483647", 2147483647, "int"},
        {"2147483648", "2147483648", 2147483648u, "int64"},
        {"9223372036854775808", "-9223372036854775808", 9223372036854775808u, "uint64"},
        {"18446744073709551615", "-1", UINT64_MAX, "uint64"},
        {"18446744073709551616", range, 0, ""},
        {"0x10000000000000000", range, 0, ""},
        {"0x1G", nullptr, 0, ""},
    };
    const CompilationModel model;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Rows without a folded text skip the script, but still test the two readers below.
        if (c.folded) {
            EXPECT_EQ(fold_text(c.text), c.folded);
        }
        // The node is built by hand, so the text reaches the evaluator without passing through the
        // lexer.
        NumberExpr number;
        number.text = c.text;
        const IntegerLiteral literal = read_integer_literal(c.text);
        const ConstantResult constant = evaluate_constant(&number, model);
        // An empty type marks text that both readers must reject, so the type and bit checks are
        // skipped.
        if (*c.type == 0) {
            EXPECT_NE(literal.status, LiteralStatus::value);
            EXPECT_FALSE(constant.valid);
            continue;
        }
        EXPECT_EQ(integer_literal_type(literal), c.type);
        EXPECT_TRUE(constant.valid);
        EXPECT_EQ(static_cast<uint64_t>(constant.bits), c.bits);
    }
    // The loop accepts any failure status; this pins down the one for a number that is too large.
    EXPECT_EQ(read_integer_literal("18446744073709551616").status, LiteralStatus::out_of_range);
}

// The type label matters as much as the number. N is 100 + 100 stored in int8, which is -56, so N
// + 1 gives -55. In 1 << (A + 32) the count 42 is masked to 10, giving 1024. Unlike enum folding,
// the smallest value divided by -1 is invalid here.
TEST(ConstantFolding, ConstantEvaluation) {
    const auto evaluate = [](const std::string& expression) {
        // The helper constants come first and P last, since the probe is taken from the end of the
        // program.
        AnalysedScript script = analyse_script("const int8 N = 100 + 100;\nconst int A = 10;\nconst double D = 2;\n"
                                               "namespace S { const int B = 4; }\nconst int64 P = " +
                                               expression + ";");
        const auto* probe = dynamic_cast<const VarDeclStmt*>(script.program.back().get());
        const ConstantResult c = evaluate_constant(probe->initializer.get(), script.model);
        // Overflow is tested before validity, so it keeps its own label.
        if (c.overflow) return std::string("overflow");
        if (!c.valid) return std::string("invalid");
        if (c.is_float) return "float" + std::to_string(c.width) + " " + std::to_string(c.value);
        // The bits are printed as a signed number even for unsigned types, so uint64(1e19) appears
        // as 1e19 - 2^64 = -8446744073709551616.
        return std::string(c.is_unsigned ? "uint" : "int") + std::to_string(c.width) + " " + std::to_string(c.bits);
    };
    const std::pair<const char*, const char*> cases[] = {
        {"-1", "int32 -1"},
        {"-0x80000000", "int32 -2147483648"},
        {"1.5f + 2", "float32 3.500000"},
        {"1.5f + 2.0", "float64 3.500000"},
        {"7 / 2", "int32 3"},
        {"7 / 0", "invalid"},
        {"7.0 / 0.0", "invalid"},
        {"7.0 / -0.0", "float64 0.000000"},
        {"7.5f / -0", "invalid"},
        {"7.5 % 2", "float64 1.500000"},
        {"-7.5f % 2", "float32 -1.500000"},
        {"7 % 0.0", "invalid"},
        {"7.5 % -0.0", "float64 0.000000"},
        {"7 % 2", "int32 1"},
        {"-7 % 0", "invalid"},
        {"2147483647 + 1", "int32 2147483648"},
        {"(-9223372036854775807 - 1) / -1", "invalid"},
        {"(-2147483647 - 1) % -1", "invalid"},
        {"0xFFFFFFFFFFFFFFFF * 3", "uint64 -3"},
        {"A * 3 + 1", "int32 31"},
        {"1 << 4 | 1", "int32 17"},
        {"1 << (A + 32)", "int32 1024"},
        {"-A >> 28", "int32 15"},
        {"-A >>> 1", "int32 -5"},
        {"~A", "uint32 -11"},
        {"(A ^ 15) & ~A", "int32 5"},
        {"N + 1", "int32 -55"},
        {"uint8(A - 11) + int64(A) ** 12", "int64 1000000000255"},
        {"0xFFFFFFFF / 7 - A", "int32 613566746"},
        {"int64(-2) ** 63", "overflow"},
        {"double(A) ** 1024", "overflow"},
        {"D ** 40", "float64 1099511627776.000000"},
        {"float(16777217)", "float32 16777216.000000"},
        {"int(2.9) + int(-2.9)", "int32 0"},
        {"int(1e20)", "int32 -2147483648"},
        {"int8(1e20)", "int8 0"},
        {"uint(-1.5)", "uint32 4294967295"},
        {"uint64(1e19)", "uint64 -8446744073709551616"},
        {"S::B ** 2", "int32 16"},
        {"2 > 1 ? 10 : 20", "invalid"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(evaluate(expression), expected) << expression;
}

// A divisor is zero by its folded value in its own type; a real one only as +0.0.
TEST(ConstantFolding, ZeroDivisors) {
    // uint8(256) wraps to 0 and counts as zero, but 4294967296 keeps its 64 bits and does not. 0.0
    // * -1.0 gives -0.0, which is nonzero here. The variable v is not constant, and 5 / 0 has no
    // value, so both are unknown.
    const std::pair<const char*, const char*> cases[] = {
        {"2 - 2", "zero"},
        {"-uint(0.0)", "zero"},
        {"uint8(256)", "zero"},
        {"Z", "zero"},
        {"R", "zero"},
        {"E::none", "zero"},
        {"1.0 - 1.0", "zero"},
        {"0.0 * -1.0", "nonzero"},
        {"-0.0", "nonzero"},
        {"int64(1) << 32", "nonzero"},
        {"4294967296", "nonzero"},
        {"0.5", "nonzero"},
        {"5 / 0", "unknown"},
        {"v", "unknown"},
        {"1 == 1 ? 0 : 1", "unknown"},
    };
    for (const auto& [divisor, expected] : cases) {
        // The parentheses make the whole tested expression the right operand of the division.
        AnalysedScript script = analyse_script("const int Z = 1 - 1;\nconst double R = 0;\nenum E { none }\nint v;\n"
                                               "const double P = 1.0 / (" +
                                               std::string(divisor) + ");");
        const auto* probe = dynamic_cast<const VarDeclStmt*>(script.program.back().get());
        const auto* division = dynamic_cast<const BinaryExpr*>(probe->initializer.get());
        // An empty optional means that the divisor could not be folded, so it must be tested
        // before the value is read.
        const std::optional<bool> zero = is_zero_divisor(division->right.get(), script.model);
        EXPECT_EQ(!zero ? "unknown" : *zero ? "zero" : "nonzero", std::string(expected)) << divisor;
    }
}

TEST(ConstantFolding, ZeroLiterals) {
    // A zero may carry a fraction, a suffix, an exponent or a hexadecimal prefix.
    for (const char* text : {"0", "0.0", "0.0f", "0e5", "0x0"}) {
        NumberExpr number;
        number.text = text;
        EXPECT_TRUE(is_zero_literal(&number)) << text;
    }
    // In 0x0f the f is a digit, making 15, whereas in 0.0f it is a suffix.
    for (const char* text : {"0x0f", "1", "0.5", "false"}) {
        NumberExpr number;
        number.text = text;
        EXPECT_FALSE(is_zero_literal(&number)) << text;
    }
}

} // namespace
} // namespace ZOQ::Compiler
