#pragma once

#include "base/result.h"

#include <string>

namespace ZOQ::Compiler::Android {

// Cuts manifest elements given as text into their top-level elements, drops
// duplicates (same name and android:name, the first wins), applies
// tools:node="remove" and "removeAll" to later elements and strips the tools
// attributes; each survivor follows a line feed. Text that cannot be cut
// into elements (an unterminated comment, tag or element) is an error.
Result<std::string> merge_manifest(const std::string& text);

} // namespace ZOQ::Compiler::Android
