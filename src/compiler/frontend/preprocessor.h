#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/diagnostic.h"
#include "base/line_origin.h"

namespace ZOQ::Compiler {

// One file to bundle, asked for by an `asset` or `document` pragma (or the
// command line). The argument is kept as written; the build interprets it.
struct AssetSpec {
    std::string argument;
    std::string declaring_file;
    int32_t line = 0;
    bool document = false;
};

// One data pack to append to the executable, asked for by an `embed` pragma.
struct EmbeddedPackSpec {
    std::string argument;
    std::string declaring_file;
    int32_t line = 0;
};

// The preprocessor's input and its state across the files of one run.
struct PreprocessorContext {
    explicit PreprocessorContext(std::vector<std::filesystem::path> include_directories)
        : include_directories(std::move(include_directories)) {}

    // Adds a symbol for `#if` / `#if_not`; the empty name is ignored.
    void define(const std::string& name);

    std::vector<std::filesystem::path> include_directories;
    std::unordered_set<std::string> finished_files; // identity keys
    std::unordered_set<std::string> open_files;     // identity keys
    std::unordered_set<std::string> defined_symbols;
};

// The program text with one origin per line and what the pragmas asked for.
struct PreprocessResult {
    std::string text;                     // every line ended by one line feed
    std::vector<LineOrigin> line_origins; // entry i describes line i + 1
    std::vector<Diagnostic> diagnostics;
    std::vector<AssetSpec> assets;
    std::vector<EmbeddedPackSpec> embedded_packs;
    std::vector<std::string> plugins;
    std::vector<std::string> lib_cpp_files;
    bool console = false;
    bool no_auto_chdir = false;
    std::vector<std::pair<std::string, std::string>> config_pairs;
};

// Preprocesses the forced includes (names or wildcard patterns) and then the
// main script. Empties the context's file sets first; symbols and include
// directories carry over. `namespace` pragmas write the calling thread's
// CompilerOptions::module_namespaces.
PreprocessResult preprocess_script(PreprocessorContext& context, const std::filesystem::path& main_script,
                                   const std::vector<std::string>& forced_includes);

bool has_preprocess_errors(const PreprocessResult& result);

// Appends an error (or a warning) outside any section.
void push_diagnostic(PreprocessResult& result, std::string file, int32_t line, int32_t column, std::string message,
                     Diagnostic::Severity severity = Diagnostic::error);

} // namespace ZOQ::Compiler
