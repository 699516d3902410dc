#pragma once

#include "bridge/generate_subscript_bridge.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The glue and the names left out of it so that it lexes, parses and
// analyses as a program of its own.
struct CheckedBridgeGlue {
    BridgeResult glue;
    std::vector<std::string> excluded_names; // in the order found; a name may repeat
    int attempts = 0;
};

// Generates the glue until an attempt finds no failing line (at most 32
// attempts); every error line excludes the declaration that wrote it.
CheckedBridgeGlue exclude_unanalysable_glue(const BridgeRequest& request, const std::string& script_path);

// The glue as a program that can be checked: the text and an empty main.
std::string bridge_check_text(const BridgeResult& glue);

} // namespace ZOQ::Compiler
