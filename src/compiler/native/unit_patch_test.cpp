#include "native/unit_patch.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

// A unit of a declaration and four definitions; `at` and `body` replace the
// body of one of them.
std::string unit(int at = -1, const std::string& body = "") {
    std::string text = "const char* __zoq_literals_1();\n\n";
    const char* bodies[] = {"{ return \"}\"; }", "{\n    if (x) { return '{'; }\n    return 1; /* } */\n}",
                            "{ return R\"zoq(})zoq\"[0]; }", "{ return 3; } // {"};
    for (int f = 0; f < 4; ++f)
        text += "int f" + std::to_string(f) + "(int x) " + (f == at ? body : bodies[f]) + "\n\n";
    return text;
}

// A macro defined before the third definition, which blanking it would lose.
std::string with_macro(std::string text) { return text.insert(text.find("int f2"), "#define A 1\n"); }

TEST(UnitPatchText, KeepsWhatTheChangedBodiesNeedAndLeavesTheRestAsLineBreaks) {
    const std::string changed = "{\n    if (x) { return '}'; }\n    return 2; /* { */\n}";
    const std::string patch = "const char* __zoq_literals_1();\n\n\n\n"
                              "int f1(int x) " +
                              changed + "\n\n\n\n\n\n";
    const struct {
        const char* edit;
        std::string old_text, new_text;
        std::optional<std::string> patch;
    } cases[] = {
        {"a body, with braces in literals and comments", unit(), unit(1, changed), patch},
        {"nothing", unit(), unit(), std::nullopt},
        {"a definition's head", unit(), "int f0(long x) { return \"}\"; }\n\n" + unit().substr(unit().find("int f1")),
         std::nullopt},
        {"a declaration", unit(), "const char* __zoq_literals_2();\n\n" + unit().substr(unit().find("int f0")),
         std::nullopt},
        {"a definition added", unit(), unit() + "int f4(int x) { return 4; }\n", std::nullopt},
        {"more than half the definitions", unit(), unit(1, changed + changed + changed), std::nullopt},
        {"a template beside", unit() + "template <> int g<1>() { return 1; }\n",
         unit(1, changed) + "template <> int g<1>() { return 1; }\n", std::nullopt},
        {"an inline definition beside", unit() + "inline int g() { return 1; }\n",
         unit(1, changed) + "inline int g() { return 1; }\n", std::nullopt},
        {"a declaration on a definition's line", unit() + "int h(); int g() { return 1; }\n",
         unit(1, changed) + "int h(); int g() { return 1; }\n", std::nullopt},
        {"a macro beside", with_macro(unit()), with_macro(unit(1, changed)), std::nullopt},
        {"unbalanced", unit(), unit(1, "{ {"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(unit_patch_text(c.old_text, c.new_text), c.patch) << c.edit;
}

// An edit that adds lines moves the definitions after it: they are compiled
// again in their new lines, those before it are not.
TEST(UnitPatchText, DefinitionsThatMovedAreCompiledInTheirNewLines) {
    std::string old_text, new_text;
    for (int f = 0; f < 8; ++f) {
        const std::string head = "int f" + std::to_string(f) + "() ";
        old_text += head + "{ return 1; }\n";
        new_text += head + (f == 6 ? "{\n    return 2;\n}\n" : "{ return 1; }\n");
    }
    EXPECT_EQ(unit_patch_text(old_text, new_text),
              "\n\n\n\n\n\nint f6() {\n    return 2;\n}\nint f7() { return 1; }\n");
}

} // namespace
} // namespace ZOQ::Compiler
