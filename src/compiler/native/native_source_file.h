#pragma once

#include <string>

namespace ZOQ::Compiler {

// One generated source handed to the compiler as an in-memory file.
struct NativeSourceFile {
    std::string path; // absolute; nothing exists there on disk
    std::string text;
    bool script_diagnostics = false; // print diagnostics at script positions
};

} // namespace ZOQ::Compiler
