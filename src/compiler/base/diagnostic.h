#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::Compiler {

// One message about the script program. Phases append these to lists and go on.
struct Diagnostic {
    int32_t severity = 0; // 0 information, 1 warning, 2 error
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
