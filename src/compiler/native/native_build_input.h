#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The "compiler." settings that the native build uses.
struct NativeBuildSettings {
    uint32_t jobs = 0;              // compile threads; 0 chooses by the machine
    std::string optimization = "3"; // 0, 1, 2, 3, s or z
    uint32_t memory_per_job = 0;    // MB a compile job is given; 0: no limit
    bool low_priority = false;      // the compile threads run nicer than the process
};

namespace Linker {

// What the orchestrator hands to the native build: the generated C++ of the
// program (one main text, or a header with units), its lib_cpp inputs and the
// runtime scripting API library's texts.
struct GeneratedProgram {
    std::string name; // base name of the generated files; "program" when empty
    bool keep_cpp = false;
    std::string main_text;   // used when units is empty
    std::string header_text; // used with units
    std::vector<std::string> units;
    std::vector<std::string> lib_cpp; // paths relative to the target's library folder
    std::string scripting_api_header;
    std::vector<std::string> scripting_api_units;
};

// What a link of a program was made of beside its generated texts: a digest
// of the configuration, the cache keys of its program objects and of the
// link. A later build of the same texts in the same configuration reuses the
// link through it without reading the texts. Empty after a build with lib_cpp
// inputs, which the keys cover by their content.
struct LinkedProgramRecord {
    std::string configuration;
    std::vector<std::string> object_keys;
    std::string link_key;
};

} // namespace Linker

void destroy_native_build_input(Linker::GeneratedProgram& input);

// One translation unit of a native build.
struct NativeCompileJob {
    std::filesystem::path source; // an in-memory source, or a lib_cpp C/C++ file
    std::filesystem::path object;
    int32_t is_native_library = 0;
    int32_t status = 0; // 0 success, negative: not started, positive: failed
    std::string output;
    std::vector<std::string> source_functions;
    std::string cache_key; // outside check mode
    // A program unit: its cached object also names the files its compile read,
    // each with its content digest, and serves only while they are unchanged.
    bool checks_read_files = false;
    // Compiled on the precompiled program header, its start left out.
    bool on_program_header = false;
};

} // namespace ZOQ::Compiler
