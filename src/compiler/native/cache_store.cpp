/*
 * Puts cache files in place by renaming finished temporaries, and frames byte strings so that a
 * damaged entry is noticed when read. The framing functions all go through frame, which emits
 * lengths and contents in order, and hash_frame, which digests those same parts while passing them
 * on to a string, a file or nowhere. Reading checks the trailing digest first and only then walks
 * the lengths. Both directions must agree on the width and byte order of a length and on the
 * digest coming last.
 */
#include "native/cache_store.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/Support/BLAKE3.h>
#include <llvm/Support/Endian.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

constexpr size_t length_size = 8;
constexpr size_t digest_size = 32;

std::array<uint8_t, digest_size> digest_of(std::string_view bytes) {
    return llvm::BLAKE3::hash<digest_size>(llvm::arrayRefFromStringRef(llvm::StringRef(bytes)));
}

// Hands a file's bytes to `put` in blocks; false unless exactly `size` were read.
bool put_file(const fs::path& file, uint64_t size, const std::function<void(std::string_view)>& put) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(std::min<uint64_t>(size, 1 << 20));
    // A short read fails the stream and ends the loop with `size` above zero, so a file that
    // shrank since it was measured gives false; one that grew gives only its first `size` bytes.
    // An empty file skips the loop and succeeds.
    while (size > 0 && in.read(block.data(), std::streamsize(std::min<uint64_t>(size, block.size())))) {
        put(std::string_view(block.data(), size_t(in.gcount())));
        size -= uint64_t(in.gcount());
    }
    return size == 0;
}

// Hands the framing of the pieces to `put` in order: each piece's length, then
// its bytes. False when a file piece cannot be read whole.
bool frame(const std::vector<EntryPiece>& pieces, const std::function<void(std::string_view)>& put) {
    for (const EntryPiece& piece : pieces) {
        std::error_code error;
        const uint64_t size = piece.file ? fs::file_size(*piece.file, error) : piece.bytes.size();
        if (error) return false;
        char length[length_size];
        llvm::support::endian::write64le(length, size);
        put(std::string_view(length, length_size));
        if (!piece.file)
            put(piece.bytes);
        else if (!put_file(*piece.file, size, put))
            return false;
    }
    return true;
}

// The pieces framed, each part passed to `write` as it is hashed; then the
// digest. Nothing when a file piece cannot be read.
std::optional<std::array<uint8_t, digest_size>> hash_frame(const std::vector<EntryPiece>& pieces,
                                                           const std::function<void(std::string_view)>& write) {
    llvm::BLAKE3 hasher;
    if (!frame(pieces, [&](std::string_view bytes) {
            hasher.update(llvm::StringRef(bytes));
            write(bytes);
        }))
        return std::nullopt;
    return hasher.final<digest_size>();
}

std::vector<EntryPiece> entry_pieces(const std::vector<std::string_view>& bytes) {
    return {bytes.begin(), bytes.end()};
}

} // namespace

bool store_cache_file(const fs::path& destination, const std::function<bool(const fs::path&)>& write) {
    // The counter names the temporaries of this process's builds and threads apart; the process
    // id keeps processes apart.
    static std::atomic<uint64_t> counter{0};
    // For destination "a.o" in process 71 the first name is "a.o.71-0.tmp", in the same folder,
    // since a rename replaces a file in one step only within one file system.
    const fs::path temporary =
        destination.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    std::error_code error;
    if (write(temporary)) {
        fs::rename(temporary, destination, error);
        if (!error) return true;
    }
    fs::remove(temporary, error);
    return false;
}

std::string framed_entry(const std::vector<std::string_view>& pieces) {
    // Pieces of 3 and 0 bytes take 32 + (8 + 3) + (8 + 0) = 51 bytes.
    size_t size = digest_size;
    for (std::string_view piece : pieces) size += length_size + piece.size();
    std::string bytes;
    bytes.reserve(size);
    // Byte pieces open no file, so hash_frame cannot come back empty here and the digest is
    // dereferenced unchecked.
    const auto digest = hash_frame(entry_pieces(pieces), [&](std::string_view part) { bytes += part; });
    bytes.append(reinterpret_cast<const char*>(digest->data()), digest->size());
    return bytes;
}

std::string framed_digest(const std::vector<std::string_view>& pieces) {
    return llvm::toHex(*hash_frame(entry_pieces(pieces), [](std::string_view) {}), true);
}

void store_framed_entry(const fs::path& entry, const std::vector<EntryPiece>& pieces) {
    std::error_code error;
    fs::create_directories(entry.parent_path(), error);
    store_cache_file(entry, [&](const fs::path& temporary) {
        std::ofstream out(temporary, std::ios::binary);
        const auto digest =
            hash_frame(pieces, [&](std::string_view part) { out.write(part.data(), std::streamsize(part.size())); });
        // Returning false makes store_cache_file remove the part-written temporary, so `entry`
        // keeps its earlier content, if any.
        if (!digest) return false;
        out.write(reinterpret_cast<const char*>(digest->data()), std::streamsize(digest->size()));
        // A failed open or write leaves the stream in error, which is only tested here; without it
        // a truncated file would be renamed into place.
        return static_cast<bool>(out.flush());
    });
}

void store_framed_entry(const fs::path& entry, const std::vector<std::string_view>& pieces) {
    store_framed_entry(entry, entry_pieces(pieces));
}

std::optional<std::vector<std::string_view>> read_framed_entry(std::string_view bytes) {
    if (bytes.size() < digest_size) return std::nullopt;
    std::string_view rest = bytes.substr(0, bytes.size() - digest_size);
    const std::array<uint8_t, digest_size> digest = digest_of(rest);
    if (bytes.substr(rest.size()) != std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()))
        return std::nullopt;
    // An entry of no pieces is the digest alone, 32 bytes: the loop is skipped and the result is
    // an empty list, not nullopt.
    std::vector<std::string_view> pieces;
    while (!rest.empty()) {
        if (rest.size() < length_size) return std::nullopt;
        const uint64_t length = llvm::support::endian::read64le(rest.data());
        rest.remove_prefix(length_size);
        if (length > rest.size()) return std::nullopt;
        pieces.push_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    return pieces;
}

} // namespace ZOQ::Compiler
