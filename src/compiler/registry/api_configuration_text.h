// The engine API as declaration text for the stack measurement's engine: the
// script engine's configuration-text form (enums, object types, funcdefs,
// members, global functions and properties), and the C++ program that prints
// the "zoqsize" lines of the value types as the SDK lays them out.
#pragma once

#include <string>

namespace ZOQ::Compiler {

// One entry a line, after "namespace" and "access" lines where they change.
std::string api_configuration_text();

// A program that includes the SDK header and prints one line
// zoqsize "TYPE" SIZE FLAGS per value type.
std::string api_layout_program_text();

} // namespace ZOQ::Compiler
