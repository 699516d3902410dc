#pragma once

// The global functions of the script API. global_function_table() and the
// thread view qualified_global_function_table() are declared with the row
// records in registry/api_rows.h.

#include "registry/api_rows.h"

#include <vector>

namespace ZOQ::Compiler {

// Appends the 736 rows of the table to `table`, in table order. Called once
// per process through global_function_table(); benchmarks call it directly.
void build_global_function_table(std::vector<ApiFunction>& table);

} // namespace ZOQ::Compiler
