/*
 * Orders, merges and prints diagnostics, and adds the enclosing script function to native compiler
 * messages. Records pass through merge_diagnostics, which sorts them by section, and
 * diagnostics_report, which turns them into one text for standard error. For native messages,
 * collect_function_spans first gathers the line ranges of script functions from the syntax tree,
 * and annotate_native_diagnostics looks each block up in them. Both paths use the same block
 * layout: a file line, a line and column line, a severity line and an empty line.
 */
#include "driver/phases/diagnostics_report.h"

#include "registry/compiler_options.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace ZOQ::Compiler {

namespace {

const char* severity_word(Diagnostic::Severity severity) {
    switch (severity) {
    case Diagnostic::information:
        return "INFO";
    case Diagnostic::warning:
        return "WARNING";
    default:
        return "ERROR";
    }
}

// Poco::format checks argument types at run time, so the positions must be unsigned to match %u.
// Negative ones are clamped first: -4 prints as 0 and not as 4294967292. The added line break
// gives the empty line that ends a block under the default template.
std::string format_piece(const std::string& message_template, const std::string& file, int32_t line, int32_t column,
                         const std::string& word, const std::string& text) {
    return Poco::format(message_template + "\r\n", file, static_cast<uint32_t>(std::max(line, 0)),
                        static_cast<uint32_t>(std::max(column, 0)), word, text);
}

std::string normalised_slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Whether a native block is "file: F\r\nline: L (C)\r\nERROR: ..." or WARNING;
// gives the file and line when it is.
bool read_native_block(const std::string& block, std::string& file, int32_t& line) {
    if (block.size() < 6 || block.compare(0, 6, "file: ") != 0) return false;
    const std::string::size_type line_marker = block.find("\r\nline: ");
    if (line_marker == std::string::npos) return false;
    // 8 is the length of "\r\nline: ", so this is where the line number starts.
    const std::string::size_type numbers = line_marker + 8;
    const std::string::size_type second_end = block.find("\r\n", numbers);
    if (second_end == std::string::npos) return false;
    const std::string::size_type third = second_end + 2;
    // The third line starts at most at the end of the block, so compare can't throw on a short
    // block. INFO blocks are turned down here and so get no function header.
    if (block.compare(third, 7, "ERROR: ") != 0 && block.compare(third, 9, "WARNING: ") != 0) return false;
    file = block.substr(6, line_marker - 6);
    // strtol stops at the space before the column: "25 (3)" gives 25.
    line = static_cast<int32_t>(std::strtol(block.c_str() + numbers, nullptr, 10));
    return true;
}

// Spans nest, so of those that hold the line the one starting last is the innermost; on a tie the
// later entry wins. The result points into the caller's spans, and is null if none fits.
const FunctionSpan* innermost_span(std::span<const FunctionSpan> spans, const std::string& file, int32_t line) {
    const std::string wanted = normalised_slashes(file);
    const FunctionSpan* found = nullptr;
    for (const FunctionSpan& span : spans) {
        if (span.line <= line && span.end_line >= line && normalised_slashes(span.file) == wanted &&
            (!found || span.line >= found->line))
            found = &span;
    }
    return found;
}

// Constructors and destructors stand at the end of their body; their span
// starts at their first token.
SourcePosition start_position(const FuncDeclStmt& function) {
    if (function.is_constructor || function.is_destructor) return function.return_type_position;
    return {function.line, function.column};
}

} // namespace

// Gives a braced list the storage of a vector, which the functions that take a span can view.
std::vector<Diagnostic> make_diagnostics(std::initializer_list<Diagnostic> records) { return records; }

bool has_warnings(std::span<const Diagnostic> diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.severity == Diagnostic::warning; });
}

void order_diagnostics(std::vector<Diagnostic>& diagnostics) {
    std::vector<std::string> files; // section files by first appearance
    for (const Diagnostic& d : diagnostics) {
        if (!d.section.empty() && std::find(files.begin(), files.end(), d.section_file) == files.end())
            files.push_back(d.section_file);
    }
    // Puts the records with a section in front, so that the sort below touches only them and the
    // rest keep their order at the end.
    const auto sectioned_end = std::stable_partition(diagnostics.begin(), diagnostics.end(),
                                                     [](const Diagnostic& d) { return !d.section.empty(); });
    auto key = [&files](const Diagnostic& d) {
        return std::pair(std::find(files.begin(), files.end(), d.section_file) - files.begin(), d.section_line);
    };
    std::stable_sort(diagnostics.begin(), sectioned_end,
                     [&key](const Diagnostic& a, const Diagnostic& b) { return key(a) < key(b); });
}

