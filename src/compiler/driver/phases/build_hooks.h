#pragma once

#include <Poco/Util/AbstractConfiguration.h>
#include <Poco/Util/Application.h>

#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The command of a hook ("precommand", "prepack_command", "postcommand"):
// build.<hook>_<platform>_<mode>, else build.<hook>_<platform>, else
// build.<hook>; a present key wins even when empty.
std::string build_hook_command(const Poco::Util::AbstractConfiguration& config, const std::string& hook,
                               const std::string& platform_word, const std::string& mode_word);

// Splits a command into words; double quotes group and are dropped. The first
// word is the program; later words, empty ones too, are its arguments.
void split_command_words(const std::string& command, std::string& program, std::vector<std::string>& arguments);

// "error: prebuild command failed" and the like.
std::string build_hook_failure_message(const std::string& hook);

// Runs the hook's command, if any; true when there is none or it exited with 0.
bool run_hook_command(const std::string& command);

// Finds and runs the hook for the build's platform and mode; false after it
// has reported the failure.
bool run_build_hook(const Poco::Util::Application& application, const std::string& hook);

} // namespace ZOQ::Compiler
