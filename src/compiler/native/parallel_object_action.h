#pragma once

#include <clang/Frontend/FrontendAction.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace llvm {
class LLVMContext;
class Module;
} // namespace llvm

namespace ZOQ::Compiler {

class CountedContext;
struct PartCache;
struct UnitRecord;

// A unit compiled from the text that stands in for it when the record of its
// last compile is at hand (unit_patch_text): the module is the record's, with
// the definitions of that text put in.
struct UnitPatch {
    const UnitRecord& base;
    bool applied = false; // the object was emitted from the patched module
};

// Links relocatable objects into one (the linker's arguments, without its
// name); false with the linker's messages on failure.
using RelocatableLink = std::function<bool(const std::vector<std::string>& arguments, std::string& messages)>;

// Whether an object compile may optimise and generate code in parts: an
// optimised compile for x86-64 ELF with no option that needs the module whole
// (debug information, profiles, remarks, side outputs, link-time optimisation).
bool parallel_object_applies(const clang::CompilerInstance& compiler);

// The LLVM contexts that the object compiles of this process hold now: their
// units' and their parts'.
unsigned live_compile_contexts();

// Emits the object as the compiler's own action does, collecting the unit's
// source functions on the side. A module large enough is split before
// optimisation; the parts are optimised and compiled on as many threads as the
// build's thread budget gives, with the compile's own code generation options,
// and linked into the one object. The part that bounds the compile is
// optimised whole and its code generated in two halves, on two threads when
// the budget allows. With a cache, the parts whose objects an earlier
// compile left there are taken from it. Code generation attaches the
// compile's no-builtin attributes through one stand-in, expanded in the module.
// When the cache keeps unit records, a whole compile leaves the module before
// optimisation there with the unit's text. With a patch, nothing is emitted when the
// patched module cannot be made; the source functions are then the record's.
class ParallelObjectAction : public clang::ASTFrontendAction {
public:
    ParallelObjectAction(std::vector<std::string>& source_functions, RelocatableLink link, PartCache* cache = nullptr,
                         UnitPatch* patch = nullptr);
    ~ParallelObjectAction() override;

protected:
    std::unique_ptr<clang::ASTConsumer> CreateASTConsumer(clang::CompilerInstance& compiler,
                                                          llvm::StringRef file) override;
    void ExecuteAction() override;

private:
    std::vector<std::string>& source_functions;
    RelocatableLink link;
    PartCache* cache;
    UnitPatch* patch;
    std::unique_ptr<CountedContext> context;
    std::unique_ptr<CountedContext> base_context; // the record's, which the patch is carried into
    std::unique_ptr<llvm::Module> module;         // made by code generation, emitted after the syntax tree is freed
    std::unique_ptr<llvm::Module> base;           // the record's module that a patch goes into
    std::thread reader;                           // reads the record while the patch's front end runs
    std::string input_file;
    std::vector<std::string> deferred_no_builtins;
    std::vector<std::string> edited; // the definitions the patch replaces

    void read_base();
    bool patched();
    void keep_record(llvm::StringRef text);
};

} // namespace ZOQ::Compiler
