#include "cli_runner.h"

#include "../fakes/zenity_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// zoq_gui answered by the fake zenity of tests/fakes: the dialogs it shows,
// and the run that follows, which must be the console run of the same
// choices.

namespace {

using Words = std::vector<std::string>;

const std::string android_label = "every installed ABI (arm64-v8a, armeabi-v7a)";
const CaseFile script{"work/main.zoq", "void main() {}\n"};
const CaseFile android_component{"bin/lib_android/android-arm64.zoqtarget", "component"};

const Words front_question{"--question",
                           "--title",
                           "ZOQ Compiler",
                           "--text",
                           "Please select what you would like to do.",
                           "--no-markup",
                           "--ok-label",
                           "Compile a script in release mode",
                           "--cancel-label",
                           "Exit",
                           "--extra-button",
                           "Compile a script in debug mode",
                           "--extra-button",
                           "View version information",
                           "--extra-button",
                           "View command line options"};
const Words open_script{"--file-selection", "--title", "Open", "--file-filter=ZOQ scripts | *.zoq"};

Words compile_form(const std::string& platforms, const std::string& architectures, const std::string& modes) {
    return {"--forms",          "--title",        "ZOQ Compiler", "--text",
            "Compile main.zoq", "--separator",    "\t",           "--add-combo",
            "Operating system", "--combo-values", platforms,      "--add-combo",
            "Architecture",     "--combo-values", architectures,  "--add-combo",
            "Compilation mode", "--combo-values", modes,          "--ok-label",
            "Compile",          "--cancel-label", "Cancel"};
}

const Words linux_first_release = compile_form("Linux|Windows", "x64", "Release|Debug");
const Words linux_first_debug = compile_form("Linux|Windows", "x64", "Debug|Release");

Words message(const std::string& title, const std::string& text) {
    return {"--info", "--title", title, "--text", text, "--no-markup", "--ok-label", "OK"};
}

struct GuiCase {
    std::string name;
    Words arguments; // of zoq_gui; "{root}" is the case's folder
    Words answers;   // the fake's queue, in order
    std::vector<CaseFile> files;
    std::vector<Words> dialogs; // an expected word ending in "*" matches by prefix
    // The console command line with the same choices, whose exit code and
    // standard error the run must repeat; none: the run ends with 0, silently.
    Words console;
    std::string program = "zoq_gui";
};

void PrintTo(const GuiCase& c, std::ostream* out) { *out << c.name; }

std::string with_root(std::string text, const std::string& root) {
    for (std::string::size_type at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
    return text;
}

bool word_matches(const std::string& expected, const std::string& actual) {
    if (!expected.empty() && expected.back() == '*') return actual.starts_with(expected.substr(0, expected.size() - 1));
    return expected == actual;
}

class GuiFrontDoor : public testing::TestWithParam<GuiCase> {};

TEST_P(GuiFrontDoor, AsksAndRunsAsTheConsoleWould) {
    const GuiCase& c = GetParam();
    const std::string root = std::string(ZOQ_BINARY_DIR) + "/e2e/" + c.name;
    std::string queue;
    for (const std::string& answer : c.answers) queue += with_root(answer, root) + "\n";
    CliCase run{c.name, c.arguments, c.files};
    run.program = c.program;
    run.files.push_back({"zenity/queue", queue});

    const std::string saved_path = std::getenv("PATH");
    setenv("PATH", (std::string(ZOQ_SOURCE_DIR) + "/tests/fakes:" + saved_path).c_str(), 1);
    setenv("FAKE_ZENITY_DIR", (root + "/zenity").c_str(), 1);
    const CliResult gui = run_cli_case(run);
    setenv("PATH", saved_path.c_str(), 1);

    CliResult console;
    std::vector<Words> dialogs = c.dialogs;
    if (!c.console.empty()) {
        Words console_arguments;
        for (const std::string& argument : c.console) console_arguments.push_back(with_root(argument, root));
        console = run_cli_case({c.name + "_console", console_arguments, c.files});
        // The console run reached the build; a build that succeeds ends in a
        // success dialog in the GUI run.
        EXPECT_TRUE(console.exit_code == 0 || console.exit_code == 70) << console.exit_code << "\n" << console.err;
        if (console.exit_code == 0) {
            const bool debug = std::find(c.console.begin(), c.console.end(), "-C") != c.console.end();
            dialogs.push_back(message("Success!", std::string(debug ? "Debug" : "Release") + " build succeeded in *"));
        }
    }

    const std::vector<ZenityCall> calls = read_zenity_log(root + "/zenity/log");
    ASSERT_EQ(calls.size(), dialogs.size()) << "stderr:\n" << gui.err;
    for (size_t at = 0; at < calls.size(); ++at) {
        const Words& expected = dialogs[at];
        const Words& actual = calls[at].arguments;
        ASSERT_EQ(actual.size(), expected.size()) << "dialog " << at << " begins " << actual.front();
        for (size_t word = 0; word < actual.size(); ++word)
            EXPECT_TRUE(word_matches(expected[word], actual[word]))
                << "dialog " << at << " word " << word << ": " << actual[word];
    }
    EXPECT_EQ(gui.out, "");
    if (c.console.empty()) {
        EXPECT_EQ(gui.exit_code, 0);
        EXPECT_EQ(gui.err, "");
    } else {
        EXPECT_EQ(gui.exit_code, console.exit_code);
        EXPECT_EQ(gui.err, console.err);
    }
}

const std::vector<GuiCase> front_door_cases{
    {"gui_debug_compile_for_linux",
     {},
     {"1 Compile a script in debug mode", "0 {root}/work/main.zoq\\n", "0 Linux\\tx64\\tDebug"},
     {script},
     {front_question, open_script, linux_first_debug},
     {"-C", "{root}/work/main.zoq"}},
    {"gui_debug_choice_then_release",
     {},
     {"1 Compile a script in debug mode", "0 {root}/work/main.zoq", "0 Linux\\tx64\\tRelease"},
     {script},
     {front_question, open_script, linux_first_debug},
     {"-c", "{root}/work/main.zoq"}},
    {"gui_release_compile_for_windows",
     {},
     {"0 ", "0 {root}/work/main.zoq", "0 Windows\\tx64\\tRelease"},
     {script},
     {front_question, open_script, linux_first_release},
     {"-c", "-p", "windows", "--arch", "x64", "{root}/work/main.zoq"}},
    {"gui_script_on_the_command_line",
     {"main.zoq"},
     {"0 Linux\\tx64\\tRelease"},
     {script},
     {linux_first_release},
     {"-c", "main.zoq"}},
    {"gui_android_component_beside_the_tool",
     {"main.zoq"},
     {"0 Android\\t" + android_label + "\\tDebug"},
     {script, android_component},
     {compile_form("Linux|Windows|Android", "x64|" + android_label, "Release|Debug")},
     {"-C", "-p", "android", "--arch", "auto", "main.zoq"}},
    {"gui_android_component_in_release_above",
     {"main.zoq"},
     {"1 "},
     {script, {"release/lib_android/android-arm64.zoqtarget", "component"}},
     {compile_form("Linux|Windows|Android", "x64|" + android_label, "Release|Debug")}},
    {"gui_android_component_above",
     {"main.zoq"},
     {"1 "},
     {script, {"lib_android/android-arm64.zoqtarget", "component"}},
     {compile_form("Linux|Windows|Android", "x64|" + android_label, "Release|Debug")}},
    {"gui_android_component_linked",
     {"main.zoq"},
     {"1 "},
     {script, {"work/component", "x"}, {"bin/lib_android/android-arm64.zoqtarget", "", 0644, "../../work/component"}},
     {compile_form("Linux|Windows|Android", "x64|" + android_label, "Release|Debug")}},
    {"gui_android_component_dangling_link",
     {"main.zoq"},
     {"1 "},
     {script, {"bin/lib_android/android-arm64.zoqtarget", "", 0644, "../../work/missing"}},
     {linux_first_release}},
    {"gui_android_component_not_a_file",
     {"main.zoq"},
     {"1 "},
     {script, {"bin/lib_android/android-arm64.zoqtarget/inside", "x"}},
     {linux_first_release}},
    {"gui_exit", {}, {"1 "}, {}, {front_question}},
    {"gui_zenity_fails", {}, {"5 "}, {}, {front_question}},
    {"gui_no_script_chosen", {}, {"0 ", "1 "}, {}, {front_question, open_script}},
    {"gui_compile_form_cancelled",
     {},
     {"1 Compile a script in debug mode", "0 {root}/work/main.zoq", "1 "},
     {script},
     {front_question, open_script, linux_first_debug}},
    {"gui_target_choice_refused", {"main.zoq"}, {"1 "}, {script}, {linux_first_release}},
    {"gui_version_choice",
     {},
     {"1 View version information", "0 "},
     {},
     {front_question, message("version information", "ZOQ Engine version 2.1.2, built on *")}},
    {"gui_options_choice",
     {},
     {"1 View command line options", "0 "},
     {},
     {front_question, message("help", "usage: zoq_gui [options] script*")}},
    {"gui_version_option",
     {"--version"},
     {"0 "},
     {},
     {message("version information", "ZOQ Engine version 2.1.2, built on *")}},
    {"gui_key_switches_the_console_build_too",
     {"--set", "application.gui", "--version"},
     {"0 "},
     {},
     {message("version information", "ZOQ Engine version 2.1.2, built on *")},
     {},
     "zoq"},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, GuiFrontDoor, testing::ValuesIn(front_door_cases),
                         [](const auto& test) { return test.param.name; });

// Without zenity and without a display no message box can be shown: every
// question counts as unanswered and the run ends with 0.
TEST(GuiWithoutDesktop, EndsQuietlyWhenNoDialogCanBeShown) {
    const std::string saved_path = std::getenv("PATH");
    const char* display = std::getenv("DISPLAY");
    const std::string saved_display = display ? display : "";
    setenv("PATH", "/nonexistent", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const Words& arguments : {Words{}, Words{"main.zoq"}}) {
        CliCase run{"gui_without_desktop", arguments, {script}};
        run.program = "zoq_gui";
        const CliResult result = run_cli_case(run);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
    setenv("PATH", saved_path.c_str(), 1);
    if (display) setenv("DISPLAY", saved_display.c_str(), 1);
}

// A dialog left open by a killed zoq_gui would stay on the desktop with no
// program behind it.
TEST(GuiKilled, OpenDialogEndsWithTheTool) {
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    const fs::path root = fs::path(ZOQ_BINARY_DIR) / "e2e" / "gui_killed";
    fs::remove_all(root);
    fs::create_directories(root / "zenity");
    std::ofstream(root / "zenity" / "queue") << "hang\n";

    const std::string saved_path = std::getenv("PATH");
    setenv("PATH", (std::string(ZOQ_SOURCE_DIR) + "/tests/fakes:" + saved_path).c_str(), 1);
    setenv("FAKE_ZENITY_DIR", (root / "zenity").c_str(), 1);
    const std::string program = std::string(ZOQ_BINARY_DIR) + "/zoq_gui";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t gui = -1;
    const int spawned = posix_spawn(&gui, program.c_str(), nullptr, nullptr, argv, environ);
    setenv("PATH", saved_path.c_str(), 1);
    ASSERT_EQ(spawned, 0);

    pid_t dialog = -1;
    for (int wait = 0; wait < 200 && dialog < 0; ++wait) {
        std::ifstream(root / "zenity" / "open") >> dialog;
        std::this_thread::sleep_for(50ms);
    }
    kill(gui, SIGKILL);
    waitpid(gui, nullptr, 0);
    ASSERT_GT(dialog, 0) << "the dialog did not open";

    // Gone, or a zombie waiting for the reaper that adopted it.
    auto running = [&] {
        std::ifstream stat("/proc/" + std::to_string(dialog) + "/stat");
        std::string pid, name, state;
        return stat >> pid >> name >> state && state != "Z";
    };
    for (int wait = 0; wait < 100 && running(); ++wait) std::this_thread::sleep_for(50ms);
    const bool left_open = running();
    if (left_open) kill(dialog, SIGKILL);
    EXPECT_FALSE(left_open);
}

} // namespace
