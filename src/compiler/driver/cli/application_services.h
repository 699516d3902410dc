#pragma once

#include <Poco/Util/Application.h>

#include <cstdint>
#include <string>

namespace ZOQ::Compiler {

// Writes "Compilation error: ", the message and a line end to standard error.
void report_compilation_error(const std::string& message);

// The running executable, symbolic links resolved; the framework's command
// path when it cannot be resolved.
std::string tool_executable_path(const Poco::Util::Application& application);

// Microseconds since the application object was constructed.
int64_t elapsed_microseconds(const Poco::Util::Application& application);

} // namespace ZOQ::Compiler