std::vector<Diagnostic> merge_diagnostics(std::vector<std::vector<Diagnostic>> lists) {
    // A single list keeps its warnings and information records. As soon as there are several, only
    // the errors survive the merge, and they are moved out of the lists.
    if (lists.size() == 1) return std::move(lists.front());
    std::vector<Diagnostic> merged;
    for (std::vector<Diagnostic>& list : lists)
        for (Diagnostic& d : list)
            if (d.severity == Diagnostic::error) merged.push_back(std::move(d));
    order_diagnostics(merged);
    return merged;
}

std::string diagnostics_report(const std::string& message_template, std::span<const Diagnostic> diagnostics,
                               int32_t warning_level) {
    if (diagnostics.empty()) return "Compilation error: Compilation failed without detailed diagnostics.\n";

    // The header is repeated before each record that follows it, until an information record or a
    // new section replaces it.
    std::string header, last_section, warnings, located_errors, unlocated_errors;
    bool error_seen = false;
    for (const Diagnostic& d : diagnostics) {
        if (d.severity == Diagnostic::information) {
            header = format_piece(message_template, d.file, d.line, d.column, "INFO", d.message);
            continue;
        }
        // Only a change of section builds a new header, so neighbouring records of one section
        // share it.
        if (!d.section.empty() && d.section != last_section) {
            last_section = d.section;
            header = format_piece(message_template, d.section_file.empty() ? d.file : d.section_file, d.section_line,
                                  d.section_column, "INFO", d.section);
        }
        const std::string text =
            header + format_piece(message_template, d.file, d.line, d.column, severity_word(d.severity), d.message);
        if (d.severity == Diagnostic::warning)
            warnings += text;
        else
            (d.line != 0 ? located_errors : unlocated_errors) += text;
        error_seen = error_seen || d.severity == Diagnostic::error;
    }

    // Without an error the warnings print whatever the warning level is; the level matters only
    // beside errors.
    if (!error_seen) return "Compilation warnings: " + warnings + "\n";
    std::string printed = warning_level == 2 ? warnings : "";
    // Errors without a line are dropped as soon as one error has a line.
    printed += located_errors.empty() ? unlocated_errors : located_errors;
    return "Compilation error: " + printed + "\n";
}

void report_diagnostics(const Poco::Util::AbstractConfiguration& config, std::span<const Diagnostic> diagnostics) {
    const std::string message_template =
        config.getString("application.compilation_message_template", default_compilation_message_template);
    std::cerr << diagnostics_report(message_template, diagnostics, compiler_options().compiler_warnings) << std::flush;
}

void collect_function_spans(const StatementList& statements, std::vector<FunctionSpan>& spans) {
    for (const std::unique_ptr<Stmt>& statement : statements) {
        // Function bodies are not walked, so a function declared inside another gets no span.
        // Signatures must be filled in before this runs, since functions with an empty one are
        // left out.
        if (const auto* space = node_cast<NamespaceDeclStmt>(statement.get()))
            collect_function_spans(space->members, spans);
        else if (const auto* type = node_cast<ClassDeclStmt>(statement.get()))
            collect_function_spans(type->members, spans);
        else if (const auto* function = node_cast<FuncDeclStmt>(statement.get());
                 function && function->body && function->body_end_line >= function->line &&
                 !function->analysis->definition_signature.empty()) {
            // A constructor's own line lies at the end of its body. Starting the span there would
            // leave the lines of the body outside it.
            const SourcePosition start = start_position(*function);
            spans.push_back({function->file.str(), start.line, start.column, function->body_end_line,
                             function->analysis->definition_signature.str()});
        }
    }
}

std::string annotate_native_diagnostics(const std::string& native_text, std::span<const FunctionSpan> spans) {
    std::string result;
    std::string::size_type start = 0;
    while (start < native_text.size()) {
        const std::string::size_type separator = native_text.find("\r\n\r\n", start);
        // The separator stays part of its block, so joining the blocks gives back the native text
        // unchanged. A last piece without a separator runs to the end of the text.
        const std::string::size_type end = separator == std::string::npos ? native_text.size() : separator + 4;
        const std::string block = native_text.substr(start, end - start);
        start = end;

        std::string file;
        int32_t line = 0;
        const FunctionSpan* span = read_native_block(block, file, line) ? innermost_span(spans, file, line) : nullptr;
        if (span) {
            // Keeps the file name as the native block spells it, backslashes included, but takes
            // line and column from the span.
            result += "file: " + file + "\r\nline: " + std::to_string(span->line) + " (" +
                      std::to_string(span->column) + ")\r\nINFO: Compiling " + span->signature + "\r\n\r\n";
        }
        result += block;
    }
    return result;
}

} // namespace ZOQ::Compiler
