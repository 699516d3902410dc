#pragma once

#include "registry/api_rows.h"
#include "registry/api_type_kinds.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace ZOQ::Compiler {

// Which parts of the engine API the bridge reaches.

// Adds every API type name that `text` mentions as a whole word; true when
// one of them was new to `names`.
bool collect_named_api_types(std::unordered_set<std::string>& names, std::string_view text);

// Access groups of a global function row (accessors also by their property).
uint32_t api_function_access_bits(const ApiFunction& row);

// Access groups of a global name, else of `alternative`;
// api_engine_control_access when neither is listed.
uint32_t api_global_access_bits(const std::string& name, const std::string& alternative);

// The type's name as the program spells it ("spec::uri", with a module
// namespace when one is mapped).
std::string qualified_api_type_name(const ApiTypeKindEntry& entry);

} // namespace ZOQ::Compiler
