#pragma once

#include "native/native_build_input.h"

#include <string>

namespace ZOQ::Compiler {

// A hand-written generated program: a header, a main unit that runs through
// the engine runtime, a unit with a source function and one that hashes with
// the SDK's cryptography. It prints expected_program_output and exits with 3.
Linker::GeneratedProgram three_unit_program();

// The same program with an error in its last unit, placed by #line at
// "game.vsk" line 41.
Linker::GeneratedProgram broken_program();

extern const char* const expected_program_output;

} // namespace ZOQ::Compiler
