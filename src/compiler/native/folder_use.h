#pragma once

#include <filesystem>

namespace ZOQ::Compiler {

// Marks a folder of the compiler cache as used by this process until it ends
// (a shared lock on the folder itself, which follows it when it is renamed),
// so that pruning in other processes leaves it alone.
void mark_folder_in_use(const std::filesystem::path& folder);

// True when some process, this one included, has marked the folder in use.
bool folder_in_use(const std::filesystem::path& folder);

// Removes the folder with everything in it unless it is in use; false when
// it was left because it is.
bool remove_folder_unless_in_use(const std::filesystem::path& folder);

} // namespace ZOQ::Compiler
