#pragma once

#include <string>

namespace ZOQ::Compiler {

// The script library of native_form and native_form_control that a build
// appends to programs using them; empty while this build holds none.
const std::string& native_ui_script();

} // namespace ZOQ::Compiler
