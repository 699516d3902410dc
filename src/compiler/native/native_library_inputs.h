#pragma once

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

// Checks and sorts the lib_cpp entries (paths below the library folder).
// Entries that leave the folder, pass a link or are missing raise
// std::runtime_error; a file of the wrong kind or target is reported in error
// ("error: ...") with false.
bool classify_lib_cpp_inputs(const std::vector<std::string>& entries, const std::filesystem::path& library_folder,
                             const TargetInfo& target, NativeLibraryInputs& inputs, std::string& error);

// Finds the requested plugins' manifests and gathers their API headers and
// include folders; false with the failure in error ("error: ...").
bool check_requested_plugins(const std::vector<std::string>& plugins, const std::vector<PluginManifest>& manifests,
                             NativeLibraryInputs& inputs, std::string& error);

// The folders whose plugin manifests a build for the library folder name reads.
std::vector<std::filesystem::path> plugin_manifest_folders(const std::filesystem::path& tool_folder,
                                                           const std::string& library_folder_name);

// A well-formed static or import archive.
bool is_valid_archive(const std::filesystem::path& path);

// A shared library of the target's object format and architecture.
bool is_target_shared_library(const std::filesystem::path& path, const TargetInfo& target);

// Raises std::runtime_error(message) when the path or any of its parents is a
// symbolic link; paths that do not exist pass.
void refuse_symbolic_links(const std::filesystem::path& path, const char* message);

} // namespace ZOQ::Compiler
