/*
 * Exercises the dialog functions with zenity pinned as absent, so that their requests land in a
 * FakeDesktop. A test builds the fake first, since its constructor installs it, then sets the
 * answers, calls a dialog function and compares what was recorded. The open-file tests also cross
 * threads: the fake answers from a detached thread while the caller waits.
 */
#include "driver/desktop/desktop_dialogs.h"
#include "driver/desktop/dialog_fakes.h"
#include "driver/desktop/open_file_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ZOQ::Compiler {
// Stands in the namespace of MessageBoxButton rather than in the unnamed one below, because
// ElementsAre finds it by argument-dependent lookup from inside gmock.
bool operator==(const MessageBoxButton& a, const MessageBoxButton& b) {
    return a.flags == b.flags && a.button_id == b.button_id && a.text == b.text;
}
} // namespace ZOQ::Compiler

using namespace ZOQ::Compiler;
using testing::ElementsAre;

namespace {

TEST(FallbackDialogs, QuestionIsAMessageBoxWithTheDefaultsAsButtonFlags) {
    FakeDesktop desktop;
    desktop.button_answer = 5;
    // A leading "`" sets the Return flag and a following "~" the Escape flag, and ids count from
    // 1. In "~`odd" the "~" is taken first, so the "`" after it stays in the text.
    EXPECT_EQ(ask_question("ZOQ Compiler", "Please select", {"`Release", "Debug", "~`odd", "`~Exit"},
                           message_box_buttons_left_to_right),
              5);
    ASSERT_EQ(desktop.message_boxes.size(), 1u);
    const MessageBoxRequest& box = desktop.message_boxes[0];
    EXPECT_EQ(box.flags, message_box_buttons_left_to_right);
    EXPECT_EQ(box.parent, nullptr);
    EXPECT_EQ(box.title, "ZOQ Compiler");
    EXPECT_EQ(box.message, "Please select");
    const uint32_t both = button_return_key_default | button_escape_key_default;
    // The Escape prefix counts only after the Return prefix.
    EXPECT_THAT(box.buttons,
                ElementsAre(MessageBoxButton{button_return_key_default, 1, "Release"}, MessageBoxButton{0, 2, "Debug"},
                            MessageBoxButton{button_escape_key_default, 3, "`odd"}, MessageBoxButton{both, 4, "Exit"}));

    // button_answer is still 5 here, so the -1 shows that a box that was not shown overrides
    // whatever id came back.
    desktop.message_box_shown = false;
    EXPECT_EQ(ask_question("T", "t", {"`~OK"}, 0), -1);
}

TEST(FallbackDialogs, ZenityOnlyDialogsAnswerNothing) {
    FakeDesktop desktop;
    // Start values that reveal writes: the text must survive the refusal, while the index is set
    // to 0 although ask_choice answers false.
    std::string answer = "kept";
    int index = 7;
    EXPECT_FALSE(show_text_window("T", "s", "text"));
    EXPECT_FALSE(ask_text("T", "p", "i", answer));
    EXPECT_FALSE(ask_choice("T", "p", {"a", "b"}, index));
    EXPECT_EQ(answer, "kept");
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(desktop.message_boxes.empty());
}

TEST(FallbackDialogs, CompileFormAsksForTheModeOnly) {
    FakeDesktop desktop;
    const std::vector<CompilePlatform> platforms{{"Linux", {"x64"}}, {"Windows", {"x64"}}};
    // All three start at 1 so that a written 0 is visible. Mode 1 gives "Debug" the Return flag;
    // pressing button 1 then yields mode 0. Platform and architecture become 0 without a box of
    // their own.
    int platform = 1, architecture = 1, mode = 1;
    desktop.button_answer = 1;
    EXPECT_TRUE(
        ask_compile_options("ZOQ Compiler", "main.zoq", platforms, {"Release", "Debug"}, platform, architecture, mode));
    EXPECT_EQ(platform, 0);
    EXPECT_EQ(architecture, 0);
    EXPECT_EQ(mode, 0);
    ASSERT_EQ(desktop.message_boxes.size(), 1u);
    EXPECT_EQ(desktop.message_boxes[0].message, "Compilation mode:");
    EXPECT_EQ(desktop.message_boxes[0].flags, 0u);
    EXPECT_THAT(desktop.message_boxes[0].buttons,
                ElementsAre(MessageBoxButton{0, 1, "Release"}, MessageBoxButton{button_return_key_default, 2, "Debug"},
                            MessageBoxButton{button_escape_key_default, 3, "Cancel"}));

    platform = architecture = mode = 1;
    // With two modes, button 3 is Cancel, and neither 0 nor -1 is the id of a button. Each must
    // leave the three values at 1, hence the sum of 3 below.
    for (int refused : {3, 0, -1}) {
        desktop.button_answer = refused;
        EXPECT_FALSE(ask_compile_options("ZOQ Compiler", "main.zoq", platforms, {"Release", "Debug"}, platform,
                                         architecture, mode));
    }
    EXPECT_EQ(platform + architecture + mode, 3);
}

TEST(FallbackDialogs, ProgressWindowIsAPlainWindowThatParentsMessageBoxes) {
    FakeDesktop desktop;
    EXPECT_TRUE(start_progress_window("Downloading"));
    // A second start while the window is open only changes the title: the events below hold one
    // "init" and one "create".
    EXPECT_TRUE(start_progress_window("Unpacking"));
    ask_question("T", "t", {"`~OK"}, 0);
    close_progress_window();
    // Closing again with no window open must add no event.
    close_progress_window();
    EXPECT_THAT(desktop.window_events, ElementsAre("init", "create Downloading 640x640 flags 0", "raise",
                                                   "title Unpacking", "destroy", "quit"));
    EXPECT_EQ(desktop.message_boxes.at(0).parent, desktop.window_handle());
}

TEST(FallbackDialogs, ProgressWindowFailures) {
    FakeDesktop desktop;
    desktop.video_starts = false;
    // A failed video start is not paired with a "quit". A failed window after a successful start
    // is, and the close that follows must not add a second one.
    EXPECT_FALSE(start_progress_window("a"));
    desktop.video_starts = true;
    desktop.window_created = false;
    EXPECT_FALSE(start_progress_window("b"));
    close_progress_window();
    EXPECT_THAT(desktop.window_events, ElementsAre("init", "init", "create b 640x640 flags 0", "quit"));
}

TEST(FallbackDialogs, PumpingDrainsTheEventQueue) {
    FakeDesktop desktop;
    desktop.pending_events = 3;
    // One pump has to be followed by polling until the queue is empty, so three events go in one
    // call.
    pump_dialog_events();
    EXPECT_EQ(desktop.pumps, 1);
    EXPECT_EQ(desktop.pending_events, 0);
}

TEST(FallbackOpenFile, AnswerFromAnotherThreadReachesTheCaller) {
    FakeDesktop desktop;
    desktop.chosen_files = {"/home/me/main.zoq", "/home/me/other.zoq"};
    // Of the six pieces between the bars, two are empty and "no colon" has no colon, which leaves
    // three filters. "A:b:c" splits at its last colon. Two paths are delivered and the first is
    // the answer.
    EXPECT_EQ(ask_open_file("|Images:png;jpg;jpeg;webp||A:b:c|Name:|no colon", "/home/me"), "/home/me/main.zoq");
    EXPECT_NE(desktop.callback_thread, std::this_thread::get_id());
    ASSERT_EQ(desktop.file_dialogs.size(), 1u);
    const FakeDesktop::FileDialogCall& call = desktop.file_dialogs[0];
    EXPECT_EQ(call.filter_count, 3);
    EXPECT_THAT(call.filters, ElementsAre(std::pair<std::string, std::string>{"Images", "png;jpg;jpeg;webp"},
                                          std::pair<std::string, std::string>{"A:b", "c"},
                                          std::pair<std::string, std::string>{"Name", ""}));
    EXPECT_TRUE(call.terminated);
    EXPECT_TRUE(call.has_default_location);
    EXPECT_EQ(call.default_location, "/home/me");
    EXPECT_FALSE(call.allow_many);
    EXPECT_TRUE(desktop.message_boxes.empty());
}

TEST(FallbackOpenFile, CancelAndErrorAnswerTheEmptyPath) {
    FakeDesktop desktop;
    EXPECT_EQ(ask_open_file("", ""), ""); // cancelled: the list holds no path
    ASSERT_EQ(desktop.file_dialogs.size(), 1u);
    EXPECT_EQ(desktop.file_dialogs[0].filter_count, 0);
    EXPECT_TRUE(desktop.file_dialogs[0].terminated);
    EXPECT_FALSE(desktop.file_dialogs[0].has_default_location);
    EXPECT_TRUE(desktop.message_boxes.empty());

    // The fake now passes a null list, which is an error and not a cancel, so chosen_files is
    // ignored. The box is asked for on the delivering thread before the caller is released, so it
    // is already recorded when ask_open_file returns.
    desktop.dialog_fails = true;
    desktop.chosen_files = {"/never/given"};
    EXPECT_EQ(ask_open_file("ZOQ scripts:zoq", ""), "");
    ASSERT_EQ(desktop.message_boxes.size(), 1u);
    EXPECT_EQ(desktop.message_boxes[0].title, "Open file error");
    EXPECT_EQ(desktop.message_boxes[0].message, "no portal");
    EXPECT_THAT(desktop.message_boxes[0].buttons,
                ElementsAre(MessageBoxButton{button_return_key_default | button_escape_key_default, 1, "OK"}));
}

} // namespace
