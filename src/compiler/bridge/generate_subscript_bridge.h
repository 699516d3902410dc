#pragma once

#include "bridge/bridge_generation.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Writes the script glue through which run-time script modules reach the
// engine API, one owned line per function, leaving out `excluded_names`;
// replaces the published bridge tables.
BridgeResult generate_subscript_bridge(const std::vector<std::string>& excluded_names, const BridgeRequest& request);

} // namespace ZOQ::Compiler
