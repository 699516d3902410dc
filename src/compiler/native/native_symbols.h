#pragma once

#include "base/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Reads an ELF or COFF object, or a static archive of them, and appends each
// wanted name that it defines as a function to found, and every defined
// function that starts its own code section to orderable. Other object
// formats add nothing. Fails when the input cannot be read ("error: ...").
Result<void> inspect_native_symbols(const std::filesystem::path& input, const std::vector<std::string>& wanted,
                                    std::vector<std::string>& found, std::vector<std::string>& orderable);

} // namespace ZOQ::Compiler
