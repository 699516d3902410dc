#pragma once

#include <llvm/ADT/SmallString.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace llvm {
class Module;
} // namespace llvm

namespace ZOQ::Compiler {

struct ModulePartition;

// A part of a unit's last whole compile: its key and the strong functions it
// defined. A patched compile moves the functions it replaces into a part of
// their own; the part they left differs from the earlier one only by them,
// and its earlier objects stand in for it, their old copies of the replaced
// functions made weak so that the patch's strong ones take their place.
struct EarlierPart {
    std::string key;
    std::vector<std::string> functions; // sorted
};

// The strong functions each part of the split defines, sorted.
std::vector<std::vector<std::string>> part_functions(const llvm::Module& module, const ModulePartition& partition);

// The keyed parts with their functions, as text for the unit's cache, and back.
std::string earlier_parts_text(const ModulePartition& partition,
                               const std::vector<std::vector<std::string>>& functions);
std::vector<EarlierPart> read_earlier_parts(std::string_view text);

// The earlier part that held exactly `functions` and some of `replaced`,
// with the replaced functions it held in `lost`; none when there is no such part.
const EarlierPart* earlier_part_of(const std::vector<EarlierPart>& earlier, const std::vector<std::string>& functions,
                                   const std::set<std::string>& replaced, std::vector<std::string>& lost);

// Whether no value part `part` holds or borrows refers to any of the
// replaced functions: code that the earlier part compiled with their old
// bodies (inlined, or analysed for what they do) would keep them.
bool refers_to_none(const llvm::Module& module, const ModulePartition& partition, unsigned part,
                    const std::set<std::string>& replaced);

// Makes the objects' definitions of `lost` weak; whether the objects read as
// objects. They stand in for part `part` only when they define strongly only
// what the part holds, define every value of the part that other units or
// parts may refer to, and need only what the parts define or the module
// declares.
bool stand_in_objects(const llvm::Module& module, const ModulePartition& partition, unsigned part,
                      const std::vector<std::string>& lost, const std::vector<llvm::SmallString<0>*>& objects);

} // namespace ZOQ::Compiler
