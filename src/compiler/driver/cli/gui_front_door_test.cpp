/*
 * Plays the dialogs through with scripted answers from a fake desktop and checks the returned
 * path, the mode, the option state and the boxes that were requested. On this desktop the compile
 * form asks only for the mode, so the target has to come from the presets.
 */
#include "driver/cli/gui_front_door.h"

#include "driver/cli/option_state.h"
#include "driver/cli/zoq_application.h"
#include "driver/desktop/dialog_fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Poco/AutoPtr.h>

using namespace ZOQ::Compiler;
using testing::ElementsAre;

namespace {

// The front door on the fallback desktop: message boxes, the open-file
// dialog and the mode-only compile form.
class FallbackFrontDoor : public testing::Test {
protected:
    FallbackFrontDoor() : application(new zoq_application(true)) {
        // init is not run here, so the path has to be supplied by hand: the search for the Android
        // component reads it whenever targets are listed, and Poco throws when the property is
        // absent.
        application->config().setString("application.path", std::string(ZOQ_BINARY_DIR) + "/zoq_gui");
        option_state() = OptionState{};
        desktop.chosen_files = {"/home/me/main.zoq"};
    }

    // Declared before the application, so it is constructed first and destroyed last.
    FakeDesktop desktop;
    Poco::AutoPtr<zoq_application> application;
};

// Flattens each button to "flags id text", so one string compares all three: "1 2 Debug" is flag
// 1, id 2.
std::vector<std::string> button_texts(const MessageBoxRequest& box) {
    std::vector<std::string> texts;
    for (const MessageBoxButton& button : box.buttons)
        texts.push_back(std::to_string(button.flags) + " " + std::to_string(button.button_id) + " " + button.text);
    return texts;
}

TEST_F(FallbackFrontDoor, DebugCompileTakesTheHostTarget) {
    desktop.button_answers = {2, 2}; // debug compile, then the mode Debug
    EXPECT_EQ(choose_action_dialog(*application), "/home/me/main.zoq");
    EXPECT_EQ(application->mode, ApplicationMode::compile);
    // No target was asked for, so this is the first architecture of the first group, which is the
    // host's own. The test therefore expects a Linux x64 host.
    EXPECT_EQ(option_state().platform_word, "linux");
    EXPECT_EQ(option_state().architecture_word, "x64");
    EXPECT_TRUE(option_state().debug_build);

    ASSERT_EQ(desktop.message_boxes.size(), 2u);
    const MessageBoxRequest& first = desktop.message_boxes[0];
    EXPECT_EQ(first.flags, message_box_buttons_left_to_right);
    EXPECT_EQ(first.title, "ZOQ Compiler");
    EXPECT_EQ(first.message, "Please select what you would like to do.");
    EXPECT_THAT(button_texts(first),
                ElementsAre("1 1 Compile a script in release mode", "0 2 Compile a script in debug mode",
                            "0 3 View version information", "0 4 View command line options", "2 5 Exit"));
    // The debug choice in the first box presets the second one: the flag 1 sits on Debug here, and
    // on Release after a release choice.
    EXPECT_THAT(button_texts(desktop.message_boxes[1]), ElementsAre("0 1 Release", "1 2 Debug", "2 3 Cancel"));

    ASSERT_EQ(desktop.file_dialogs.size(), 1u);
    EXPECT_THAT(desktop.file_dialogs[0].filters,
                ElementsAre(std::pair<std::string, std::string>{"ZOQ scripts", "zoq"}));
    EXPECT_FALSE(desktop.file_dialogs[0].has_default_location);
}

TEST_F(FallbackFrontDoor, ReleaseChoiceCanStillPickDebug) {
    // The first answer only sets the preset; the second one, button 2, decides, so debug_build
    // ends up true.
    desktop.button_answers = {1, 2};
    EXPECT_EQ(choose_action_dialog(*application), "/home/me/main.zoq");
    EXPECT_TRUE(option_state().debug_build);
    EXPECT_THAT(button_texts(desktop.message_boxes.at(1)), ElementsAre("1 1 Release", "0 2 Debug", "2 3 Cancel"));
}

TEST_F(FallbackFrontDoor, AnswersThatEndTheRun) {
    struct Case {
        std::vector<int> answers;
        std::vector<std::string> files;
        ApplicationMode mode;
    };
    // 0 and -1 match no button and must end like Exit. In the last case a file is chosen and then
    // the form is cancelled with button 3.
    for (const Case& c : {Case{{3}, {}, ApplicationMode::version}, Case{{4}, {}, ApplicationMode::help},
                          Case{{5}, {}, ApplicationMode::nothing_to_do}, Case{{0}, {}, ApplicationMode::nothing_to_do},
                          Case{{-1}, {}, ApplicationMode::nothing_to_do},
                          Case{{1}, {}, ApplicationMode::nothing_to_do}, // no file chosen
                          Case{{1, 3}, {"/home/me/main.zoq"}, ApplicationMode::nothing_to_do}}) {
        // All cases share one application, so the mode left by the previous case has to be
        // cleared.
        application->mode = ApplicationMode::none;
        desktop.button_answers = c.answers;
        desktop.chosen_files = c.files;
        EXPECT_EQ(choose_action_dialog(*application), "");
        EXPECT_EQ(application->mode, c.mode) << c.answers.front();
        // The state is reset only in the fixture's constructor, so this also shows that no earlier
        // case wrote a target.
        EXPECT_EQ(option_state().platform_word, "auto");
    }
}

} // namespace
