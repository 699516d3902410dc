#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/constant_folding.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// Folds `expression` as the value of an enum on the line after `prelude`;
// the expression starts at column 18. Gives the value, or the diagnostics as
// "line:column: message".
std::string fold_text(const std::string& expression, const std::string& prelude = "") {
    AnalysedScript script = analyse_script(prelude + "\nenum Probe { P = " + expression + " }\n");
    const auto* probe = dynamic_cast<const EnumDeclStmt*>(script.program.back().get());
    if (!probe || probe->values.empty()) return "no probe";
    const ComputedEnumValues computed;
    const ConstantGlobals globals;
    ConstantFoldContext context{script.model, computed, globals, "", "P", "test.zoq", {}, 0};
    const ConstantValue result = fold_constant(context, probe->values[0].value.get());
    if (result.status == fold_ambiguous) return "ambiguous " + result.name;
    if (result.status == fold_value) return std::to_string(result.value);
    std::string errors;
    for (const Diagnostic& diagnostic : context.diagnostics)
        errors += (errors.empty() ? "" : " | ") + std::to_string(diagnostic.line) + ":" +
                  std::to_string(diagnostic.column) + ": " + diagnostic.message;
    return errors;
}

const std::string not_constant = "enum value 'P' is not an integer constant expression";

TEST(ConstantFolding, LiteralsOperatorsAndConversions) {
    const std::pair<const char*, std::string> cases[] = {
        {"0x7FFFFFFFFFFFFFFF", "9223372036854775807"},
        {"18446744073709551615", "-1"},
        {"0xFFFFFFFFFFFFFFFF", "-1"},
        {"0x8000000000000000", "-9223372036854775808"},
        {"010", "8"},
        {"0b101", "2:18: " + not_constant},
        {"18446744073709551616", "2:18: " + not_constant},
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
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(fold_text(expression, enums), expected) << expression;
}

} // namespace
} // namespace ZOQ::Compiler
