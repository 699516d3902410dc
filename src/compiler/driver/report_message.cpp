/*
 * Writes a titled line to standard output and flushes it immediately.
 */
#include "driver/report_message.h"

#include <iostream>

namespace ZOQ::Compiler {

void report_message(const std::string& text, const std::string& title) {
    std::cout << title << ": " << text << "\n" << std::flush;
}

} // namespace ZOQ::Compiler
