#pragma once

#include "registry/api_rows.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler {

// One line per row: "<row> <declaration> -> <native name>", followed by
// " property" for accessors and " variadic" for variadic rows.
std::string dump_global_functions(const std::vector<ApiFunction>& table);

} // namespace ZOQ::Compiler
