#pragma once

#include <string>

namespace ZOQ::Compiler {

class zoq_application;

// Asks what to do when the GUI build got no script; returns the chosen
// script path (empty for none) and may change the application's mode.
std::string choose_action_dialog(zoq_application& application);

// Asks for the target of a compile; false when the user refused.
bool choose_target(zoq_application& application, const std::string& script_path, bool debug_preset);

} // namespace ZOQ::Compiler
