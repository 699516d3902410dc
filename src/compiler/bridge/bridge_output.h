#pragma once

#include "registry/bridge_tables.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace ZOQ::Compiler {

// The bridge glue: one line per generated function or declaration, and the
// owner (the identifier the line defines) of every line.
struct BridgeResult {
    std::string text;
    std::vector<std::string> line_owners;
};

// Owner -> {kind tag, member descriptor} of the wrappers the host glue declares.
using PublishedEntryMap = std::unordered_map<std::string, BridgePublishedEntry>;

struct BridgeOutput {
    BridgeResult& result;
    PublishedEntryMap& published_entries;
};

// Appends `code` as one line owned by `owner`; a non-empty `kind` publishes
// {kind, entry} under the owner, replacing an earlier pair.
void emit_bridge_function(BridgeOutput output, const std::string& owner, const std::string& code,
                          const std::string& kind, const std::string& entry);

bool contains_name(const std::vector<std::string>& names, const std::string& name);

} // namespace ZOQ::Compiler
