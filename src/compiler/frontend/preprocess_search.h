#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/preprocessor.h"

namespace ZOQ::Compiler {

// The file an include name stands for, searched beside the including file
// (when there is one) and then in the include directories; ".zoq" is tried
// after the name as written has failed everywhere. Empty when not found.
std::filesystem::path resolve_include(const PreprocessorContext& context, const std::string& name,
                                      const std::filesystem::path& including_file);

// The regular files whose names match the last element of the pattern, from
// the first candidate directory that has any, sorted. Empty when none.
std::vector<std::filesystem::path> expand_include_pattern(const PreprocessorContext& context,
                                                          const std::string& pattern,
                                                          const std::filesystem::path& including_file);

// "*" and "?" wildcards, ASCII letters compared without case.
bool matches_name_pattern(std::string_view pattern, std::string_view name);

// The files a name with wildcards expands to, or the one file a plain name
// resolves to. Empty when nothing was found.
std::vector<std::filesystem::path> find_includes(const PreprocessorContext& context, const std::string& name,
                                                 const std::filesystem::path& including_file);

} // namespace ZOQ::Compiler
