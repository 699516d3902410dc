#pragma once

// Java subclasses of platform classes whose methods hand every call to the
// engine's script handlers, one source file per line of the subclass list.

#include "base/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Lines: "<class> extends <superclass> [implements a, b] [overrides m, n]".
// Each written file is appended to written_files, also those of the lines
// before a failing one. A damaged class file ends the run with a failure.
Result<void> generate_subclasses(const std::filesystem::path& subclass_file,
                                 const std::vector<std::filesystem::path>& class_path,
                                 const std::filesystem::path& output_folder,
                                 std::vector<std::filesystem::path>& written_files);

// Spaces, tabs and carriage returns removed at both ends.
std::string trim_blanks(std::string_view text);
// Items between commas, trimmed, empty ones dropped.
std::vector<std::string> split_list(std::string_view text);
// "int a0, java.lang.String a1", or "a0, a1" without types.
std::string format_parameter_list(const std::vector<std::string>& types, bool with_types);

// A Java identifier, or dotted Java name when dotted is set.
bool is_java_name(std::string_view text, bool dotted);

} // namespace ZOQ::Compiler
