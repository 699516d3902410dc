#pragma once

#include <filesystem>
#include <functional>

namespace ZOQ::Compiler {

// Has `write` fill a temporary file of this process beside `destination`, then renames it into
// place, so readers of the cache never see a part-written file. False when either step fails.
bool store_cache_file(const std::filesystem::path& destination,
                      const std::function<bool(const std::filesystem::path&)>& write);

} // namespace ZOQ::Compiler
