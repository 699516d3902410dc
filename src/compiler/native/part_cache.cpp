#include "native/part_cache.h"

#include "native/cache_store.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/Config/llvm-config.h>
#include <llvm/IR/DebugInfoMetadata.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/BLAKE3.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>

#include <algorithm>
#include <set>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// The checksums that debug information gives the part's source files: the
// unit's changes with every edit, also where the part's code does not.
std::set<std::string> source_checksums(const llvm::Module& part) {
    std::set<std::string> checksums;
    auto add = [&](const llvm::DIFile* file) {
        if (file && file->getRawChecksum()) checksums.insert(file->getRawChecksum()->Value->getString().str());
    };
    for (const llvm::DICompileUnit* unit : part.debug_compile_units()) add(unit->getFile());
    for (const llvm::Function& function : part)
        if (const llvm::DISubprogram* subprogram = function.getSubprogram()) add(subprogram->getFile());
    return checksums;
}

// Keys of either kind are told apart by their kind.
fs::path entry_of(const PartCache& cache, llvm::StringRef kind, llvm::StringRef content) {
    llvm::BLAKE3 digest;
    for (llvm::StringRef piece : {llvm::StringRef(LLVM_VERSION_STRING), llvm::StringRef(cache.configuration), kind}) {
        digest.update(piece);
        digest.update(llvm::StringRef("", 1));
    }
    digest.update(content);
    return cache.folder / (llvm::toHex(digest.final(), true) + ".o");
}

} // namespace

fs::path part_entry(const PartCache& cache, const llvm::Module& part) {
    llvm::SmallString<0> bitcode;
    llvm::raw_svector_ostream out(bitcode);
    llvm::WriteBitcodeToFile(part, out);
    // Bitcode holds metadata strings as they are: the checksums are masked in
    // place, so that an edit elsewhere in the unit leaves the part's entry.
    for (const std::string& checksum : source_checksums(part))
        for (size_t at = 0; (at = bitcode.str().find(checksum, at)) != llvm::StringRef::npos; at += checksum.size())
            std::fill_n(bitcode.begin() + at, checksum.size(), '0');
    return entry_of(cache, "bitcode", bitcode.str());
}

fs::path part_entry(const PartCache& cache, const std::string& key) { return entry_of(cache, "key", key); }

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
