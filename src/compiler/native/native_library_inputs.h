#pragma once

#include "base/result.h"

#include "native/plugin_manifests.h"
#include "native/sdk_materialization.h"
#include "native/target_info.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// What a program's lib_cpp inputs and requested plugins bring into a build.
struct NativeLibraryInputs {
    std::string include_text; // #include lines of the header inputs
    std::vector<std::filesystem::path> sources;
    std::vector<std::filesystem::path> link_inputs; // objects, archives and shared libraries
    std::vector<std::filesystem::path> shared_libraries;
    std::string plugin_include_text;
    std::vector<PluginApiHeader> plugin_headers;
};

// Checks and sorts the lib_cpp entries (paths below the library folder):
// entries that leave the folder, pass a link or are missing, and files of the
// wrong kind or target fail ("error: ...").
Result<NativeLibraryInputs> classify_lib_cpp_inputs(const std::vector<std::string>& entries,
                                                    const std::filesystem::path& library_folder,
                                                    const TargetInfo& target);

// Finds the requested plugins' manifests and gathers their API headers and
// include folders into inputs and their import libraries into the link
// inputs; failures read "error: ...".
Result<void> check_requested_plugins(const std::vector<std::string>& plugins,
                                     const std::vector<PluginManifest>& manifests, NativeLibraryInputs& inputs);

// The folders whose plugin manifests a build for the library folder name reads.
std::vector<std::filesystem::path> plugin_manifest_folders(const std::filesystem::path& tool_folder,
                                                           const std::string& library_folder_name);

// A well-formed static or import archive.
bool is_valid_archive(const std::filesystem::path& path);

// A shared library of the target's object format and architecture.
bool is_target_shared_library(const std::filesystem::path& path, const TargetInfo& target);

// Fails with message when the path or any of its parents is a symbolic link;
// paths that do not exist pass.
Result<void> refuse_symbolic_links(const std::filesystem::path& path, const char* message);

} // namespace ZOQ::Compiler
