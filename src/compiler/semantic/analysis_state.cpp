/*
 * Holds the model and scope of the running pass in thread-local pointers, which a scope object
 * sets and later restores.
 */
#include "semantic/analysis_state.h"

namespace ZOQ::Compiler {

CompilationModel*& current_model() {
    thread_local CompilationModel* model = nullptr;
    return model;
}

const std::string*& current_scope() {
    thread_local const std::string* scope = nullptr;
    return scope;
}

AnalysisStateScope::AnalysisStateScope(CompilationModel* model, const std::string* scope)
    : saved_model(current_model()), saved_scope(current_scope()) {
    // The old pointers were saved in the initialiser list, so nested scopes restore correctly.
    current_model() = model;
    current_scope() = scope;
}

AnalysisStateScope::~AnalysisStateScope() {
    current_model() = saved_model;
    current_scope() = saved_scope;
}

} // namespace ZOQ::Compiler
