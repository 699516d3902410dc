#pragma once

#include <string_view>

namespace ZOQ::Compiler {

// A C++ keyword or alternative token ("this" included): a name that generated
// C++ cannot use as it stands.
bool is_cpp_keyword(std::string_view name);

} // namespace ZOQ::Compiler
