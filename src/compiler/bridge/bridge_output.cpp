#include "bridge/bridge_output.h"

#include <algorithm>

namespace ZOQ::Compiler {

void emit_bridge_function(BridgeOutput output, const std::string& owner, const std::string& code,
                          const std::string& kind, const std::string& entry) {
    output.result.text += code;
    output.result.text += '\n';
    output.result.line_owners.push_back(owner);
    if (!kind.empty()) output.published_entries[owner] = {kind, entry};
}

bool contains_name(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& listed) { return listed == name; });
}

} // namespace ZOQ::Compiler
