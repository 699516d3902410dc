#include "native/cache_store.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/Support/BLAKE3.h>
#include <llvm/Support/Endian.h>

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

// Hands the framing of the pieces to `put` in order: each piece's length, then its bytes.
void frame(const std::vector<std::string_view>& pieces, const std::function<void(std::string_view)>& put) {
    for (std::string_view piece : pieces) {
        char length[length_size];
        llvm::support::endian::write64le(length, piece.size());
        put(std::string_view(length, length_size));
        put(piece);
    }
}

// The pieces framed, each part passed to `write` as it is hashed; then the digest.
std::array<uint8_t, digest_size> hash_frame(const std::vector<std::string_view>& pieces,
                                            const std::function<void(std::string_view)>& write) {
    llvm::BLAKE3 hasher;
    frame(pieces, [&](std::string_view bytes) {
        hasher.update(llvm::StringRef(bytes));
        write(bytes);
    });
    return hasher.final<digest_size>();
}

} // namespace

bool store_cache_file(const fs::path& destination, const std::function<bool(const fs::path&)>& write) {
    // The counter names the temporaries of this process's builds and threads apart; the process
    // id keeps processes apart.
    static std::atomic<uint64_t> counter{0};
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
    size_t size = digest_size;
    for (std::string_view piece : pieces) size += length_size + piece.size();
    std::string bytes;
    bytes.reserve(size);
    const std::array<uint8_t, digest_size> digest = hash_frame(pieces, [&](std::string_view part) { bytes += part; });
    bytes.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    return bytes;
}

std::string framed_digest(const std::vector<std::string_view>& pieces) {
    const std::array<uint8_t, digest_size> digest = hash_frame(pieces, [](std::string_view) {});
    return llvm::toHex(digest, true);
}

void store_framed_entry(const fs::path& entry, const std::vector<std::string_view>& pieces) {
    std::error_code error;
    fs::create_directories(entry.parent_path(), error);
    store_cache_file(entry, [&](const fs::path& temporary) {
        std::ofstream out(temporary, std::ios::binary);
        const std::array<uint8_t, digest_size> digest =
            hash_frame(pieces, [&](std::string_view part) { out.write(part.data(), std::streamsize(part.size())); });
        out.write(reinterpret_cast<const char*>(digest.data()), std::streamsize(digest.size()));
        return static_cast<bool>(out.flush());
    });
}

std::optional<std::vector<std::string_view>> read_framed_entry(std::string_view bytes) {
    if (bytes.size() < digest_size) return std::nullopt;
    std::string_view rest = bytes.substr(0, bytes.size() - digest_size);
    const std::array<uint8_t, digest_size> digest = digest_of(rest);
    if (bytes.substr(rest.size()) != std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()))
        return std::nullopt;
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
