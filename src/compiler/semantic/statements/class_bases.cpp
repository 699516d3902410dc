#include "semantic/statements/class_bases.h"

#include <set>
#include <unordered_set>

#include "frontend/ast.h"
#include "semantic/compilation_model.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

// The methods of the base chain, by name below their class.
std::set<std::string> inherited_method_names(const CompilationModel& model, const ClassInfo* base,
                                             const std::string& scope) {
    std::set<std::string> names;
    std::unordered_set<const ClassInfo*> visited;
    for (const ClassInfo* current = base; current && visited.insert(current).second;
         current = find_script_base_class(model, *current, scope)) {
        const std::string prefix = current->name + "::";
        for (const FunctionInfo& function : model.functions)
            if (function.name.size() > prefix.size() && function.name.starts_with(prefix) && !function.is_constructor &&
                !function.is_destructor)
                names.insert(function.name.substr(prefix.size()));
    }
    return names;
}

} // namespace

const ClassInfo* find_script_base_class(const CompilationModel& model, const ClassInfo& record,
                                        const std::string& scope) {
    for (const std::string& base : record.bases) {
        const ClassInfo* found = lookup_scoped_name(model, base, scope);
        if (found && !found->is_api && !found->is_interface) return found;
    }
    return nullptr;
}

void prepare_class_bases(ClassDeclStmt& declaration, const ClassInfo& record, const std::string& scope,
                         const CompilationModel& model) {
    if (const ClassInfo* base = find_script_base_class(model, record, scope)) {
        declaration.has_script_base = true;
        declaration.base_class_cpp_name = base->cpp_name.empty() ? global_cpp_name(*base) : base->cpp_name;
        const std::set<std::string> inherited = inherited_method_names(model, base, scope);
        const std::string short_name = unqualified_name(record.name);
        std::set<std::string> own;
        for (const auto& member : declaration.members)
            if (const auto* function = node_cast<const FuncDeclStmt>(member.get());
                function && function->name != short_name && !function->is_destructor &&
                !function->name.starts_with("~"))
                own.insert(function->name);
        declaration.redeclared_base_methods.clear();
        for (const std::string& name : own)
            if (inherited.count(name)) declaration.redeclared_base_methods.push_back(name);
        for (auto& member : declaration.members)
            if (auto* function = node_cast<FuncDeclStmt>(member.get());
                function && (function->is_constructor || function->is_destructor || function->name == "~" + short_name))
                function->analysis.write().base_class_cpp_name = declaration.base_class_cpp_name;
    }
    declaration.base_cpp_names = declaration.base_types;
    for (size_t i = 0; i < record.bases.size() && i < declaration.base_cpp_names.size(); ++i)
        if (const ClassInfo* base = lookup_scoped_name(model, record.bases[i], scope); base && !base->name.empty())
            declaration.base_cpp_names[i] = global_cpp_name(*base);
}

} // namespace ZOQ::Compiler
