#pragma once

// How the host glue names a script function: its C++ namespace prefix and its
// script declaration texts.

#include <string>

#include "backend/ir_function.h"

namespace ZOQ::Compiler {

// "::" and each component of a script namespace path as its C++ name, each
// followed by "::".
std::string cpp_namespace_prefix(const std::string& path);

// The function's script declaration, optionally qualified by its path, with
// parameter names and with default values.
std::string host_declaration_text(const IrFunction& function, const std::string& path, bool qualified,
                                  bool parameter_names, bool default_values);

// The type an output parameter writes ("int" of "int &out", "const string" of
// "const string &inout"); "" for any other type. Trims `type` in place.
std::string output_parameter_base(std::string& type);

// `text` without spaces at both ends; `text` is left empty.
std::string trimmed_text(std::string& text);

// The type trimmed, a final "&inout", "&out" or "&in" reduced to "&".
std::string strip_reference_direction(std::string type);

} // namespace ZOQ::Compiler
