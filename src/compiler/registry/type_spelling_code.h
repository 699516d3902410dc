#pragma once

#include "registry/api_rows.h"

#include <string_view>

namespace ZOQ::Compiler {

// The PrimitiveTypeCode of a type spelling, by substring tests on its
// blank-free lower-case form ("const uint8 &in" gives type_code_uint8).
PrimitiveTypeCode classify_type_spelling(std::string_view spelling);

} // namespace ZOQ::Compiler
