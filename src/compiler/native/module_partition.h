#pragma once

#include "base/result.h"

#include <llvm/ADT/SmallString.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace llvm {
class LLVMContext;
class Module;
} // namespace llvm

namespace ZOQ::Compiler {

// Instructions in the module's function bodies: the measure of its size.
size_t module_instruction_count(const llvm::Module& module);

// How many parts a module of this size is split into, optimised or only
// generated (`code_only`): 1 below the size where splitting pays. Depends on
// the module only, never on the machine.
unsigned module_part_count(size_t instructions, bool code_only = false);

// A module split into parts: what each part keeps of the module, in which
// what several parts share is made visible across them, and the module once
// as bitcode for the parts read from it (written on demand).
struct PartContents {
    std::vector<bool> definitions;          // by ModulePartition::definitions
    std::vector<bool> imports;              // lent for inlining, emitted by another part
    std::vector<std::vector<bool>> entries; // by ModulePartition::lists, then entry
    // A digest of what the part holds, taken at the split before
    // optimisation, that changes whenever the part's object could; empty
    // when the part holds something the digest leaves out.
    std::string key;
};

struct ModulePartition {
    llvm::SmallString<0> bitcode;         // empty until written
    std::vector<std::string> definitions; // names of the module's definitions
    std::vector<std::string> lists;       // constructor and retention lists
    std::vector<PartContents> parts;      // none when the module is not split
    unsigned heaviest = 0;                // the part estimated to take longest
    bool carried = false;                 // parts read from the bitcode are carried into their own contexts
};

// Splits a module before optimisation into parts that link to the module's
// behaviour: as many as asked, or, when the small definitions, which edits
// change most, make no more than one part's share, one fewer and the small
// definitions in parts of their own, one for each part's worth of them (at
// least two), the members of a class together. Every definition that must
// exist once (strong and retained definitions, the module's constructors) is
// owned by one part, and so are inline functions that mostly stay out of
// line (large ones, never inlined ones, those whose address is taken and
// those called on a cold path: in a cleanup or on a path that ends in
// `unreachable`); other inline definitions, internal functions that are only
// called and internal constants without identity are copied into every part
// that refers to them, and small strong functions and small inline functions
// that stay out of line are lent to the parts that call them off cold paths,
// so inlining crosses parts. Internal definitions with an identity that
// several parts refer to become hidden definitions with a unique name, and
// inline functions that other parts call are kept by their owner. The
// constructors all stay in the first part, in their order. No parts when the
// module holds something the split does not handle: the module is then left
// as it was and compiled whole. Each part is keyed by a digest of what it
// holds. The definitions named in `edited` (those a patch replaces) take one
// part more, the last, of their own, so that the parts around them stay as
// they are from one edit of them to the next. `beside` (which may only read
// the module) runs on a thread of the build's budget while the split reads
// the module, and ends before the split changes it.
ModulePartition partition_module(llvm::Module& module, unsigned parts, const std::vector<std::string>& edited = {},
                                 const std::function<void()>& beside = {});

// Splits an optimised module into parts whose code is generated apart: as
// nothing is inlined any more, every function is defined in one part only.
// Small definitions take parts of their own, as partition_module places
// them, so that an edit moves no other, and the definitions named in
// `edited` the last part; a balanced split gives exactly the parts asked
// for, of about the same size. The parts of a split that is not balanced are
// keyed as partition_module keys them, debug information included.
ModulePartition partition_code(llvm::Module& module, unsigned parts, bool balanced,
                               const std::vector<std::string>& edited = {});

// Writes the split module's bitcode, which extract_part reads: once the
// split is made and before any part is cut from the module itself.
void write_partition_bitcode(const llvm::Module& module, ModulePartition& partition);

// Reduces the module the partition was made from, or one read from its
// bitcode, to one part.
Result<void> keep_part(llvm::Module& module, const ModulePartition& partition, unsigned part);

// Checks a part before it is compiled. A part whose objects come from the
// cache is not checked: the same part was checked when they were compiled.
Result<void> check_part(const llvm::Module& module, unsigned part);

// Gives the part's names that never reach its object (the source file's
// folder, type names and private names) a form that depends on the part alone.
void canonicalize_part_names(llvm::Module& module);

// One part of a split module, read into the context. A carried part leaves
// in the context nothing of what only other parts hold.
Result<std::unique_ptr<llvm::Module>> extract_part(const ModulePartition& partition, unsigned part,
                                                   llvm::LLVMContext& context);

} // namespace ZOQ::Compiler
