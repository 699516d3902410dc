/*
 * Two read-only questions about the model: diagnostics of other severities do not count as errors,
 * and a null record is no script class.
 */
#include "semantic/compilation_model.h"

#include <algorithm>

namespace ZOQ::Compiler {

bool has_errors(const CompilationModel& model) {
    return std::any_of(model.diagnostics.begin(), model.diagnostics.end(),
                       [](const Diagnostic& diagnostic) { return diagnostic.severity == Diagnostic::error; });
}

bool is_script_class(const ClassInfo* record) { return record && record->is_class && !record->is_api; }

} // namespace ZOQ::Compiler
