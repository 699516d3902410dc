/*
 * Drives the zenity dialogs against a scripted FakeZenity: a test queues answers, calls a dialog
 * function, then checks the returned value and the command lines and input that the fake recorded.
 * An answer is an exit status, a space and the output, and answers are used up in the order given,
 * one for each call. Parameterised suites cover questions, the compile form and the open-file
 * dialog, while single tests cover dialogs whose state carries over between calls. The last tests
 * cover how messages are reported and how zenity is looked up on PATH.
 */
#include "driver/desktop/desktop_dialogs.h"
#include "driver/desktop/dialog_fakes.h"
#include "driver/desktop/open_file_dialog.h"
#include "driver/desktop/report_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Poco/AutoPtr.h>
#include <Poco/Util/Application.h>

using namespace ZOQ::Compiler;
using testing::ElementsAre;
using Words = std::vector<std::string>;

namespace {

// One question and its scripted reply. `arguments` is the full command line expected after the
// program name, and `expected` is the 1-based position that the header describes.
struct QuestionCase {
    const char* name;
    Words choices;
    std::string answer; // fake zenity's "<status> <output>"
    Words arguments;
    int expected;
};

class ZenityQuestion : public testing::TestWithParam<QuestionCase> {};

// Runs ask_question once per case. The call count is asserted before calls[0] is read, so a
// question that reached zenity zero times fails the test instead of indexing an empty vector.
TEST_P(ZenityQuestion, ShowsTheButtonsAndMapsTheAnswer) {
    const QuestionCase& c = GetParam();
    FakeZenity zenity;
    zenity.answer({c.answer});
    EXPECT_EQ(ask_question("Title", "Some text", c.choices, message_box_buttons_left_to_right), c.expected);
    const std::vector<ZenityCall> calls = zenity.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, c.arguments);
    EXPECT_EQ(calls[0].input, "");
}

// Common start of a one-button question. It ends in --ok-label, so the label must be appended
// directly after it.
const Words info_window{"--info", "--title", "Title", "--text", "Some text", "--no-markup", "--ok-label"};
// Four choices map to three kinds of button: the first becomes OK, the last becomes Cancel and
// those between become extra buttons in their own order. For A, B, C, D that puts D before B and C
// on the command line.
const Words four{"--question", "--title",        "Title", "--text",         "Some text", "--no-markup",    "--ok-label",
                 "A",          "--cancel-label", "D",     "--extra-button", "B",         "--extra-button", "C"};

