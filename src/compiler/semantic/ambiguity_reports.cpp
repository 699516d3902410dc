// The enum value names and conditionals no later context settled.

#include <algorithm>
#include <tuple>

#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/function_sections.h"
#include "semantic/program_checks.h"

namespace ZOQ::Compiler {

// The reports are keyed by expression, so they are copied into a vector and sorted by file, line
// and column; the messages then follow the source and not the order of the map.
void report_ambiguities(CompilationModel& model, StatementList& program) {
    std::vector<AmbiguityReport> reports;
    for (const auto& [expression, report] : model.ambiguity_reports) {
        reports.push_back(report);
        // An expression with a stored conditional position is reported there, and the replaced
        // context picks the conversion message below instead of the enum one.
        auto conditional = model.conditional_positions.find(expression);
        if (conditional == model.conditional_positions.end()) continue;
        reports.back().line = conditional->second.line;
        reports.back().column = conditional->second.column;
        reports.back().context = "<conditional>";
    }
    std::sort(reports.begin(), reports.end(), [](const AmbiguityReport& a, const AmbiguityReport& b) {
        return std::tie(a.file, a.line, a.column) < std::tie(b.file, b.line, b.column);
    });
    for (const AmbiguityReport& report : reports) {
        // Taken before the error is appended, so that labelling touches just this report's
        // diagnostic.
        const size_t first = model.diagnostics.size();
        report_error(model, report.file, report.line, report.column,
                     report.context == "<conditional>"
                         ? "Can't find unambiguous implicit conversion to make both expressions have the same type"
                         : "Found multiple matching enum values");
        if (const FuncDeclStmt* function = find_enclosing_function(program, report.file, report.line))
            label_new_diagnostics(model, first, *function);
    }
    // Emptied so that another call on the same model does not report them twice.
    model.ambiguity_reports.clear();
}

} // namespace ZOQ::Compiler
