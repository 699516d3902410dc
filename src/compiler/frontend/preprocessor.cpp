/*
 * Runs the forced includes and then the main script through process_directives, all into one
 * PreprocessResult. A forced include that cannot be found is recorded as a diagnostic and does not
 * end the run, so callers have to ask has_preprocess_errors about the outcome.
 */
#include "frontend/preprocessor.h"

#include <algorithm>

#include "frontend/preprocess_file.h"
#include "frontend/preprocess_search.h"

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

void PreprocessorContext::define(const std::string& name) {
    if (!name.empty()) defined_symbols.insert(name);
}

void push_diagnostic(PreprocessResult& result, std::string file, int32_t line, int32_t column, std::string message,
                     Diagnostic::Severity severity) {
    Diagnostic diagnostic;
    diagnostic.severity = severity;
    diagnostic.file = std::move(file);
    diagnostic.line = line;
    diagnostic.column = column;
    diagnostic.message = std::move(message);
    result.diagnostics.push_back(std::move(diagnostic));
}

PreprocessResult preprocess_script(PreprocessorContext& context, const fs::path& main_script,
                                   const std::vector<std::string>& forced_includes) {
    PreprocessResult result;
    // File keys from an earlier run must not reach this one when a context is reused; the defined
    // symbols stay.
    context.open_files.clear();
    context.finished_files.clear();
    for (const std::string& forced : forced_includes) {
        // Relative names are searched beside the main script first, and a pattern may yield
        // several files.
        std::vector<fs::path> paths = find_includes(context, forced, main_script);
        if (paths.empty())
            push_diagnostic(result, main_script.string(), 0, 0, "unable to locate forced include '" + forced + "'");
        for (const fs::path& path : paths) process_directives(context, path, result, main_script, 0);
    }
    process_directives(context, main_script, result, {}, 0);
    return result;
}

// Warnings alone, or no diagnostics, give false.
bool has_preprocess_errors(const PreprocessResult& result) {
    return std::any_of(result.diagnostics.begin(), result.diagnostics.end(),
                       [](const Diagnostic& diagnostic) { return diagnostic.severity == Diagnostic::error; });
}

} // namespace ZOQ::Compiler
