#pragma once

#include "registry/compiler_options.h"

#include <Poco/Util/AbstractConfiguration.h>

namespace ZOQ::Compiler {

// Resets the calling thread's CompilerOptions and fills it, with its 29
// engine properties, from the "scripting." keys. A switch is on when its key
// is present, whatever the value ("false" included).
void load_scripting_options(const Poco::Util::AbstractConfiguration& config);

// Saves the thread's options into saved and installs the reduced set under
// which the runtime scripting API library is compiled.
void save_and_reset_compiler_options(CompilerOptions& saved);

// Installs saved again and empties its list and map.
void restore_compiler_options(CompilerOptions& saved);

} // namespace ZOQ::Compiler
