#pragma once

#include <string>

namespace ZOQ::Compiler {

// The script library of native_form and native_form_control (native_form.zoq, lines ended by
// CR LF) that a build appends to programs naming native_form.
const std::string& native_ui_script();

} // namespace ZOQ::Compiler
