#pragma once

#include <memory>
#include <string>
#include <vector>

namespace llvm {
class Constant;
class GlobalValue;
class Module;
} // namespace llvm

namespace ZOQ::Compiler {

// Digests of a module's parts that change whenever what code generation makes
// of them could, taken from the module in memory. A value's declaration
// covers its name, type, linkage, attributes and attachments; its definition
// adds its body or initialiser, with the declaration of every value it refers
// to (metadata: without the value's attachments). Local names, type names and
// the numbering of types, values and metadata across the module do not count,
// nor does the checksum of a source file that debug information names. A
// digest is empty when what it covers holds something the digests leave out
// (block addresses, some constants): a part holding it must be keyed
// otherwise.
class IrDigest {
public:
    explicit IrDigest(const llvm::Module& module);
    // Starts with every digest `other` has taken (of the module's frame, say),
    // so that a thread of its own goes on from there.
    IrDigest(const IrDigest& other);
    IrDigest& operator=(const IrDigest&) = delete;
    ~IrDigest();

    // The module's target, data layout, source file name and named metadata.
    std::string module_frame();
    std::string declaration(const llvm::GlobalValue& value);
    std::string definition(const llvm::GlobalValue& value);
    std::string constant(const llvm::Constant& value);
    // Metadata is digested by content: which distinct nodes that the module's
    // named metadata and the values reach are one node is digested apart.
    std::string sharing(const std::vector<const llvm::GlobalValue*>& values);

private:
    class Digests;
    std::unique_ptr<Digests> digests;
};

} // namespace ZOQ::Compiler
