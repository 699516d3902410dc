#include "native/part_cache.h"

#include "native/cache_store.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/Config/llvm-config.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/BLAKE3.h>
#include <llvm/Support/Endian.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>

#include <array>
#include <fstream>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// An entry: each object as its length (8 bytes, little-endian) and its bytes,
// then the digest of all that.
constexpr size_t length_size = 8;

std::array<uint8_t, 32> digest_of(llvm::StringRef bytes) {
    return llvm::BLAKE3::hash<32>(llvm::arrayRefFromStringRef(bytes));
}

} // namespace

fs::path part_entry(const PartCache& cache, const llvm::Module& part) {
    llvm::SmallString<0> bitcode;
    llvm::raw_svector_ostream out(bitcode);
    llvm::WriteBitcodeToFile(part, out);
    llvm::BLAKE3 digest;
    for (llvm::StringRef piece : {llvm::StringRef(LLVM_VERSION_STRING), llvm::StringRef(cache.configuration)}) {
        digest.update(piece);
        digest.update(llvm::StringRef("", 1));
    }
    digest.update(bitcode.str());
    return cache.folder / (llvm::toHex(digest.final(), true) + ".o");
}

bool load_part_objects(const fs::path& entry, const std::vector<llvm::SmallString<0>*>& objects) {
    llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>> file = llvm::MemoryBuffer::getFile(entry.string());
    if (!file) return false;
    llvm::StringRef rest = (*file)->getBuffer();
    if (rest.size() < 32 ||
        llvm::arrayRefFromStringRef(rest.take_back(32)) != llvm::ArrayRef(digest_of(rest.drop_back(32))))
        return false;
    rest = rest.drop_back(32);
    size_t read = 0;
    for (; read < objects.size() && rest.size() >= length_size; ++read) {
        const uint64_t length = llvm::support::endian::read64le(rest.data());
        rest = rest.drop_front(length_size);
        if (length > rest.size()) break;
        *objects[read] = rest.take_front(length);
        rest = rest.drop_front(length);
    }
    if (read != objects.size() || !rest.empty() || objects.front()->empty()) {
        for (llvm::SmallString<0>* object : objects) object->clear();
        return false;
    }
    std::error_code ignored;
    fs::last_write_time(entry, fs::file_time_type::clock::now(), ignored);
    return true;
}

void store_part_objects(const fs::path& entry, const std::vector<const llvm::SmallString<0>*>& objects) {
    std::string bytes;
    for (const llvm::SmallString<0>* object : objects) {
        char length[length_size];
        llvm::support::endian::write64le(length, object->size());
        bytes.append(length, length_size);
        bytes += object->str();
    }
    const std::array<uint8_t, 32> digest = digest_of(bytes);
    bytes += llvm::toStringRef(digest);
    std::error_code error;
    fs::create_directories(entry.parent_path(), error);
    store_cache_file(entry, [&](const fs::path& temporary) {
        std::ofstream out(temporary, std::ios::binary);
        return static_cast<bool>(out.write(bytes.data(), std::streamsize(bytes.size())).flush());
    });
}

} // namespace ZOQ::Compiler
