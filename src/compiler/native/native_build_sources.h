#pragma once

#include "base/result.h"

#include "native/native_build_input.h"
#include "native/native_source_file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The file name of a divided program's header, which its units include.
inline constexpr const char* program_header_name = "zoq_program.hpp";

// The in-memory files of one native build and the translation units among
// them: the program's units first, then the scripting API library's.
struct NativeBuildSources {
    std::vector<NativeSourceFile> files;
    std::vector<std::filesystem::path> units;
    size_t program_units = 0;
};

// Lays the generated texts out below the build directory; the lib_cpp
// include text goes in front of the single unit or of the program header.
// Generated code after script lines is mapped back to its file: to the
// inspection copy in kept_folder when that is not empty, so that it is the
// file the debug information names, else to the file's own name.
NativeBuildSources native_build_sources(const Linker::GeneratedProgram& input, const std::filesystem::path& directory,
                                        const std::string& include_text, bool script_diagnostics,
                                        const std::filesystem::path& kept_folder = {});

// Writes the inspection copies and their manifest "<name>.generated.files"
// into folder; failures read "error: ...".
Result<void> write_inspection_copies(const Linker::GeneratedProgram& input, const NativeBuildSources& sources,
                                     const std::filesystem::path& folder);

} // namespace ZOQ::Compiler
