#include "native/parallel_object_action.h"

#include "native/bitcode_readers.h"
#include "native/builtin_attributes.h"
#include "native/cache_store.h"
#include "native/compiler_cache.h"
#include "native/earlier_parts.h"
#include "native/memory_budget.h"
#include "native/module_partition.h"
#include "native/part_cache.h"
#include "native/source_functions.h"
#include "native/thread_budget.h"
#include "native/unit_patch.h"

#include <clang/Basic/TargetInfo.h>
#include <clang/CodeGen/BackendUtil.h>
#include <clang/CodeGen/ModuleBuilder.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/MultiplexConsumer.h>
#include <clang/Frontend/TextDiagnosticBuffer.h>
#include <llvm/ADT/StringExtras.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/AutoUpgrade.h>
#include <llvm/IR/DiagnosticInfo.h>
#include <llvm/IR/DiagnosticPrinter.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/BLAKE3.h>
#include <llvm/Support/CrashRecoveryContext.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/TargetParser/Triple.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>

namespace ZOQ::Compiler {

namespace {

std::atomic<unsigned> live_contexts = 0;

} // namespace

// A unit's or a part's context, counted while it lives.
class CountedContext : public llvm::LLVMContext {
public:
    CountedContext() { ++live_contexts; }
    ~CountedContext() { --live_contexts; }
    CountedContext(const CountedContext&) = delete;
    CountedContext& operator=(const CountedContext&) = delete;
};

unsigned live_compile_contexts() { return live_contexts.load(); }

namespace {

// Errors the code generator reports while it runs; other diagnostics are
// dropped, as the compile's "-Wno-everything" drops them.
class BackendErrors : public llvm::DiagnosticHandler {
public:
    explicit BackendErrors(std::string& errors) : errors(errors) {}
    bool handleDiagnostics(const llvm::DiagnosticInfo& info) override {
        if (info.getSeverity() != llvm::DS_Error) return true;
        llvm::raw_string_ostream out(errors);
        llvm::DiagnosticPrinterRawOStream printer(out);
        info.print(printer);
        out << '\n';
        return true;
    }

private:
    std::string& errors;
};

struct PartResult {
    llvm::SmallString<0> object;
    std::string errors;
    std::unique_ptr<clang::TextDiagnosticBuffer> diagnostics = std::make_unique<clang::TextDiagnosticBuffer>();
};

void run_backend(clang::CompilerInstance& compiler, clang::CodeGenOptions& options, llvm::Module& module,
                 clang::BackendAction action, std::unique_ptr<llvm::raw_pwrite_stream> out, std::string& errors) {
    llvm::LLVMContext& context = module.getContext();
    context.setDiagnosticHandler(std::make_unique<BackendErrors>(errors));
    context.setDefaultTargetCPU(compiler.getTargetOpts().CPU);
    context.setDefaultTargetFeatures(llvm::join(compiler.getTargetOpts().Features, ","));
    clang::emitBackendOutput(compiler, options, compiler.getTarget().getDataLayoutString(), &module, action,
                             compiler.getVirtualFileSystemPtr(), std::move(out));
}

void emit_object(clang::CompilerInstance& compiler, llvm::Module& module, std::unique_ptr<llvm::raw_pwrite_stream> out,
                 std::string& errors) {
    run_backend(compiler, compiler.getCodeGenOpts(), module, clang::Backend_EmitObj, std::move(out), errors);
}

// The code of a module whose passes have run.
void emit_code(clang::CompilerInstance& compiler, llvm::Module& module, std::unique_ptr<llvm::raw_pwrite_stream> out,
               std::string& errors) {
    clang::CodeGenOptions generate = compiler.getCodeGenOpts();
    generate.DisableLLVMPasses = true;
    run_backend(compiler, generate, module, clang::Backend_EmitObj, std::move(out), errors);
}

// With a cache, a part's objects come from it when an earlier compile left
// them for the same part; those compiled are left there. The part is found by
// the key the split gave it, or, without one, by its module.
class CachedObjects {
public:
    CachedObjects(PartCache* cache, const PartContents& contents, std::vector<llvm::SmallString<0>*> objects)
        : cache(cache), objects(std::move(objects)) {
        if (cache && !contents.key.empty()) look_up(part_entry(*cache, contents.key));
    }

