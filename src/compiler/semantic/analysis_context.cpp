#include "semantic/analysis_context.h"

#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {

const std::string& context_file(const AnalysisContext& context) {
    return context.statement_file.empty() ? context.main_file_name : context.statement_file;
}

void report_error(CompilationModel& model, std::string file, int32_t line, int32_t column, std::string message) {
    Diagnostic diagnostic;
    diagnostic.severity = Diagnostic::error;
    diagnostic.file = std::move(file);
    diagnostic.line = line;
    diagnostic.column = column;
    diagnostic.message = std::move(message);
    model.diagnostics.push_back(std::move(diagnostic));
}

void report_at_statement(const AnalysisContext& context, CompilationModel& model, std::string message) {
    report_error(model, context_file(context), context.statement_line, context.statement_column,
                 std::move(message));
}

} // namespace ZOQ::Compiler
