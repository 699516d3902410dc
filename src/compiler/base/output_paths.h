#pragma once

#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace ZOQ::Compiler {

// Every write of a build below its output folder goes through these, so that
// nothing planted in the folder (a symbolic link "lib" to a folder elsewhere)
// sends a file outside it. `root` is the output folder (a link in its own
// place is followed), `relative` a path below it without "..".

// The folder root/relative, each missing level made in turn.
Result<std::filesystem::path> output_folder(const std::filesystem::path& root, const std::filesystem::path& relative);

// The file root/relative with its folder made; an existing file there must
// not be a link that leads out either.
Result<std::filesystem::path> output_file(const std::filesystem::path& root, const std::filesystem::path& relative);

// "no space left on <folder>" when the file system of `folder` has fewer than
// `needed` bytes free; empty when they fit (or the free space is unknown).
std::string space_shortage(const std::filesystem::path& folder, uintmax_t needed);

} // namespace ZOQ::Compiler
