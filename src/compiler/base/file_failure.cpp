/*
 * Builds failure messages in one form from two sources: errno, or the text and paths of a
 * filesystem exception.
 */
#include "base/file_failure.h"

#include <cerrno>
#include <cstring>

namespace ZOQ::Compiler {

std::string file_failure(const std::string& action, const std::filesystem::path& path) {
    // Taken first, because building the strings may itself change errno.
    const int number = errno;
    return action + " " + path.string() + (number ? std::string(": ") + std::strerror(number) : "");
}

std::string file_failure(const std::filesystem::filesystem_error& error) {
    std::string action = error.what();
    const std::string prefix = "filesystem error: ", reason = ": " + error.code().message();
    if (action.starts_with(prefix)) action.erase(0, prefix.size());
    // Cutting from the reason onward also drops the bracketed paths after it: "cannot copy file:
    // No space left on device [/a] [/b]" becomes "cannot copy file".
    if (const size_t end = action.find(reason); end != std::string::npos) action.erase(end);
    if (error.path1().empty()) return action + reason;
    std::string paths = error.path1().string();
    if (!error.path2().empty()) paths += " to " + error.path2().string();
    return action + " " + paths + reason;
}

} // namespace ZOQ::Compiler