    bool found = false;

    // Once the part's module is made: looks it up when the split gave no key.
    void key_by_module(llvm::Module& part) {
        if (!cache) return;
        canonicalize_part_names(part);
        if (entry.empty()) look_up(part_entry(*cache, part));
    }

    void store(const std::string& errors) const {
        if (!cache || found || !errors.empty()) return;
        store_part_objects(entry, {objects.begin(), objects.end()});
        ++cache->compiled;
    }

private:
    void look_up(std::filesystem::path part_entry) {
        entry = std::move(part_entry);
        found = load_part_objects(entry, objects);
        if (found) ++cache->reused;
    }

    PartCache* cache;
    std::vector<llvm::SmallString<0>*> objects;
    std::filesystem::path entry;
};

void emit_heaviest(clang::CompilerInstance& compiler, llvm::Module& module, PartResult& result, PartResult& half);

// The parts of the unit's last whole compile, for a patched compile's parts
// that only lost the functions it replaces.
struct EarlierSplit {
    std::vector<EarlierPart> parts;
    std::vector<std::vector<std::string>> functions; // of each part of this split
    std::set<std::string> replaced;
};

// Whether the earlier objects of a part that lost replaced functions stand
// in for it, in `objects`.
bool stood_in(const llvm::Module& module, const ModulePartition& partition, unsigned part, const EarlierSplit& earlier,
              PartCache& cache, const std::vector<llvm::SmallString<0>*>& objects) {
    std::vector<std::string> lost;
    const EarlierPart* found = earlier_part_of(earlier.parts, earlier.functions[part], earlier.replaced, lost);
    if (found && refers_to_none(module, partition, part, earlier.replaced) &&
        load_part_objects(part_entry(cache, found->key), objects) &&
        stand_in_objects(module, partition, part, lost, objects)) {
        ++cache.stood_in;
        return true;
    }
    for (llvm::SmallString<0>* object : objects) object->clear();
    return false;
}

// Whether a part may be compiled; what is wrong with it goes to the errors.
bool checked(const llvm::Module& part, unsigned index, PartResult& result) {
    const Result<void> check = check_part(part, index);
    if (!check) result.errors += check.error() + '\n';
    return static_cast<bool>(check);
}

// One part on its own thread: its own context and its own compiler instance
// (a copy of the compile's options) so that nothing is shared but the files.
// Its code is generated whole, or in halves with the second into `other`.
void emit_part(const std::shared_ptr<clang::CompilerInvocation>& invocation,
               const llvm::IntrusiveRefCntPtr<llvm::vfs::FileSystem>& files, const ModulePartition& partition,
               BitcodeReaders& readers, unsigned part, PartResult& result, CachedObjects& cached,
               PartResult* other = nullptr, bool halves = false) {
    clang::CompilerInstance compiler(invocation);
    compiler.createVirtualFileSystem(files, result.diagnostics.get());
    compiler.createDiagnostics(result.diagnostics.get(), false);
    CountedContext context;
    Result<std::unique_ptr<llvm::Module>> module = readers.read(part, context);
    if (!compiler.createTarget()) return;
    if (!module) {
        result.errors += module.error() + '\n';
        return;
    }
    cached.key_by_module(**module);
    if (cached.found || !checked(**module, part, result)) return;
    if (halves)
        emit_heaviest(compiler, **module, result, *other);
    else
        emit_object(compiler, **module, std::make_unique<llvm::raw_svector_ostream>(result.object), result.errors);
    cached.store(result.errors + (other ? other->errors : ""));
}

void safely(PartResult& result, llvm::function_ref<void()> work) {
    llvm::CrashRecoveryContext recovery;
    if (!recovery.RunSafely(work)) result.errors += "the code generator crashed\n";
}

// The part that bounds the compile is optimised whole, then its code is
// generated in two halves, the other half on a thread of its own (a copy of
// the compile's options that runs no optimisation).
void emit_heaviest(clang::CompilerInstance& compiler, llvm::Module& module, PartResult& result, PartResult& half) {
    run_backend(compiler, compiler.getCodeGenOpts(), module, clang::Backend_EmitNothing, nullptr, result.errors);
    if (!result.errors.empty()) return;
    ModulePartition halves = partition_code(module, 2, true);
    auto own_half = [&] {
        safely(result, [&] {
            if (Result<void> kept = halves.parts.empty() ? Result<void>{} : keep_part(module, halves, halves.heaviest);
                !kept)
                result.errors += kept.error() + '\n';
            else if (halves.parts.empty() || checked(module, halves.heaviest, result))
                emit_code(compiler, module, std::make_unique<llvm::raw_svector_ostream>(result.object), result.errors);
        });
    };
    if (halves.parts.empty()) return own_half();
    write_partition_bitcode(module, halves);
    auto invocation = std::make_shared<clang::CompilerInvocation>(compiler.getInvocation());
    invocation->getCodeGenOpts().DisableLLVMPasses = true;
    const unsigned other = 1 - halves.heaviest;
    CachedObjects uncached(nullptr, halves.parts[other], {&half.object});
    BitcodeReaders reader(halves, 1);
    run_beside(
        [&] {
            safely(half, [&] {
                emit_part(invocation, compiler.getVirtualFileSystemPtr(), halves, reader, other, half, uncached);
            });
        },
        own_half);
}

// The part the cache does not hold, compiled alone on the module itself
// (cut to that part), without its bitcode.
void emit_in_place(clang::CompilerInstance& compiler, llvm::Module& module, const ModulePartition& partition,
                   unsigned part, PartResult& result, PartResult& other, CachedObjects& cached, bool code_only) {
    safely(result, [&] {
        if (Result<void> kept = keep_part(module, partition, part); !kept) {
            result.errors += kept.error() + '\n';
            return;
        }
        cached.key_by_module(module);
        if (cached.found || !checked(module, part, result)) return;
        if (code_only)
            emit_code(compiler, module, std::make_unique<llvm::raw_svector_ostream>(result.object), result.errors);
        else
            emit_heaviest(compiler, module, result, other);
        cached.store(result.errors + other.errors);
    });
}

// The parts the split keyed are looked up first. A lone part that the cache
// does not hold is cut from the module itself. Otherwise the module's
// bitcode is written and the module freed (`release`) before the parts, the
// heaviest first when the cache misses it, are read from the bitcode, each
// into its own context on the thread that compiles it: no part is held
// before a thread takes it or after it ends. Result `parts + p` holds the
// other half of part p. The heaviest part is generated in halves; when the
// cache holds it, the others bound the compile and each is generated in
// halves, unless the parts only generate code (`code_only`: the module's
// passes have run).
void emit_parts(clang::CompilerInstance& compiler, llvm::Module& module, ModulePartition& partition,
                std::vector<PartResult>& results, PartCache* cache, bool code_only, const EarlierSplit* earlier,
                const std::function<void()>& release) {
    const unsigned parts = static_cast<unsigned>(partition.parts.size());
    std::vector<CachedObjects> cached;
    cached.reserve(parts);
    std::vector<unsigned> queue;
    for (unsigned part = 0; part < parts; ++part) {
        cached.emplace_back(cache, partition.parts[part],
                            std::vector<llvm::SmallString<0>*>{&results[part].object, &results[parts + part].object});
        if (!cached.back().found && !(earlier && stood_in(module, partition, part, *earlier, *cache,
                                                          {&results[part].object, &results[parts + part].object})))
            queue.push_back(part);
    }
    if (queue.empty()) return;
    const auto heaviest = std::ranges::find(queue, partition.heaviest);
    const bool heaviest_missed = heaviest != queue.end();
    if (heaviest_missed) std::rotate(queue.begin(), heaviest, heaviest + 1);
    // As each part ends, what the build waits for may fit beside the rest.
    const std::function<void(double)> part_done = part_done_hook();
    std::atomic<size_t> unended = queue.size();
    auto ended = [&] {
        const size_t left = --unended;
        if (part_done) part_done(double(left) / double(queue.size()));
    };
    if (queue.size() == 1) {
        emit_in_place(compiler, module, partition, queue.front(), results[queue.front()],
                      results[parts + queue.front()], cached[queue.front()], code_only);
        return ended();
    }
    write_partition_bitcode(module, partition);
    BitcodeReaders readers(partition, queue.size());
    std::vector<std::shared_ptr<clang::CompilerInvocation>> invocations;
    for (size_t at = 0; at < queue.size(); ++at) {
        invocations.push_back(std::make_shared<clang::CompilerInvocation>(compiler.getInvocation()));
        invocations.back()->getCodeGenOpts().DisableLLVMPasses |= code_only;
    }
    const llvm::IntrusiveRefCntPtr<llvm::vfs::FileSystem> files = compiler.getVirtualFileSystemPtr();
    // The part threads draw from the build's thread budget; what they leave
    // runs on this thread.
    QueueThreads threads(queue.size(), [&](size_t at) {
        const unsigned part = queue[at];
        const bool halves = !code_only && (!heaviest_missed || at == 0);
        safely(results[part], [&] {
            emit_part(invocations[at], files, partition, readers, part, results[part], cached[part],
                      &results[parts + part], halves);
        });
        // What the part freed goes back to the system while the other parts still run.
        ::malloc_trim(0);
        ended();
    });
    release();
    ::malloc_trim(0);
    threads.start();
    threads.run();
}

// The parts' objects, linked in part order into one relocatable object; a
// part without an object has none to add.
bool merge_objects(const std::vector<PartResult>& results, const RelocatableLink& link, std::string& merged,
                   std::string& errors) {
    // In the temporary folder, not in the script's folder that the build runs in; in the compiler
    // cache when the temporary folder is missing, as the cache itself then is.
    llvm::SmallString<128> model, folder;
    llvm::sys::path::system_temp_directory(true, model);
    llvm::sys::path::append(model, "zoq-parts");
    std::error_code error = llvm::sys::fs::createUniqueDirectory(model, folder);
    if (error)
        if (const Result<std::filesystem::path> root = compiler_cache_root())
            error = llvm::sys::fs::createUniqueDirectory((*root / "zoq-parts").string(), folder);
    if (error) {
        errors += "cannot create a folder for the parts of the object: " + error.message() + "\n";
        return false;
    }
    std::vector<std::string> arguments = {"-r", "-o", (folder + "/merged.o").str()};
    bool written = true;
    for (size_t part = 0; part < results.size() && written; ++part) {
        if (results[part].object.empty()) continue;
        arguments.push_back((folder + "/part" + llvm::Twine(part) + ".o").str());
        std::error_code error;
        llvm::raw_fd_ostream out(arguments.back(), error);
        if (!error) out << results[part].object.str();
        written = !error && !out.has_error();
    }
    std::string messages;
    const bool linked = written && link(arguments, messages);
    if (linked) {
        llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>> object = llvm::MemoryBuffer::getFile(arguments[2]);
        if (object)
            merged = (*object)->getBuffer().str();
        else
            errors += "cannot read the merged object\n";
    } else {
        errors += written ? messages : "cannot write the parts of the object\n";
    }
    for (size_t argument = 2; argument < arguments.size(); ++argument) llvm::sys::fs::remove(arguments[argument]);
    llvm::sys::fs::remove(folder);
    return linked && !merged.empty();
}

void report(clang::CompilerInstance& compiler, const std::string& errors) {
    llvm::StringRef rest(errors);
    while (!rest.empty()) {
        auto [line, after] = rest.split('\n');
        if (!line.empty())
            compiler.getDiagnostics().Report(
                compiler.getDiagnostics().getCustomDiagID(clang::DiagnosticsEngine::Error, "%0"))
                << line;
        rest = after;
    }
}

// Where a whole compile of the unit leaves its parts' keys for the patches
// of its text (`recorded`, the record's text) to find.
std::filesystem::path earlier_parts_entry(const PartCache& cache, llvm::StringRef file) {
    return std::filesystem::path(unit_record_entry(cache, file.str())).replace_extension(".parts");
}

std::string text_digest(llvm::StringRef text) {
    return llvm::toHex(llvm::BLAKE3::hash(llvm::arrayRefFromStringRef(text)), true);
}

// A whole compile leaves its split; a patch of the same record reads it.
std::optional<EarlierSplit> earlier_split(const PartCache* cache, const llvm::Module& module,
                                          const ModulePartition& partition, llvm::StringRef file,
                                          llvm::StringRef recorded, const std::vector<std::string>& edited) {
    if (!cache || cache->unit_records.empty() || recorded.empty() || partition.parts.empty()) return std::nullopt;
    EarlierSplit split{{}, part_functions(module, partition), {edited.begin(), edited.end()}};
    const std::filesystem::path entry = earlier_parts_entry(*cache, file);
    if (edited.empty()) {
        store_framed_entry(entry, {text_digest(recorded), earlier_parts_text(partition, split.functions)});
        return std::nullopt;
    }
    llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>> read = llvm::MemoryBuffer::getFile(entry.string());
    const std::optional<std::vector<std::string_view>> pieces =
        read ? read_framed_entry((*read)->getBuffer()) : std::nullopt;
    if (!pieces || pieces->size() != 2 || (*pieces)[0] != text_digest(recorded)) return std::nullopt;
    split.parts = read_earlier_parts((*pieces)[1]);
    return split;
}

// Optimises and emits a unit's module, whole or in parts, into the
// compile's output file. `record` (which only reads the module) runs before
// anything changes it: beside the split's reading of it when one is made.
// Once the parts are read from its bitcode, or compiled, nothing reads the
// module: `release` frees it and its context (again beside the merge of the
// parts' objects, when a part was cut from the module itself).
void emit_module(clang::CompilerInstance& compiler, llvm::Module& module, llvm::StringRef file,
                 const RelocatableLink& link, PartCache* cache, const std::vector<std::string>& edited,
                 llvm::StringRef recorded, const std::function<void()>& record, const std::function<void()>& release) {
    std::unique_ptr<llvm::raw_pwrite_stream> out = compiler.createDefaultOutputFile(true, file, "o");
    if (!out) {
        if (record) record();
        return;
    }
    // Unoptimised code inlines nothing but what must be: its passes run on
    // the whole module, then its code is generated in parts that define
    // each function once.
    const bool code_only = compiler.getCodeGenOpts().OptimizationLevel == 0;
    const unsigned parts = module_part_count(module_instruction_count(module), code_only);
    std::string errors;
    if (code_only) {
        if (record) record();
        run_backend(compiler, compiler.getCodeGenOpts(), module, clang::Backend_EmitNothing, nullptr, errors);
        if (!errors.empty()) return report(compiler, errors);
    }
    ModulePartition partition =
        code_only ? partition_code(module, parts, false, edited) : partition_module(module, parts, edited, record);
    if (partition.parts.empty()) {
        (code_only ? emit_code : emit_object)(compiler, module, std::move(out), errors);
        return report(compiler, errors);
    }
    std::vector<PartResult> results(2 * partition.parts.size());
    const std::optional<EarlierSplit> earlier = earlier_split(cache, module, partition, file, recorded, edited);
    emit_parts(compiler, module, partition, results, cache, code_only, earlier ? &*earlier : nullptr, release);
    for (size_t part = 0; part < results.size(); ++part) {
        results[part].diagnostics->FlushDiagnostics(compiler.getDiagnostics());
        if (!results[part].errors.empty())
            errors +=
                "in part " + std::to_string(part % partition.parts.size()) + " of the object: " + results[part].errors;
    }
    if (!errors.empty() || compiler.getDiagnostics().hasErrorOccurred()) return report(compiler, errors);
    std::string merged;
    bool linked = false;
    run_beside(release, [&] { linked = merge_objects(results, link, merged, errors); });
    if (linked)
        *out << merged;
    else
        report(compiler, "the parts of the object could not be merged: " + errors);
}

// Takes the module once code generation has seen the unit's end; it is
// emitted after the unit's syntax tree is gone.
class ModuleTaker : public clang::ASTConsumer {
public:
    ModuleTaker(clang::CompilerInstance& compiler, clang::CodeGenerator& generator,
                const std::vector<std::string>& no_builtins, bool upgrade, std::unique_ptr<llvm::Module>& taken)
        : compiler(compiler), generator(generator), no_builtins(no_builtins), upgrade(upgrade), taken(taken) {}

