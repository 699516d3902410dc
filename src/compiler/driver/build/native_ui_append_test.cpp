/*
 * Checks when append_native_ui_script adds the script it is given to a program, and which line
 * origins the added lines receive. Each case starts from a fresh PreprocessResult, which the
 * function changes in place.
 */
#include "driver/build/build_phases.h"

#include <gtest/gtest.h>

using namespace ZOQ::Compiler;

TEST(NativeUiScript, AppendedOnlyForTheWholeWord) {
    const std::string script = "class native_form {}\r\nclass native_form_control {}\r\n";
    // A letter, digit or underscore next to native_form makes it another word. A mention in a
    // comment counts, and so does one at the very end of the text.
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
        // A program without a final line break gets one, so the script starts on its own line.
        std::string expected = c.text + (c.text.back() == '\n' ? "" : "\n") + script;
        EXPECT_EQ(result.text, expected) << c.text;
        // The program's one line plus the two of the script.
        ASSERT_EQ(result.line_origins.size(), 3u);
        EXPECT_EQ(result.line_origins[1].file, "<native ui>");
        EXPECT_EQ(result.line_origins[1].line, 1);
        EXPECT_EQ(result.line_origins[2].line, 2);
    }
}
