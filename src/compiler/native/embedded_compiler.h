#pragma once

#include "native/native_source_file.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler {

struct PartCache;

// Runs a compiler command line (driver path, then its arguments) inside this
// process: the Clang driver plans the jobs, compile jobs run through the Clang
// front end, link jobs through LLD. The sources are laid over the file system
// as in-memory files for the run. Everything printed is appended to output.
// With source_functions, a compile that emits an object also collects the
// linker names of the unit's source functions into it. With read_files, a
// compile also lists every file it read (headers, precompiled headers and the
// headers these were built from), each once. With part_cache, a compile whose
// module is split takes the objects of parts it holds from it and leaves the
// others there.
// Result: 0 success; 1 bad command line, unsupported step or failed compile;
// the linker's code for a failed link; 70 when a job crashed.
int run_embedded_compiler(const std::string& driver_path, const std::vector<std::string>& arguments,
                          std::string& output, const std::vector<NativeSourceFile>& sources,
                          std::vector<std::string>* source_functions = nullptr,
                          std::vector<std::string>* read_files = nullptr, PartCache* part_cache = nullptr);

// The same over in-memory files held elsewhere, each laid over the file system.
int run_embedded_compiler_on(const std::string& driver_path, const std::vector<std::string>& arguments,
                             std::string& output, const std::vector<const NativeSourceFile*>& sources,
                             std::vector<std::string>* source_functions = nullptr,
                             std::vector<std::string>* read_files = nullptr, PartCache* part_cache = nullptr);

// The embedded compiler's full version text.
std::string embedded_compiler_version();

} // namespace ZOQ::Compiler