// Takes `words` by value so that the shared constants such as info_window stay unchanged when a
// case appends to them.
Words with(Words words, const Words& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// Status 1 is ambiguous, and these cases pin down how it is resolved. With output it names an
// extra button, so "1 C" gives 3; without output it means the cancel button, so "1 " gives 4 of
// four choices. In a one-button window there is no cancel button, so the same reply gives 0.
// Another status, such as 5, also gives 0. The `\\r\\n` reaches the fake as escape text, and the
// resulting line ends must be stripped before "B" is matched.
INSTANTIATE_TEST_SUITE_P(Answers, ZenityQuestion,
                         testing::Values(QuestionCase{"ok_pressed", {"`~OK"}, "0 ", with(info_window, {"OK"}), 1},
                                         QuestionCase{"ok_window_closed", {"`~OK"}, "1 ", with(info_window, {"OK"}), 0},
                                         QuestionCase{"no_choices", {}, "0 ", with(info_window, {"OK"}), 1},
                                         QuestionCase{"first_button", {"A", "B", "C", "D"}, "0 ", four, 1},
                                         QuestionCase{"extra_button", {"A", "B", "C", "D"}, "1 C", four, 3},
                                         QuestionCase{
                                             "extra_button_line_end", {"A", "B", "C", "D"}, "1 B\\r\\n\\n", four, 2},
                                         QuestionCase{"cancel_button", {"A", "B", "C", "D"}, "1 ", four, 4},
                                         QuestionCase{"zenity_failed", {"A", "B", "C", "D"}, "5 ", four, 0},
                                         QuestionCase{"prefixes_hidden",
                                                      {"`", "`~Cancel"},
                                                      "1 ",
                                                      {"--question", "--title", "Title", "--text", "Some text",
                                                       "--no-markup", "--ok-label", "", "--cancel-label", "Cancel"},
                                                      2}),
                         [](const auto& test) { return std::string(test.param.name); });

// The text travels on zenity's input and not as an argument. The title and subtitle are joined
// with ": ", and the second call shows that the separator is dropped along with the subtitle.
TEST(ZenityDialogs, TextWindowShowsTheTextOnItsInput) {
    FakeZenity zenity;
    zenity.answer({"0 ", "1 "});
    EXPECT_TRUE(show_text_window("Licence", "read it to the end", "line one\nline two\n"));
    EXPECT_FALSE(show_text_window("Licence", "", "x"));
    const std::vector<ZenityCall> calls = zenity.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_THAT(calls[0].arguments, ElementsAre("--text-info", "--title", "Licence: read it to the end", "--width",
                                                "760", "--height", "520"));
    EXPECT_EQ(calls[0].input, "line one\nline two\n");
    EXPECT_EQ(calls[1].arguments[2], "Licence");
}

// Trailing line ends are cut from the reply while the inner space of "my game" stays. The second
// reply carries output too, but its status 1 means that the text must not reach `answer`.
TEST(ZenityDialogs, TextEntryWritesTheAnswerOnlyWhenConfirmed) {
    FakeZenity zenity;
    zenity.answer({"0 my game\\r\\n\\n", "1 ignored"});
    std::string answer = "before";
    EXPECT_TRUE(ask_text("Name", "Application name:", "game", answer));
    EXPECT_EQ(answer, "my game");
    EXPECT_FALSE(ask_text("Name", "Application name:", "game", answer));
    EXPECT_EQ(answer, "my game");
    EXPECT_THAT(zenity.calls()[0].arguments,
                ElementsAre("--entry", "--title", "Name", "--text", "Application name:", "--entry-text", "game"));
}

// The current entry is moved to the front and the rest keep their order: index 2 of a, b, c, d
// offers c, a, b, d. The reply is mapped back to the caller's order, so "b" gives 1 and not its
// place in the reordered list.
TEST(ZenityDialogs, ListChoiceOffersTheCurrentEntryFirst) {
    FakeZenity zenity;
    zenity.answer({"0 b", "0 not listed", "1 "});
    const Words entries{"a", "b", "c", "d"};
    int index = 2;
    EXPECT_TRUE(ask_choice("Device", "Install on:", entries, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(ask_choice("Device", "Install on:", entries, index));
    EXPECT_EQ(index, 1);
    index = 7;
    EXPECT_FALSE(ask_choice("Device", "Install on:", entries, index));
    EXPECT_EQ(index, 0); // reset before the dialog
    // An empty list is answered without a dialog, which is why only three calls are expected below
    // for four ask_choice calls.
    EXPECT_FALSE(ask_choice("Device", "Install on:", {}, index));

    const std::vector<ZenityCall> calls = zenity.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_THAT(calls[0].arguments, ElementsAre("--list", "--title", "Device", "--text", "Install on:", "--column",
                                                "Choice", "--hide-header", "c", "a", "b", "d"));
    // Skips the eight fixed arguments, --list through --hide-header, to compare just the entries.
    // After the reset to 0 they come in their original order.
    EXPECT_THAT(Words(calls[2].arguments.begin() + 8, calls[2].arguments.end()), ElementsAre("a", "b", "c", "d"));
}

// Linux and Windows share an architecture so that the tests can check that the combined list names
// "x64" once.
const std::vector<CompilePlatform> three_platforms{
    {"Linux", {"x64"}}, {"Windows", {"x64"}}, {"Android", {"every installed ABI (arm64-v8a, armeabi-v7a)"}}};
const Words modes{"Release", "Debug"};

// The complete form command line. Only the order of the modes varies between tests, because the
// current mode is offered first. Combo values are joined with "|" and the reply's fields are
// separated by a tab, which keeps labels containing spaces and commas whole.
Words form_arguments(const std::string& mode_values) {
    return {"--forms",
            "--title",
            "ZOQ Compiler",
            "--text",
            "Compile main.zoq",
            "--separator",
            "\t",
            "--add-combo",
            "Operating system",
            "--combo-values",
            "Linux|Windows|Android",
            "--add-combo",
            "Architecture",
            "--combo-values",
            "x64|every installed ABI (arm64-v8a, armeabi-v7a)",
            "--add-combo",
            "Compilation mode",
            "--combo-values",
            mode_values,
            "--ok-label",
            "Compile",
            "--cancel-label",
            "Cancel"};
}

// One reply to the form and the indexes it must produce. When `chosen` is false, `mode` is not
// compared, as the mode starts at 1 and must still be 1.
struct FormCase {
    const char* name;
    Words answers;
    bool chosen;
    int platform, architecture, mode; // after the call; -1 when untouched
};

class ZenityCompileForm : public testing::TestWithParam<FormCase> {};

TEST_P(ZenityCompileForm, MapsTheFieldsToIndexes) {
    const FormCase& c = GetParam();
    FakeZenity zenity;
    zenity.answer(c.answers);
    // Starting the mode at 1 makes the form offer "Debug|Release", so a reply that names Release
    // must map back to index 0.
    int platform = -1, architecture = -1, mode = 1;
    EXPECT_EQ(ask_compile_options("ZOQ Compiler", "main.zoq", three_platforms, modes, platform, architecture, mode),
              c.chosen);
    EXPECT_EQ(platform, c.platform);
    EXPECT_EQ(architecture, c.architecture);
    EXPECT_EQ(mode, c.chosen ? c.mode : 1);
    const std::vector<ZenityCall> calls = zenity.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].arguments, form_arguments("Debug|Release"));
}

// A missing field falls back to the first value offered. "Windows, x64" without a mode therefore
// gives mode 1, since Debug was offered first, and an empty platform field gives platform 0. A
// label that was not offered, such as Haiku or Fast, counts as no answer and leaves the indexes
// alone.
INSTANTIATE_TEST_SUITE_P(
    Answers, ZenityCompileForm,
    testing::Values(FormCase{"all_fields", {"0 Windows\\tx64\\tRelease"}, true, 1, 0, 0},
                    FormCase{
                        "android", {"0 Android\\tevery installed ABI (arm64-v8a, armeabi-v7a)\\tDebug"}, true, 2, 0, 1},
                    FormCase{"empty_first_field", {"0 \\tx64\\tRelease"}, true, 0, 0, 0},
                    FormCase{"two_fields_take_the_first_offered_mode", {"0 Windows\\tx64"}, true, 1, 0, 1},
                    FormCase{"cancelled", {"1 "}, false, -1, -1, -1},
                    FormCase{"unknown_platform", {"0 Haiku\\tx64\\tDebug"}, false, -1, -1, -1},
                    FormCase{"unknown_mode", {"0 Linux\\tx64\\tFast"}, false, -1, -1, -1}),
    [](const auto& test) { return std::string(test.param.name); });

// The architecture box lists the values of all platforms together, so a user can pick a pair that
// does not exist. The first reply does so, the second closes the information window that explains
// it, and the third answers the repeated form.
TEST(ZenityDialogs, CompileFormAsksAgainAfterAnArchitectureThePlatformLacks) {
    FakeZenity zenity;
    zenity.answer(
        {"0 Linux\\tevery installed ABI (arm64-v8a, armeabi-v7a)\\tRelease", "0 ", "0 Linux\\tx64\\tRelease"});
    int platform = 5, architecture = 5, mode = 0;
    EXPECT_TRUE(ask_compile_options("ZOQ Compiler", "main.zoq", three_platforms, modes, platform, architecture, mode));
    EXPECT_EQ(platform, 0);
    EXPECT_EQ(architecture, 0);
    EXPECT_EQ(mode, 0);
    const std::vector<ZenityCall> calls = zenity.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].arguments, form_arguments("Release|Debug"));
    EXPECT_THAT(calls[1].arguments,
                ElementsAre("--info", "--title", "ZOQ Compiler", "--text",
                            "Linux has no every installed ABI (arm64-v8a, armeabi-v7a) target in this ZOQ build.",
                            "--no-markup", "--ok-label", "OK"));
    EXPECT_EQ(calls[2].arguments, calls[0].arguments);
}

