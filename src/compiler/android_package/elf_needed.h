#pragma once

#include <string>
#include <vector>

namespace ZOQ::Compiler::Android {

// The DT_NEEDED names of a 32- or 64-bit little-endian ELF file, in order;
// damaged headers end the scan with the names found so far.
std::vector<std::string> elf_needed_libraries(const std::string& elf);

} // namespace ZOQ::Compiler::Android