    void HandleTranslationUnit(clang::ASTContext&) override {
        std::unique_ptr<llvm::Module> module = generator.ReleaseModule();
        if (!module || compiler.getDiagnostics().hasErrorOccurred()) return;
        if (!no_builtins.empty()) expand_no_builtin_attributes(*module, no_builtins);
        // As reading its bitcode back upgrades it, so that a unit's record and
        // the module code generation made give the split the same keys.
        if (upgrade)
            for (llvm::Function& function : *module) llvm::UpgradeFunctionAttributes(function);
        taken = std::move(module);
    }

private:
    clang::CompilerInstance& compiler;
    clang::CodeGenerator& generator;
    const std::vector<std::string>& no_builtins;
    const bool upgrade;
    std::unique_ptr<llvm::Module>& taken;
};

} // namespace

bool parallel_object_applies(const clang::CompilerInstance& compiler) {
    const clang::CodeGenOptions& options = compiler.getCodeGenOpts();
    const llvm::Triple triple(compiler.getTargetOpts().Triple);
    return triple.isOSBinFormatELF() && triple.getArch() == llvm::Triple::x86_64 && !options.TimePasses &&
           options.LinkBitcodeFiles.empty() && !options.CoverageMapping && options.OptRecordFile.empty() &&
           !options.OptimizationRemark.hasValidPattern() && !options.OptimizationRemarkMissed.hasValidPattern() &&
           !options.OptimizationRemarkAnalysis.hasValidPattern() && !options.PrepareForLTO &&
           !options.PrepareForThinLTO && options.getEmbedBitcode() == clang::CodeGenOptions::Embed_Off &&
           options.PassPlugins.empty() && options.DebugPass.empty() && options.LimitFloatPrecision.empty() &&
           options.StackUsageOutput.empty() && options.SplitDwarfOutput.empty() &&
           options.SaveTempsFilePrefix.empty() && options.ThinLTOIndexFile.empty() &&
           options.MemoryProfileOutput.empty() && !options.hasProfileInstr() && !options.hasProfileIRUse() &&
           !options.hasProfileClangUse() && compiler.getLangOpts().Sanitize.empty() &&
           compiler.getFrontendOpts().OutputFile != "-";
}

ParallelObjectAction::ParallelObjectAction(std::vector<std::string>& source_functions, RelocatableLink link,
                                           PartCache* cache, UnitPatch* patch)
    : source_functions(source_functions), link(std::move(link)), cache(cache), patch(patch) {}

ParallelObjectAction::~ParallelObjectAction() {
    if (reader.joinable()) reader.join();
}

std::unique_ptr<clang::ASTConsumer> ParallelObjectAction::CreateASTConsumer(clang::CompilerInstance& compiler,
                                                                            llvm::StringRef file) {
    // The build's folder, which debug information names, takes one name in
    // every build, so that a part's module does not change with the build.
    if (cache)
        compiler.getCodeGenOpts().DebugPrefixMap.emplace_back(llvm::sys::path::parent_path(file).str(), "zoq-build");
    context = std::make_unique<CountedContext>();
    input_file = file.str();
    if (patch) read_base();
    std::unique_ptr<clang::CodeGenerator> generator = clang::CreateLLVMCodeGen(compiler, file, *context);
    auto taker = std::make_unique<ModuleTaker>(compiler, *generator, deferred_no_builtins, cache != nullptr, module);
    std::vector<std::unique_ptr<clang::ASTConsumer>> consumers;
    consumers.push_back(std::make_unique<NativeInspectionConsumer>(source_functions));
    consumers.push_back(std::make_unique<ParseEndConsumer>());
    consumers.push_back(std::move(generator));
    consumers.push_back(std::move(taker));
    return std::make_unique<clang::MultiplexConsumer>(std::move(consumers));
}

// Builtins are set up when the source file begins; the unit is parsed and
// its code generated here. The syntax tree, which nothing reads once the
// module is made, is freed before the module is optimised (in the order the
// end of the source file would free it), and its pages go back to the system
// rather than wait in this thread's heap while other threads optimise.
void ParallelObjectAction::ExecuteAction() {
    clang::CompilerInstance& compiler = getCompilerInstance();
    deferred_no_builtins = defer_no_builtin_attributes(compiler);
    clang::ASTFrontendAction::ExecuteAction();
    restore_no_builtin_attributes(compiler, std::move(deferred_no_builtins));
    if (!module) return;
    // A patched compile leaves the record it patched, which the next patch
    // starts from again: only a whole compile writes one. The unit's text
    // stays in the source manager, which outlives the syntax tree.
    const bool records = cache && !cache->unit_records.empty() && !patch;
    const clang::SourceManager& sources = compiler.getSourceManager();
    const llvm::StringRef text = records ? sources.getBufferData(sources.getMainFileID())
                                 : patch ? llvm::StringRef(patch->base.text)
                                         : llvm::StringRef();
    if (!compiler.getFrontendOpts().ShowStats) {
        compiler.setSema(nullptr);
        compiler.setASTContext(nullptr);
        compiler.setASTConsumer(nullptr);
        ::malloc_trim(0);
    }
    // A patch that fails leaves the share to the whole unit's front end.
    if (patch && !patched()) return;
    if (!compiler.getFrontendOpts().ShowStats) front_end_done();
    const std::function<void()> record = [&] { keep_record(text); };
    // Statistics keep the code generator, which refers to the module's context.
    std::unique_ptr<CountedContext>& module_context = patch ? base_context : context;
    const bool kept = compiler.getFrontendOpts().ShowStats;
    emit_module(compiler, *module, input_file, link, cache, edited, text, records ? record : nullptr, [&] {
        if (kept) return;
        module.reset();
        module_context.reset();
    });
    module.reset();
    if (patch) patch->applied = !compiler.getDiagnostics().hasErrorOccurred();
}

// The record's module is read into a context of its own, on a thread of the
// build's budget while the patch's front end runs when one is free.
void ParallelObjectAction::read_base() {
    base_context = std::make_unique<CountedContext>();
    auto read = [this, name = input_file] {
        llvm::Expected<std::unique_ptr<llvm::Module>> unit =
            llvm::parseBitcodeFile(llvm::MemoryBufferRef(patch->base.bitcode, name), *base_context);
        if (unit)
            base = std::move(*unit);
        else
            llvm::consumeError(unit.takeError());
    };
    if (take_threads(1) == 0) return read();
    reader = start_thread([read] {
        read();
        give_back_threads(1);
    });
}

// The module becomes the record's with the patch's definitions, which are
// carried into the record's context as bitcode.
bool ParallelObjectAction::patched() {
    if (reader.joinable()) reader.join();
    if (!base) return false;
    for (const llvm::Function& function : *module)
        if (!function.isDeclaration() && function.hasExternalLinkage()) edited.push_back(function.getName().str());
    std::string bitcode;
    llvm::raw_string_ostream out(bitcode);
    llvm::WriteBitcodeToFile(*module, out);
    out.flush();
    module.reset();
    llvm::Expected<std::unique_ptr<llvm::Module>> carried =
        llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, input_file), *base_context);
    if (!carried) {
        llvm::consumeError(carried.takeError());
        return false;
    }
    if (!apply_unit_patch(*base, std::move(*carried))) return false;
    module = std::move(base);
    source_functions = patch->base.source_functions;
    return true;
}

void ParallelObjectAction::keep_record(llvm::StringRef text) {
    store_unit_record(unit_record_entry(*cache, input_file), cache->configuration, text, *module, source_functions);
}

} // namespace ZOQ::Compiler
