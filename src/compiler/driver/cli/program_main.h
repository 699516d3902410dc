#pragma once

namespace ZOQ::Compiler {

// The whole run of the process; returns its exit code. The GUI build has no
// compiler-driver mode and shows start-up failures as messages.
int program_main(int argc, char** argv, bool gui_build);

} // namespace ZOQ::Compiler
