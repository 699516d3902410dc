#include "semantic/function_sections.h"

#include "frontend/ast.h"
#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {
namespace {

void find_in(const StatementList& statements, const std::string& file, int32_t line, const FuncDeclStmt*& best) {
    for (const auto& statement : statements) {
        if (const auto* space = node_cast<const NamespaceDeclStmt>(statement.get())) {
            find_in(space->members, file, line, best);
        } else if (const auto* declaration = node_cast<const ClassDeclStmt>(statement.get())) {
            find_in(declaration->members, file, line, best);
        } else if (const auto* function = node_cast<const FuncDeclStmt>(statement.get())) {
            if (function->body && function->file.str() == file && function->line <= line &&
                function->body_end_line >= line && (!best || function->line >= best->line))
                best = function;
        }
    }
}

} // namespace

void label_new_diagnostics(CompilationModel& model, size_t first, const FuncDeclStmt& function) {
    if (function.analysis->definition_signature.empty()) return;
    for (size_t i = first; i < model.diagnostics.size(); ++i) {
        Diagnostic& diagnostic = model.diagnostics[i];
        if (!diagnostic.section.empty()) continue;
        diagnostic.section = "Compiling " + function.analysis->definition_signature;
        diagnostic.section_file = function.file.str();
        diagnostic.section_line = function.line;
        diagnostic.section_column = function.column;
    }
}

const FuncDeclStmt* find_enclosing_function(const StatementList& statements, const std::string& file, int32_t line) {
    const FuncDeclStmt* best = nullptr;
    find_in(statements, file, line, best);
    return best;
}

} // namespace ZOQ::Compiler
