#pragma once

#include "base/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// "debug" or "release", "-", the toolchain folder's name, "-" and the hash of
// the driver path and the arguments but the console define: console and
// window builds share their prebuilt files, which are built without it.
std::string precompiled_header_key(const std::string& driver, const std::vector<std::string>& arguments, bool debug);

// The prebuilt files of one configuration.
struct PrecompiledFiles {
    std::filesystem::path object;     // the cryptography object; empty when it could not be built
    std::filesystem::path header;     // the precompiled header; empty without the object or when it failed
    std::filesystem::path sdk_object; // the SDK object the program's units need; empty when they need none
};

// Makes sure the SDK folder holds the precompiled "api/zoq.hpp", the
// cryptography object of the build mode and the SDK object when the arguments
// ask for it, building what is missing once across processes; fails when the
// build lock cannot be taken or the SDK object cannot be built. `arguments` are
// those of a release build: debug and release builds share the header and the
// SDK object, built from them (debug units read the header without checking
// the optimisation it was built with); `debug` chooses the cryptography object.
// `start_up`, when given, is C++ compiled into the SDK object after the header
// (the object's name carries its digest).
// Compiler diagnostics of these builds are dropped.
Result<PrecompiledFiles> build_precompiled_header(const std::string& driver, const std::filesystem::path& sdk_root,
                                                  const std::vector<std::string>& arguments, bool debug,
                                                  const std::string& start_up = {});

} // namespace ZOQ::Compiler
