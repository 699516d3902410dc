// zoq with fake compiler phases, for tests of the build pipeline.
#include "driver/cli/program_main.h"
#include "driver/phases/build_phases.h"

#include <filesystem>
#include <fstream>
#include <iostream>

using namespace ZOQ::Compiler;

namespace {

// The flush keeps the console order: hook commands are separate processes that write to the same
// output, and a line still buffered here would appear after theirs. Returning true lets the build
// go on.
bool announce(const char* phase) {
    std::cout << "[" << phase << "]\n" << std::flush;
    return true;
}

bool write_fake_program(BuildRecords& build) {
    std::cout << "[native -O" << build.native.settings.optimization << " -j" << build.native.settings.jobs << "]\n"
              << std::flush;
    if (build.windows()) {
        std::filesystem::copy_file(FAKE_WINDOWS_PROGRAM, build.product.partial_executable,
                                   std::filesystem::copy_options::overwrite_existing);
        return true;
    }
    std::ofstream program(build.product.partial_executable, std::ios::binary | std::ios::trunc);
    program << "#!/bin/sh\necho fake program\n";
    // The marker goes into the product, not into a setting, because the later library step reads
    // the finished program to see whether it needs the native UI library.
    if (build.source.program_text.find("uses_native_ui") != std::string::npos)
        program << "# ZOQ-NATIVE-UI-LIBRARY-REQUIRED\n";
    program.close();
    std::filesystem::permissions(build.product.partial_executable, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The phases are replaced in the shared object before program_main runs, since the build takes
    // them from there.
    CompilerPhases& phases = compiler_phases();
    phases.reuse_generated = false;
    phases.analyse = [](BuildRecords&) { return announce("analyse"); };
    phases.generate = [](BuildRecords&) { return announce("generate"); };
    phases.compile_native = write_fake_program;
    return program_main(argc, argv, false);
}
