#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// SHA-256 naming a link: its arguments in order, where an argument that names
// a file outside the content-named folders stands for that file's content.
// The arguments leave out the output and the random function order (which
// the objects' names decide).
std::string link_cache_key(const std::vector<std::string>& arguments,
                           const std::vector<std::filesystem::path>& content_named);

// Copies the executable that an earlier link with this key left in `folder`
// to `output`; false (and no copy) when there is none, or when it is not the
// file that link wrote: its size and time must match the ones recorded then.
// A reused executable counts as used now for pruning.
bool reuse_linked_output(const std::filesystem::path& folder, const std::string& key,
                         const std::filesystem::path& output);

// Keeps a copy of the freshly linked `output` in `folder` under the key.
// Failures only cost the next build its shortcut.
void store_linked_output(const std::filesystem::path& folder, const std::string& key,
                         const std::filesystem::path& output);

} // namespace ZOQ::Compiler
