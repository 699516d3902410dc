#pragma once

#include "driver/phases/build_records.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// When the program requests "subscripts": checks the bridge glue, builds the
// runtime scripting API library into generation.native_input and appends the
// glue to the program text (source.glue_offset). False after reporting.
bool build_script_module_bridge(const BuildSettings& settings, const TargetInfo& target, SourceRecords& source,
                                GenerationResult& generation);

// The script lines that a native compiler's output blames: every error in
// the script file, and after an error elsewhere the first note that points
// into it.
std::vector<int32_t> native_error_lines(const std::string& output, const std::string& script_file);

// The line owners of the glue generated without the given names (the glue's
// earlier exclusions stay out too).
using OwnersWithout = std::function<std::vector<std::string>(const std::vector<std::string>&)>;

// The names that a cache file leaves out of a glue with these line owners,
// in the order the checks found them: each names a declaration of the glue
// without the names before it. None when the file cannot be read or names a
// declaration the glue lacks.
std::optional<std::vector<std::string>> read_cached_exclusions(const std::filesystem::path& path,
                                                               const std::vector<std::string>& owners,
                                                               const OwnersWithout& owners_without);

// The 16 hexadecimal digits that name the cached native verdict of a glue.
std::string scripting_api_cache_key(const std::string& glue, const TargetInfo& target, bool console);

} // namespace ZOQ::Compiler
