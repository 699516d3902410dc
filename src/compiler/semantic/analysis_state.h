#pragma once

#include <string>

namespace ZOQ::Compiler {

struct CompilationModel;

// The model under analysis on this thread, or null outside an analysis.
CompilationModel*& current_model();

// The namespace being declared or compiled on this thread ("a::b"), or null
// for none.
const std::string*& current_scope();

// Points current_model and current_scope at a pass's model and scope and
// restores the previous values when it goes out of scope.
class AnalysisStateScope {
public:
    AnalysisStateScope(CompilationModel* model, const std::string* scope);
    ~AnalysisStateScope();
    AnalysisStateScope(const AnalysisStateScope&) = delete;
    AnalysisStateScope& operator=(const AnalysisStateScope&) = delete;

private:
    CompilationModel* saved_model;
    const std::string* saved_scope;
};

} // namespace ZOQ::Compiler
