#pragma once

#include "native/native_build_input.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::Compiler {

// The generated C++ of programs, kept from one build to the next in
// "<cache root>/program-texts", each under a key that names everything its
// generation read, so that an unchanged build skips analysis and generation.

// 64 hexadecimal digits of a digest of the pieces, each taken whole.
std::string generation_key(const std::vector<std::string_view>& pieces);

std::filesystem::path generated_program_entry(const std::filesystem::path& cache_root, const std::string& key);

// Fills the program's texts from the entry; false, with the program left
// as it was, when the entry is missing or damaged. A use renews its time.
bool load_generated_program(const std::filesystem::path& entry, Linker::GeneratedProgram& program);

// Failures only cost the next build its shortcut.
void store_generated_program(const std::filesystem::path& entry, const Linker::GeneratedProgram& program);

// Beside an entry, "<key>.link": the record of the link its texts made.
std::filesystem::path linked_program_entry(const std::filesystem::path& entry);

// False, with the record left as it was, when it is missing or damaged.
bool load_linked_program(const std::filesystem::path& entry, Linker::LinkedProgramRecord& record);

// An empty record removes the entry.
void store_linked_program(const std::filesystem::path& entry, const Linker::LinkedProgramRecord& record);

} // namespace ZOQ::Compiler
