#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// What the command-line options asked for, beyond configuration keys. One
// per process; filled while the options are processed.
struct OptionState {
    std::string platform_word = "auto";     // as written, aliases kept
    std::string architecture_word = "auto"; // as written, aliases kept
    bool debug_build = false;
    bool keep_cpp_requested = false;
    std::vector<std::string> include_directories; // as written, in order
    std::vector<std::string> forced_includes;     // as written, in order
    std::string android_platforms_file;
    int32_t android_api_level = 0;
    bool android_license_accepted = false;
    std::string android_progress_file;
};

OptionState& option_state();

} // namespace ZOQ::Compiler
