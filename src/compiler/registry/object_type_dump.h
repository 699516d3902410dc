#pragma once

#include "registry/api_rows.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The table in its declaration notation: a "type <name> <flags>" line per
// type, then indented "base", "field" and method lines, a method being
// "<declaration> → <native name>" with " (accessor)" or " (variadic)" behind.
std::string dump_object_types(const std::vector<ApiObjectType>& table);

} // namespace ZOQ::Compiler
