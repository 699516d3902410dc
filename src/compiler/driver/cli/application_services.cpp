/*
 * Holds small helpers of the command line tool: its error line, the path of its executable and its
 * running time.
 */
#include "driver/cli/application_services.h"

#include <Poco/Timestamp.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace ZOQ::Compiler {

void report_compilation_error(const std::string& message) {
    std::cerr << "Compilation error: " << message << "\n" << std::flush;
}

std::string tool_executable_path(const Poco::Util::Application& application) {
    const std::string command_path = application.config().getString("application.path");
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free; on failure it returns null.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(command_path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : command_path;
}

int64_t elapsed_microseconds(const Poco::Util::Application& application) {
    return Poco::Timestamp().epochMicroseconds() - application.startTime().epochMicroseconds();
}

} // namespace ZOQ::Compiler
