#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/preprocessor.h"

namespace ZOQ::Compiler {

// One line of a source file with the flags the passes set on it.
struct SourceLine {
    std::string text;
    bool native = false;    // inside a native C++ block: never a directive
    bool active = true;     // cleared for lines a conditional skips
    bool directive = false; // consumed by the conditional pass
};

// The lines of a file's content: split at line feeds (carriage returns are
// kept), a final line feed starts no further line, a UTF-8 signature dropped.
std::vector<SourceLine> split_source_lines(const std::string& content);

// Preprocesses one file and then the files it includes, unless the file was
// seen before in this run. False when the file cannot be read.
bool process_directives(PreprocessorContext& context, const std::filesystem::path& file, PreprocessResult& result,
                        const std::filesystem::path& including_file, int32_t including_line);

} // namespace ZOQ::Compiler
