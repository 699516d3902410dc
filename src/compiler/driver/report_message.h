#pragma once

#include <string>

namespace ZOQ::Compiler {

// A note for the user: "title: text" and a line feed on standard output.
void report_message(const std::string& text, const std::string& title);

} // namespace ZOQ::Compiler
