#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_files.h"

// zoq_gui with the real zenity on a virtual X display: the first question
// is drawn (a screenshot is taken of it) and Escape ends the run with 0.

namespace {

namespace fs = std::filesystem;
using ZOQ::Compiler::read_file;

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

std::string command_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    return output;
}

TEST(GuiSmoke, FrontDoorQuestionOnAVirtualDisplay) {
    for (const char* program : {"timeout", "xvfb-run", "Xvfb", "zenity", "xdotool", "import", "convert"})
        if (!have(program)) GTEST_SKIP() << program << " is not installed";
    if (std::system("timeout 30 xvfb-run -a -n 150 true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no virtual X server can start here";

    const fs::path folder = fs::path(ZOQ_BINARY_DIR) / "e2e" / "gui_smoke";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "smoke.sh")
        << "cd \"$1\" || exit 1\n"
           "\"$2\" > out.txt 2> err.txt &\n"
           "gui=$!\n"
           "xdotool search --sync --onlyvisible --name 'ZOQ Compiler' windowfocus --sync\n"
           "import -window root screenshot.png\n"
           "xdotool key Escape\n"
           "wait $gui\n"
           "echo $? > status\n";
    const std::string command = "timeout -k 5 120 xvfb-run -a -n 150 sh '" + (folder / "smoke.sh").string() + "' '" +
                                folder.string() + "' '" + ZOQ_BINARY_DIR + "/zoq_gui' > '" +
                                (folder / "xvfb.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_file(folder / "xvfb.txt");

    EXPECT_EQ(read_file(folder / "status"), "0\n") << read_file(folder / "err.txt");
    ASSERT_TRUE(fs::exists(folder / "screenshot.png"));
    // A drawn dialog has far more colours than the empty black screen.
    const std::string colours =
        command_output("convert '" + (folder / "screenshot.png").string() + "' -format %k info:");
    EXPECT_GT(std::atoi(colours.c_str()), 2) << colours;
}

} // namespace
