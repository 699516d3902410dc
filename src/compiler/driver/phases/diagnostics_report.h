#pragma once

#include "base/diagnostic.h"
#include "frontend/ast.h"

#include <Poco/Util/AbstractConfiguration.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

inline constexpr const char* default_compilation_message_template = "file: %s\r\nline: %u (%u)\r\n%s: %s\r\n";

// One script function as found in the syntax tree.
struct FunctionSpan {
    std::string file;
    int32_t line = 0;
    int32_t column = 0;
    int32_t end_line = 0; // the line that ends its body
    std::string signature;
};

std::vector<Diagnostic> make_diagnostics(std::initializer_list<Diagnostic> records);

bool has_warnings(std::span<const Diagnostic> diagnostics);

// Records with a section first, grouped by the first appearance of their
// section's file, then by section line; records without a section last.
// Stable.
void order_diagnostics(std::vector<Diagnostic>& diagnostics);

// The diagnostics of one phase: a single list as it stands; the errors of
// several lists (kept parser errors and the analysis', say) merged and put
// in order.
std::vector<Diagnostic> merge_diagnostics(std::vector<std::vector<Diagnostic>> lists);

// The whole text report_diagnostics writes: heading, ": ", the records
// through the template, a line feed. warning_level 2 prints warnings beside
// errors.
std::string diagnostics_report(const std::string& message_template, std::span<const Diagnostic> diagnostics,
                               int32_t warning_level);

// Prints the list on standard error with the configured template and the
// calling thread's warning level.
void report_diagnostics(const Poco::Util::AbstractConfiguration& config, std::span<const Diagnostic> diagnostics);

// Appends a span for every function with a body and a signature, in tree
// order, walking into classes and namespaces.
void collect_function_spans(const StatementList& statements, std::vector<FunctionSpan>& spans);

// Puts before each native error or warning block an "INFO: Compiling ..."
// block naming the innermost script function whose lines hold it.
std::string annotate_native_diagnostics(const std::string& native_text, std::span<const FunctionSpan> spans);

} // namespace ZOQ::Compiler
