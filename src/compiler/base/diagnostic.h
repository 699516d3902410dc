#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::Compiler {

// One message about the script program. Phases append these to lists and go on.
struct Diagnostic {
    // The values are those of printed reports and of the engine's message callbacks.
    enum Severity : int32_t { information = 0, warning = 1, error = 2 };

    Severity severity = information;
    std::string file;
    int32_t line = 0;
    int32_t column = 0;
    std::string message;
    std::string section; // "Compiling <signature>" inside function bodies
    std::string section_file;
    int32_t section_line = 0;
    int32_t section_column = 0;
};

} // namespace ZOQ::Compiler
