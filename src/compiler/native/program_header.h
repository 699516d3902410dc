#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::Compiler {

// The start the units share before their line that includes the program
// header `header_name`, through its last line break; nothing when no unit
// includes it. Each unit's own declarations may stand between the two, and
// a line directive before the start (naming the unit's inspection copy when
// the C++ is kept) is the unit's own too.
std::optional<std::string> shared_unit_start(const std::vector<std::string_view>& units,
                                             const std::string& header_name);

// The unit as it is compiled on the precompiled header of the shared start
// and the program header: those two left as their line breaks, so that
// every line keeps its number, and the unit's own declarations between them
// kept, as is a leading line directive. Only declarations of functions
// without parameters that return text (the unit's literal accessors) may
// stand there: the program header, built without them, would fail to compile
// if it named one. Nothing when the unit does not start so.
std::optional<std::string> on_program_header(std::string_view unit, std::string_view shared_start,
                                             const std::string& header_name);

// What decides a precompiled program header.
struct ProgramHeaderInputs {
    const std::string& driver;
    // The units' compile arguments, with the SDK's precompiled header that
    // this one is chained on.
    const std::vector<std::string>& arguments;
    const std::filesystem::path& sdk_header; // that precompiled header
    std::string_view start;                  // the units' shared start
    std::string_view header_name;            // the program header it includes
    const std::string& header;               // the program header's text
};

// The precompiled header of the units' shared start and the program header,
// "<folder>/<key>.pch" under a digest of its inputs, built once across
// processes beside the two texts it is built from. A file that does not match
// the digest recorded when it was built is built again. Empty when it
// cannot be built: the units are then compiled whole.
std::filesystem::path precompiled_program_header(const std::filesystem::path& folder,
                                                 const ProgramHeaderInputs& inputs);

} // namespace ZOQ::Compiler
