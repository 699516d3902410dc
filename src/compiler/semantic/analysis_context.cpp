/*
 * Appends diagnostics to the model and takes them back. Errors are added unconditionally, warnings
 * only if the options ask for them, and both go through one helper. Diagnostics are addressed by
 * their index in the model's list, so withdrawing one blanks the entry in place.
 */
#include "semantic/analysis_context.h"

#include "registry/compiler_options.h"
#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {

const std::string& context_file(const AnalysisContext& context) {
    if (!context.current_file.empty()) return context.current_file;
    return context.function_file.empty() ? context.file_name : context.function_file;
}

namespace {

void append(CompilationModel& model, Diagnostic::Severity severity, std::string file, int32_t line, int32_t column,
            std::string message) {
    Diagnostic diagnostic;
    diagnostic.severity = severity;
    diagnostic.file = std::move(file);
    diagnostic.line = line;
    diagnostic.column = column;
    diagnostic.message = std::move(message);
    model.diagnostics.push_back(std::move(diagnostic));
}

} // namespace

void report_error(CompilationModel& model, std::string file, int32_t line, int32_t column, std::string message) {
    append(model, Diagnostic::error, std::move(file), line, column, std::move(message));
}

void report_warning(CompilationModel& model, std::string file, int32_t line, int32_t column, std::string message) {
    if (compiler_options().compiler_warnings >= 1)
        append(model, Diagnostic::warning, std::move(file), line, column, std::move(message));
}

void report_at_statement(const AnalysisContext& context, CompilationModel& model, std::string message) {
    report_error(model, context_file(context), context.current_line, context.current_column, std::move(message));
}

void withdraw_diagnostic(CompilationModel& model, size_t position) {
    // A position past the end is ignored.
    if (position >= model.diagnostics.size()) return;
    // Erasing the entry would shift the indices that the context keeps for later diagnostics. As a
    // warning it no longer counts as an error.
    model.diagnostics[position].severity = Diagnostic::warning;
    model.diagnostics[position].message.clear();
}

void withdraw_unread_property(AnalysisContext& context, CompilationModel& model, const Expr* property) {
    const auto read = context.unread_properties.find(property);
    if (read == context.unread_properties.end()) return;
    withdraw_diagnostic(model, read->second);
    // Forgetting the entry makes a second call for the same property do nothing.
    context.unread_properties.erase(read);
}

} // namespace ZOQ::Compiler
