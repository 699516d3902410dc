#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::Compiler {

// Has `write` fill a temporary file of this process beside `destination`, then renames it into
// place, so readers of the cache never see a part-written file. False when either step fails.
bool store_cache_file(const std::filesystem::path& destination,
                      const std::function<bool(const std::filesystem::path&)>& write);

// A cache entry of several byte strings: each as its length (8 bytes,
// little-endian) and its bytes, then the BLAKE3 digest of all that.
std::string framed_entry(const std::vector<std::string_view>& pieces);

// The framed entry's digest in lower-case hex, without making the entry.
std::string framed_digest(const std::vector<std::string_view>& pieces);

// A piece of a framed entry: bytes at hand, or the content of a file, which
// is read in blocks and so never held whole.
struct EntryPiece {
    EntryPiece(std::string_view bytes) : bytes(bytes) {}
    explicit EntryPiece(const std::filesystem::path& file) : file(&file) {}
    std::string_view bytes;
    const std::filesystem::path* file = nullptr;
};

// Writes the framed entry through store_cache_file, piece by piece, making its
// folder first; failures only cost a later build its shortcut.
void store_framed_entry(const std::filesystem::path& entry, const std::vector<EntryPiece>& pieces);
void store_framed_entry(const std::filesystem::path& entry, const std::vector<std::string_view>& pieces);

// The pieces of a framed entry, viewing `bytes`; none when the digest or a
// length does not match.
std::optional<std::vector<std::string_view>> read_framed_entry(std::string_view bytes);

} // namespace ZOQ::Compiler
