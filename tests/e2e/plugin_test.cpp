// A plugin of the project's own (tests/plugins: manifest, script interface,
// API header, static library) placed beside the tool and requested by a
// script: the requests, the interface check and the program that calls it.
#include "cli_runner.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using ZOQ::Compiler::read_file;

namespace {

// Gathers the plugin as it would lie in the tool's library folder: texts from the source tree, the
// static library from the build tree. Without the interface, tone.zoq is left out while the
// manifest stays, which gives the missing interface case its cause.
std::vector<CaseFile> plugin_files(bool with_interface) {
    const std::string fixture = std::string(ZOQ_SOURCE_DIR) + "/tests/plugins/";
    std::vector<CaseFile> files;
    for (const char* name : {"tone.zoqplugin.json", "tone.hpp", "tone.zoq"})
        if (with_interface || std::string(name) != "tone.zoq")
            files.push_back({std::string("bin/lib_linux/") + name, read_file(fixture + name)});
    files.push_back({"bin/lib_linux/libzoq_tone_plugin.a",
                     read_file(std::string(ZOQ_BINARY_DIR) + "/tests/plugins/libzoq_tone_plugin.a")});
    return files;
}

// Adds the script to the plugin files and expects an empty standard output; `err` is the expected
// standard error.
CliCase plugin_case(const char* name, const char* script, bool with_interface, int exit_code, Expected err) {
    std::vector<CaseFile> files = plugin_files(with_interface);
    files.push_back({"work/game.zoq", script});
    return {name, {"-q", "-p", "linux", "-c", "game.zoq"}, files, exit_code, exactly(""), std::move(err)};
}

std::string script_error(const std::string& message) {
    return "Compilation error: file: game.zoq\r\nline: 0 (0)\r\nERROR: " + message + "\r\n\r\n\n";
}

TEST(Plugins, RequestsAndInterfacesAreCheckedBeforeTheAnalysis) {
    // The plugin is installed in the first two cases too: one script asks for another name, the
    // other calls tone_level without asking for its plugin.
    const CliCase cases[] = {
        plugin_case("plugin_without_manifest", "#pragma plugin chime\nvoid main() {}\n", true, 70,
                    exactly(script_error("plugin 'chime' was requested but no integrated DLL or .zoqplugin manifest "
                                         "exists in the ZOQ lib directory"))),
        plugin_case("plugin_symbol_not_requested", "void main() { int level = tone_level(3); }\n", true, 70,
                    exactly(script_error("symbol 'tone_level' is provided by plugin 'tone'; add '#pragma plugin "
                                         "tone'"))),
        plugin_case("plugin_interface_missing", "#pragma plugin tone\nvoid main() {}\n", false, 70,
                    exactly(script_error("plugin 'tone' declares missing interface 'tone.zoq'"))),
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        check_cli_case(c);
    }
}

TEST(Plugins, ProgramCallingThePluginRuns) {
    CliCase c = plugin_case("plugin_program", "#pragma plugin Tones\nvoid main() { println(tone_level(20)); }\n", true,
                            0, exactly(""));
    c.arguments.insert(c.arguments.begin(), {"-s", "build.linux_bundle=0"}); // the program alone, no lib folder
    const CliResult result = run_cli_case(c);
    // Stops here when the build failed, as there would be no program to run.
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // std::system returns just a status, so the program's output goes through a file.
    const std::string run = result.root + "/work/game > " + result.root + "/out.txt";
    ASSERT_EQ(std::system(run.c_str()), 0);
    std::ifstream out(result.root + "/out.txt");
    std::string line;
    std::getline(out, line);
    // getline has removed the line end, leaving the bare number that tone_level(20) returned to
    // the script.
    EXPECT_EQ(line, "41");
}

} // namespace
