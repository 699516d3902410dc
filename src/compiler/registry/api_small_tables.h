#pragma once

#include "registry/api_rows.h"

#include <vector>

namespace ZOQ::Compiler {

// Builders of the funcdef, constant and enum tables (generated data). The
// accessors api_funcdefs, api_global_properties and api_enums run them once.
void build_api_funcdef_table(std::vector<ApiFunction>& table);
void build_api_constant_table(std::vector<ApiConstant>& table);
void build_api_enum_table(std::vector<ApiEnum>& table);

} // namespace ZOQ::Compiler
