#include "driver/phases/build_phases.h"
#include "driver/phases/native_ui_script.h"
#include "semantic/semantic_test_support.h"

#include <gtest/gtest.h>

using namespace ZOQ::Compiler;

TEST(NativeUiScript, AppendedOnlyForTheWholeWord) {
    const std::string script = "class native_form {}\r\nclass native_form_control {}\r\n";
    // Letters, digits and underscores next to the name make it another word, while the start or
    // end of the text bounds it as well as a space or '=' does. The search is textual, so a
    // mention in a comment counts too.
    struct Case {
        std::string text;
        bool appended;
    } cases[] = {
        {"native_forms x;\n", false},      {"my_native_form x;\n", false}, {"native_form2 x;\n", false},
        {"auto f = native_form;\n", true}, {"native_form", true},          {"// native_form\n", true},
        {"x=native_form", true},
    };
    for (const Case& c : cases) {
        PreprocessResult result;
        result.text = c.text;
        result.line_origins = {{"game.vsk", 1}};
        append_native_ui_script(result, script);
        if (!c.appended) {
            EXPECT_EQ(result.text, c.text) << c.text;
            continue;
        }
        // A text without a final line end gets one first; otherwise "native_form" and "class"
        // would run together into one word.
        std::string expected = c.text + (c.text.back() == '\n' ? "" : "\n") + script;
        EXPECT_EQ(result.text, expected) << c.text;
        // One origin for the program's single line plus two for the two lines of the script.
        ASSERT_EQ(result.line_origins.size(), 3u);
        EXPECT_EQ(result.line_origins[1].file, "<native ui>");
        EXPECT_EQ(result.line_origins[1].line, 1);
        EXPECT_EQ(result.line_origins[2].line, 2);
    }
}

// The library that builds append: lines ended by CR LF, each one traced to "<native ui>", and a
// program using it analyses without a diagnostic.
TEST(NativeUiScript, HeldLibraryAnalysesWithoutDiagnostics) {
    const std::string& script = native_ui_script();
    ASSERT_FALSE(script.empty());
    size_t lines = 0;
    // Counts the line ends and checks the character before each; at > 0 keeps the look-back inside
    // the text.
    for (size_t at = script.find('\n'); at != std::string::npos; at = script.find('\n', at + 1), ++lines)
        ASSERT_TRUE(at > 0 && script[at - 1] == '\r') << "line " << lines + 1 << " lacks its CR";
    // Ending in a line end makes the count of line ends equal the count of lines, which the origin
    // checks below rely on.
    EXPECT_EQ(script.back(), '\n');

    PreprocessResult result;
    result.text = "void main() {\n    native_form form;\n    form.create_window(\"x\");\n}\n";
    result.line_origins = {{"game.zoq", 1}, {"game.zoq", 2}, {"game.zoq", 3}, {"game.zoq", 4}};
    append_native_ui_script(result, script);
    ASSERT_EQ(result.line_origins.size(), 4 + lines);
    EXPECT_EQ(result.line_origins.back().file, "<native ui>");
    // Library lines are numbered from 1, so the last number equals the line count.
    EXPECT_EQ(result.line_origins.back().line, int32_t(lines));

    const AnalysedScript analysed = analyse_script(result.text);
    EXPECT_EQ(diagnostic_lines(analysed.model), std::vector<std::string>{});
}
