#pragma once

#include "bridge/generate_subscript_bridge.h"
#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {

// What the program's run-time script modules can reach: the access groups
// its set_access_mask calls can give them (-1 when that cannot be judged)
// and the type texts of its own declarations.
BridgeRequest scan_subscript_usage(const CompilationModel& model);

} // namespace ZOQ::Compiler
