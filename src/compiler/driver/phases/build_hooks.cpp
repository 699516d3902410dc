/*
 * Finds and runs the commands that a project's configuration attaches to points of the build.
 * run_build_hook picks the command for the current platform and mode, splits it into words, starts
 * the program and waits for it; a status other than 0 becomes a reported error and a false result.
 */
#include "driver/phases/build_hooks.h"

#include "driver/cli/application_services.h"
#include "driver/cli/option_state.h"

#include <Poco/Process.h>

namespace ZOQ::Compiler {

std::string build_hook_command(const Poco::Util::AbstractConfiguration& config, const std::string& hook,
                               const std::string& platform_word, const std::string& mode_word) {
    std::string plain = "build." + hook;
    std::string platform = plain + "_" + platform_word;
    // Each lookup is the default of the more specific one. For precommand on windows in debug mode
    // the order is build.precommand_windows_debug, build.precommand_windows, build.precommand,
    // then an empty string, which run_hook_command treats as success.
    return config.getString(platform + "_" + mode_word, config.getString(platform, config.getString(plain, "")));
}

void split_command_words(const std::string& command, std::string& program, std::vector<std::string>& arguments) {
    program.clear();
    arguments.clear();
    std::string word;
    bool quoted = false;
    auto end_word = [&] {
        // An empty word leaves the program empty, so leading spaces are skipped, while after the
        // program each extra space adds an empty argument.
        if (program.empty())
            program = word;
        else
            arguments.push_back(word);
        word.clear();
    };
    for (char c : command) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ' ' && !quoted)
            end_word();
        else
            word += c;
    }
    // The last word has no space after it to end it.
    end_word();
}

std::string build_hook_failure_message(const std::string& hook) {
    if (hook == "precommand") return "error: prebuild command failed";
    if (hook == "prepack_command") return "error: prepackage command failed";
    return "error: postbuild command failed";
}

bool run_hook_command(const std::string& command) {
    if (command.empty()) return true;
    std::string program;
    std::vector<std::string> arguments;
    split_command_words(command, program, arguments);
    // No shell is involved, so pipes or redirections work only when the command itself names a
    // shell, as in sh -c "...".
    Poco::ProcessHandle child = Poco::Process::launch(program, arguments);
    return child.wait() == 0;
}

bool run_build_hook(const Poco::Util::Application& application, const std::string& hook) {
    const OptionState& options = option_state();
    std::string command = build_hook_command(application.config(), hook, options.platform_word,
                                             options.debug_build ? "debug" : "release");
    if (run_hook_command(command)) return true;
    report_compilation_error(build_hook_failure_message(hook));
    return false;
}

} // namespace ZOQ::Compiler
