#pragma once

// Helpers of the back-end tests: a script analysed and indexed.

#include "backend/declaration_index.h"
#include "backend/program_declarations.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {

struct IndexedScript {
    AnalysedScript analysed;
    DeclarationIndex index;
};

inline IndexedScript index_script(const std::string& text) {
    IndexedScript result{analyse_script(text), {}};
    result.index = build_declaration_index(result.analysed.program, result.analysed.model);
    return result;
}

// The function records named `name`, in index order.
inline std::vector<const IrFunction*> functions_named(const DeclarationIndex& index, const std::string& name) {
    std::vector<const IrFunction*> out;
    for (const IrFunction& function : index.functions)
        if (function.qualified_name == name) out.push_back(&function);
    return out;
}

inline const IrFunction& function_named(const DeclarationIndex& index, const std::string& name) {
    const auto found = functions_named(index, name);
    if (found.empty()) throw std::runtime_error("no function " + name);
    return *found.front();
}

// The declaration passes over an indexed script.
struct Passes {
    IndexedScript script;
    std::deque<IrStatement> variables;
    std::deque<TypeDeclaration> types;
    std::deque<ClassDeclaration> classes;

    explicit Passes(const std::string& text) : script(index_script(text)) {
        variables = collect_variable_declarations(script.analysed.program, script.analysed.model);
        types = collect_type_declarations(script.analysed.program, script.analysed.model);
        classes = collect_class_declarations(script.analysed.program, script.index, variables, types);
    }

    std::vector<ProgramDeclaration> tree() {
        return build_declaration_tree(script.analysed.program, script.index, variables, classes, types);
    }
};

} // namespace ZOQ::Compiler
