#pragma once

#include "base/result.h"

#include <filesystem>
#include <functional>

namespace ZOQ::Compiler {

// Product files are written under a partial name in their destination folder
// and renamed into place when complete, so a final name never holds a
// truncated file. Tracked paths (partial files, temporary folders) are
// removed when the process receives SIGINT or SIGTERM, and by
// remove_tracked_paths at the end of a build.

// "<folder>/.<stem>.zoq-partial-<pid><extension>" for "<folder>/<stem><extension>".
std::filesystem::path partial_path(const std::filesystem::path& path);

// Starts tracking a file or folder; the first call installs the signal handlers.
void track_path(const std::filesystem::path& path);
void untrack_path(const std::filesystem::path& path);

// Removes every tracked path with what lies below it.
void remove_tracked_paths();

// Renames a tracked partial file to `path` and stops tracking it.
Result<void> rename_into_place(const std::filesystem::path& partial, const std::filesystem::path& path);

// Calls `write` with a tracked partial path beside `path` and renames the
// result into place; the partial file is removed when `write` fails.
Result<void> write_into_place(const std::filesystem::path& path,
                              const std::function<Result<void>(const std::filesystem::path&)>& write);

// Copies `source` to `destination` through a partial file (permissions
// included); a destination that is the source itself is left alone.
Result<void> copy_into_place(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace ZOQ::Compiler
