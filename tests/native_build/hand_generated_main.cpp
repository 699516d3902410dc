// zoq whose analysis and C++ generation are replaced: the generated program is
// the hand-written three-unit program (its broken variant when the script
// names "broken"), so the real native compilation and everything after it run.
#include "driver/cli/program_main.h"
#include "driver/phases/build_phases.h"
#include "program_texts.h"

using namespace ZOQ::Compiler;

int main(int argc, char** argv) {
    CompilerPhases& phases = compiler_phases();
    phases.reuse_generated = false;
    phases.analyse = [](BuildRecords&) { return true; };
    phases.generate = [](BuildRecords& build) {
        const bool broken = build.source.program_text.find("broken") != std::string::npos;
        build.generation.native_input = broken ? broken_program() : three_unit_program();
        return true;
    };
    return program_main(argc, argv, false);
}