// A platform without architectures is refused just as an empty platform or mode list is, and in
// each case before zenity is started.
TEST(ZenityDialogs, CompileFormRefusesEmptyLists) {
    FakeZenity zenity;
    int platform = 0, architecture = 0, mode = 0;
    EXPECT_FALSE(ask_compile_options("T", "s", {}, modes, platform, architecture, mode));
    EXPECT_FALSE(ask_compile_options("T", "s", three_platforms, {}, platform, architecture, mode));
    EXPECT_FALSE(ask_compile_options("T", "s", {{"Linux", {}}}, modes, platform, architecture, mode));
    EXPECT_TRUE(zenity.calls().empty());
}

// A second start while a window runs returns true without a new zenity call, so the second
// recorded call is "Installing" and not "Unpacking". The window does not block its caller, hence
// wait_for_calls before the record is examined.
TEST(ZenityDialogs, OneProgressWindowUntilItIsClosed) {
    FakeZenity zenity;
    close_progress_window(); // none yet: nothing happens
    EXPECT_TRUE(start_progress_window("Downloading"));
    const std::vector<ZenityCall> first = zenity.wait_for_calls(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_THAT(first[0].arguments, ElementsAre("--progress", "--pulsate", "--no-cancel", "--title", "ZOQ Compiler",
                                                "--text", "Downloading"));
    EXPECT_TRUE(start_progress_window("Unpacking")); // the running window stays
    close_progress_window();
    EXPECT_TRUE(start_progress_window("Installing"));
    const std::vector<ZenityCall> calls = zenity.wait_for_calls(2);
    close_progress_window();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].arguments.back(), "Installing");
}

