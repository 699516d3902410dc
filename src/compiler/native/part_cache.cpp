#include "native/part_cache.h"

#include "native/cache_store.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/Config/llvm-config.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/BLAKE3.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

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
    const std::optional<std::vector<std::string_view>> pieces = read_framed_entry((*file)->getBuffer());
    if (!pieces || pieces->size() != objects.size() || pieces->front().empty()) return false;
    for (size_t at = 0; at < objects.size(); ++at) *objects[at] = llvm::StringRef((*pieces)[at]);
    std::error_code ignored;
    fs::last_write_time(entry, fs::file_time_type::clock::now(), ignored);
    return true;
}

void store_part_objects(const fs::path& entry, const std::vector<const llvm::SmallString<0>*>& objects) {
    std::vector<std::string_view> pieces;
    for (const llvm::SmallString<0>* object : objects) pieces.push_back(object->str());
    store_framed_entry(entry, pieces);
}

} // namespace ZOQ::Compiler
