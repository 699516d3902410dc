#pragma once

#include <llvm/ADT/SmallString.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace llvm {
class Module;
}

namespace ZOQ::Compiler {

// Where the objects of a split compile's parts are kept from one build to
// the next, with what decides them beside each part's module: a digest of
// the compile's arguments and the compiler.
struct PartCache {
    std::filesystem::path folder;
    std::string configuration;
    // What names the records a unit's compile leaves for the next to patch
    // (the configuration but for the program header); none are kept when empty.
    std::string unit_records;
    std::atomic<unsigned> reused = 0;   // parts whose objects came from the folder
    std::atomic<unsigned> compiled = 0; // parts compiled and left there
    std::atomic<unsigned> patched = 0;  // units compiled as patches of their last compile
    std::atomic<unsigned> stood_in = 0; // parts whose objects a whole compile left with the functions since replaced
};

// The entry of a part as it goes to the back end: named by a digest of its
// bitcode and the configuration.
std::filesystem::path part_entry(const PartCache& cache, const llvm::Module& part);

// The entry of a part that the split gave a key.
std::filesystem::path part_entry(const PartCache& cache, const std::string& key);

// Reads an entry's objects (the part's code, whole or in halves, the second
// then empty); false, with the objects left empty, when it is missing,
// damaged, holds another number of them or no first one. A use renews its time.
bool load_part_objects(const std::filesystem::path& entry, const std::vector<llvm::SmallString<0>*>& objects);

// Stores the objects under a temporary name, then renames it into place.
void store_part_objects(const std::filesystem::path& entry, const std::vector<const llvm::SmallString<0>*>& objects);

} // namespace ZOQ::Compiler
