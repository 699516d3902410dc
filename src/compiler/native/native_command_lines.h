#pragma once

#include "base/build_info.h"
#include "native/target_info.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The compile argument that tells console programs (1) from window ones (0).
inline const std::string console_define = "-DZOQ_APPLICATION_CONSOLE=";

// What the compile arguments of a native build depend on.
struct CompileSettings {
    std::filesystem::path sdk_root;
    bool debug = false;
    bool console = false;
    TargetInfo target;
    bool static_runtime = false;    // the target's runtime brings link arguments
    std::string optimization = "3"; // 0, 1, 2, 3, s or z
    std::string component_id;       // target component identifier (Android)
};

// The define of units that link the runtime archive and the SDK object (the
// SDK headers' out-of-line part, compiled once with plain "-DZOQ_STATIC_RUNTIME").
inline constexpr const char* static_runtime_with_sdk_object = "-DZOQ_STATIC_RUNTIME=2";

// The compile arguments shared by every unit, before the precompiled header.
std::vector<std::string> compile_arguments(const CompileSettings& settings, const BuildInfo& build);

// The variant for the units of the runtime scripting API library: line tables
// only in place of full debug information.
std::vector<std::string> scripting_arguments(const std::vector<std::string>& arguments);

// SHA-256 (64 lower-case hexadecimal digits) naming a scripting unit's object.
std::string scripting_cache_key(const std::string& driver, const std::vector<std::string>& scripting_arguments,
                                const std::string& header, const std::string& unit);

// SHA-256 naming a program unit's object: the compiler's version, the driver,
// the unit's compile arguments, the program header (empty for a single unit)
// and the unit's text.
std::string program_cache_key(const std::string& compiler_version, const std::string& driver,
                              const std::vector<std::string>& arguments, const std::string& header,
                              const std::string& unit);

// The text in double quotes with backslashes before backslashes and quotes.
std::string quoted_define_value(const std::string& text);

struct LinkInputs {
    std::vector<std::string> objects;        // in job order
    std::vector<std::string> required;       // names the program must define
    std::vector<std::string> library_inputs; // objects, archives and shared libraries of lib_cpp
    std::vector<std::string> runtime_arguments;
    std::filesystem::path crypto_unit; // "monocypher.c" or its prebuilt object
    std::filesystem::path output;
    std::filesystem::path function_order_file; // release builds with orderable names
};

std::vector<std::string> link_arguments(const LinkInputs& inputs, bool debug, bool console, const TargetInfo& target);

// Sorted, without duplicates, then in a fresh random order.
std::vector<std::string> shuffled_function_order(std::vector<std::string> names);

// The runtime libraries the runtime link arguments name, as files to inspect:
// "-l" names searched in the "-L" folders, other arguments that are files.
std::vector<std::filesystem::path> runtime_library_files(const std::vector<std::string>& runtime_arguments);

} // namespace ZOQ::Compiler
