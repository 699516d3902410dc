#include "backend/declaration_ordering.h"

#include <algorithm>

namespace ZOQ::Compiler {
namespace {

bool is_api_function(const PathRecord<IrFunction>& entry) {
    return entry.path.empty() && entry.record->name.compare(0, 10, "__zoq_api_") == 0;
}

} // namespace

void collect_namespace_globals(const std::vector<ProgramDeclaration>& nodes, const std::string& path,
                               std::vector<GlobalDefinition>& out) {
    for (const ProgramDeclaration& node : nodes) {
        if (node.kind == declaration_variables)
            for (IrStatement* variable : node.variables) out.push_back({path, variable});
        else if (node.kind == declaration_namespace)
            collect_namespace_globals(node.children, path.empty() ? node.name : path + "::" + node.name, out);
    }
}

size_t place_api_functions_last(std::vector<PathRecord<IrFunction>>& functions) {
    const auto api = std::stable_partition(functions.begin(), functions.end(),
                                           [](const PathRecord<IrFunction>& entry) { return !is_api_function(entry); });
    return size_t(api - functions.begin());
}

std::vector<GlobalDefinition> globals_in_initialization_order(const std::vector<ProgramDeclaration>& tree) {
    std::vector<GlobalDefinition> out;
    collect_namespace_globals(tree, "", out);
    std::stable_sort(out.begin(), out.end(), [](const GlobalDefinition& left, const GlobalDefinition& right) {
        return left.variable->initialization_order < right.variable->initialization_order;
    });
    return out;
}

} // namespace ZOQ::Compiler