// The 4 MiB input (4 << 20 bytes) is far more than a Linux pipe holds by default, so it cannot
// simply sit in the buffer. Writing to a pipe whose reader has gone raises SIGPIPE, which by
// default ends the process; reaching the check at all is part of the test.
TEST(ZenityDialogs, InputThatZenityLeavesUnreadDoesNotEndTheTool) {
    FakeZenity zenity;
    // The fake does not read its input for --progress.
    const zenity_result result = run_zenity({"--progress"}, std::string(4 << 20, 'x'));
    EXPECT_EQ(result.status, 0);
}

// `extra_arguments` holds what the filters and the folder add after the fixed --file-selection and
// --title arguments.
struct FileCase {
    const char* name;
    std::string filters;
    std::string folder;
    Words extra_arguments;
};

class ZenityOpenFile : public testing::TestWithParam<FileCase> {};

// Asks twice with the same input: a confirmed path comes back without its line end, and a
// cancelled dialog gives an empty string.
TEST_P(ZenityOpenFile, PassesFiltersAndFolder) {
    const FileCase& c = GetParam();
    FakeZenity zenity;
    zenity.answer({"0 /home/me/main.zoq\\n", "1 "});
    EXPECT_EQ(ask_open_file(c.filters, c.folder), "/home/me/main.zoq");
    EXPECT_EQ(ask_open_file(c.filters, c.folder), "");
    const std::vector<ZenityCall> calls = zenity.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arguments, with({"--file-selection", "--title", "Open"}, c.extra_arguments));
}

// Filters are separated by "|", and each splits at its last colon, so "A:b:c" is the name "A:b"
// with extension c. Empty pieces and empty extensions are dropped, and a piece without a colon
// gives no filter. A folder gets a trailing slash, which makes zenity open inside it instead of
// preselecting an entry of that name.
INSTANTIATE_TEST_SUITE_P(
    Filters, ZenityOpenFile,
    testing::Values(
        FileCase{"images", "Images:png;jpg;jpeg;webp", "", {"--file-filter=Images | *.png *.jpg *.jpeg *.webp"}},
        FileCase{"colon_in_name", "A:b:c", "", {"--file-filter=A:b | *.c"}},
        FileCase{"no_extensions", "Name:", "", {"--file-filter=Name | "}},
        FileCase{"empty_pieces", "|ZOQ scripts:zoq;;||", "", {"--file-filter=ZOQ scripts | *.zoq"}},
        FileCase{"two_filters",
                 "Sounds:ogg;wav|All:*",
                 "",
                 {"--file-filter=Sounds | *.ogg *.wav", "--file-filter=All | *.*"}},
        FileCase{"no_filter_and_a_folder", "no colon here", "/home/me/games", {"--filename=/home/me/games/"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ReportMessage, PrintsOnTheConsoleWithoutTheGuiKey) {
    testing::internal::CaptureStdout();
    report_message("the text", "the title");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "the title: the text\n");
}

TEST(ReportMessage, ShowsAnInformationWindowWithTheGuiKey) {
    FakeZenity zenity;
    // The application is not passed to report_message. Constructing it registers it as the one
    // that Application::instance() returns, and AutoPtr releases it when the test ends.
    Poco::AutoPtr<Poco::Util::Application> application = new Poco::Util::Application;
    application->config().setString("application.gui", "");
    testing::internal::CaptureStdout();
    report_message("the text", "the title");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::vector<ZenityCall> calls = zenity.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0].arguments,
                ElementsAre("--info", "--title", "the title", "--text", "the text", "--no-markup", "--ok-label", "OK"));
}

TEST(FindZenity, SearchesTheDirectoriesOfPath) {
    const std::string fakes = std::string(ZOQ_SOURCE_DIR) + "/tests/fakes";
    const char* saved = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string original = saved ? saved : "";
    for (const auto& [path, found] : std::vector<std::pair<std::string, bool>>{
             {"::" + fakes + ":", true}, {"/nonexistent:" + fakes, true}, {"/nonexistent", false}, {"", false}}) {
        setenv("PATH", path.c_str(), 1);
        // EXPECT and not ASSERT, since a failed ASSERT would return before PATH is restored at the
        // end. The lookup has to read PATH afresh on each call for the changing results to hold.
        EXPECT_EQ(find_zenity(), found) << path;
    }
    unsetenv("PATH");
    EXPECT_FALSE(find_zenity());
    setenv("PATH", original.c_str(), 1);
}

} // namespace
