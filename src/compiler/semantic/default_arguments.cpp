#include "semantic/default_arguments.h"

#include "frontend/ast.h"
#include "semantic/compilation_model.h"
#include "semantic/script_type_name.h"

namespace ZOQ::Compiler {
namespace {

void flag_function(FuncDeclStmt& function, const CompilationModel& model) {
    bool dependent = false;
    for (auto parameter = function.parameters.rbegin(); parameter != function.parameters.rend(); ++parameter) {
        std::unordered_set<const ASTNode*> path;
        std::vector<Diagnostic> found;
        gather_default_argument_diagnostics(parameter->default_value.get(), model, path, found);
        dependent = dependent || !found.empty();
        parameter->independent_default = !dependent;
    }
}

} // namespace

void gather_default_argument_diagnostics(const ASTNode* node, const CompilationModel& model,
                                         std::unordered_set<const ASTNode*>& path, std::vector<Diagnostic>& out) {
    if (!node || !path.insert(node).second) return;
    if (const auto own = model.default_argument_diagnostics.find(node); own != model.default_argument_diagnostics.end())
        out.insert(out.end(), own->second.begin(), own->second.end());
    if (const auto nested = model.nested_default_argument_notes.find(node);
        nested != model.nested_default_argument_notes.end()) {
        for (const auto& [inner, note] : nested->second) {
            const size_t before = out.size();
            gather_default_argument_diagnostics(inner, model, path, out);
            if (out.size() > before) out.push_back(note);
        }
    }
    path.erase(node);
}

void flag_independent_defaults(StatementList& statements, const CompilationModel& model) {
    for (auto& statement : statements) {
        if (auto* space = dynamic_cast<NamespaceDeclStmt*>(statement.get()))
            flag_independent_defaults(space->members, model);
        else if (auto* declared_class = dynamic_cast<ClassDeclStmt*>(statement.get()))
            flag_independent_defaults(declared_class->members, model);
        else if (auto* function = dynamic_cast<FuncDeclStmt*>(statement.get()))
            flag_function(*function, model);
    }
}

std::string array_factory_declaration(SemanticType type, bool is_list, unsigned argument_count) {
    type.is_const = false;
    type.is_handle = false;
    type.reference = reference_none;
    const std::string array = script_type_name(type);
    if (is_list) return array + "@ $list(int&in) { repeat " + script_type_name(element_type(type)) + " }";
    if (argument_count == 0) return array + "@ $fact()";
    if (argument_count == 1) return array + "@ $fact(uint)";
    return array + "@ $fact(uint, const " + script_type_name(element_type(type)) + "&in)";
}

} // namespace ZOQ::Compiler
