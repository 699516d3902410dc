/*
 * Folds initializers taken from fully analysed scripts, so parsing, name lookup and folding are
 * exercised together. Each row of the table is put into the body of a function that follows a
 * shared set of enum and global declarations, and the value folded from it is compared with the
 * row's. A nullopt in a row means that the expression must not fold.
 */
#include "bridge/constant_evaluation.h"

#include "frontend/ast.h"
#include "semantic/semantic_test_support.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

const char* declarations = "enum mode { quiet = 3, loud = 9 }\n"
                           "const int base = 40;\n"
                           "const int derived = base + 2;\n"
                           "const uint one = 1;\n"
                           "const uint six = 6;\n"
                           "int changing = 5;\n";

// The folded initializer of the last local of f; nullopt: not a constant.
// (A division by zero also gets its diagnostic; the fold does not look at them.)
std::optional<int64_t> fold(const std::string& declaration) {
    AnalysedScript script = analyse_script(std::string(declarations) + "void f() { " + declaration + "; }");
    // f is appended after the shared declarations, so it is the last statement however many of
    // those there are. A row must end in a variable declaration, because its initializer is what
    // gets folded.
    const auto* function = dynamic_cast<const FuncDeclStmt*>(script.program.back().get());
    const auto* body = dynamic_cast<const BlockStmt*>(function->body.get());
    const auto* variable = dynamic_cast<const VarDeclStmt*>(body->statements.back().get());
    ConstantEvaluation evaluation(script.model);
    return evaluation.evaluate_integer_constant(variable->initializer.get());
}

TEST(ConstantEvaluation, FoldsWithTheRulesOfTheType) {
    struct Case {
        const char* declaration;
        std::optional<int64_t> value;
    };
    // Values are held as int64_t, so the type decides the sign: bit 31 alone is -2147483648 as an
    // int but 2147483648 as a uint. The two right shifts differ on negative numbers: -8 is
    // 0xFFFFFFF8, which >> turns into 0x7FFFFFFC, or 2147483644, while >>> keeps the sign and
    // gives -4.
    const Case cases[] = {
        {"int v = 0x1F", 31},
        {"int v = 0b101", 5},
        {"int v = 0", 0},
        {"double v = 1.5", std::nullopt},
        {"int v = -5", -5},
        {"int v = ~0", 4294967295}, // the complement of an int is a uint
        {"bool v = !false", 1},
        {"int v = 7 / 0", std::nullopt},
        {"int v = 7 % 0", std::nullopt},
        {"int v = -7 / 2", -3},
        {"int v = -7 % 2", -1},
        {"int v = 1 << 32", std::nullopt},
        {"int v = 1 << 31", -2147483648},
        {"uint v = one << 31", 2147483648},
        {"int v = -8 >>> 1", -4},
        {"int v = -8 >> 1", 2147483644},
        {"int v = 2147483647 + 1", -2147483648},
        {"int v = quiet | loud", 11},
        {"int v = derived", 42},
        {"uint v = six | one", 7},
        {"int v = changing", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(fold(c.declaration), c.value) << c.declaration;
}

} // namespace
} // namespace ZOQ::Compiler
