#pragma once

#include <string>

namespace ZOQ::Compiler {

// A note for the user: a dialog with an OK button when the running
// application's configuration holds "application.gui", otherwise
// "title: text" and a line feed on standard output.
void report_message(const std::string& text, const std::string& title);

} // namespace ZOQ::Compiler
