#pragma once

#include "registry/api_rows.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The engine enums for the script-module glue: the enum table as the first
// thread that needs it sees it, plus fallback rows for names it lacks.
const std::vector<ApiEnum>& directive_enum_list();

// One "//@zoq-enum <name> A=0,B=1\n" line per named row.
std::string enum_directive_lines(const std::vector<ApiEnum>& rows);

// The lines of directive_enum_list followed by the bridge's directive text.
std::string emit_enum_directives();

} // namespace ZOQ::Compiler
