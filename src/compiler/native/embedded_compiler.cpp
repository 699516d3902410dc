#include "native/embedded_compiler.h"

#include "native/native_diagnostic_consumer.h"
#include "native/parallel_object_action.h"
#include "native/part_cache.h"
#include "native/precompiled_header_reading.h"
#include "native/source_functions.h"
#include "native/unit_patch.h"

#include <clang/Basic/DiagnosticOptions.h>
#include <clang/Basic/Version.h>
#include <clang/Driver/Compilation.h>
#include <clang/Driver/Driver.h>
#include <clang/Driver/Job.h>
#include <clang/Driver/Tool.h>
#include <clang/Driver/ToolChain.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/CompilerInvocation.h>
#include <clang/Frontend/TextDiagnosticBuffer.h>
#include <clang/Frontend/TextDiagnosticPrinter.h>
#include <clang/Frontend/Utils.h>
#include <clang/FrontendTool/Utils.h>
#include <clang/Options/Options.h>
#include <lld/Common/Driver.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/CrashRecoveryContext.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/VirtualFileSystem.h>
#include <llvm/TargetParser/Host.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

LLD_HAS_DRIVER(elf)
LLD_HAS_DRIVER(mingw)

#define ZOQ_TARGET_INITIALIZERS(T)                                                                                     \
    extern "C" void LLVMInitialize##T##TargetInfo();                                                                   \
    extern "C" void LLVMInitialize##T##Target();                                                                       \
    extern "C" void LLVMInitialize##T##TargetMC();                                                                     \
    extern "C" void LLVMInitialize##T##AsmPrinter();                                                                   \
    extern "C" void LLVMInitialize##T##AsmParser();                                                                    \
    static void initialize_##T() {                                                                                     \
        LLVMInitialize##T##TargetInfo();                                                                               \
        LLVMInitialize##T##Target();                                                                                   \
        LLVMInitialize##T##TargetMC();                                                                                 \
        LLVMInitialize##T##AsmPrinter();                                                                               \
        LLVMInitialize##T##AsmParser();                                                                                \
    }
ZOQ_TARGET_INITIALIZERS(X86)
ZOQ_TARGET_INITIALIZERS(ARM)
ZOQ_TARGET_INITIALIZERS(AArch64)

namespace ZOQ::Compiler {

namespace {

std::once_flag compiler_targets_initialized;
std::mutex lld_link_mutex;
bool lld_unusable = false; // a link left the linker unable to run again; guarded by lld_link_mutex

void initialize_compiler_targets() {
    initialize_X86();
    initialize_ARM();
    initialize_AArch64();
    llvm::CrashRecoveryContext::Enable();
    // Bitcode written to a file that can be read back (a unit's record) goes
    // out in blocks of about a megabyte rather than being held whole.
    const char* bitcode_flush[] = {"zoq", "-bitcode-flush-threshold=1"};
    llvm::cl::ParseCommandLineOptions(2, bitcode_flush, "", nullptr, nullptr, nullptr, false);
    // The driver would skip the toolchain's own configuration files with this set.
    ::unsetenv("CLANG_NO_DEFAULT_CONFIG");
}

using FileSystem = llvm::IntrusiveRefCntPtr<llvm::vfs::FileSystem>;

using SourceFiles = std::vector<const NativeSourceFile*>;

FileSystem file_system_with(const SourceFiles& sources) {
    if (sources.empty()) return llvm::vfs::getRealFileSystem();
    auto memory = llvm::makeIntrusiveRefCnt<llvm::vfs::InMemoryFileSystem>(true);
    for (const NativeSourceFile* source : sources)
        memory->addFile(source->path, 0, llvm::MemoryBuffer::getMemBuffer(source->text, source->path));
    auto overlay = llvm::makeIntrusiveRefCnt<llvm::vfs::OverlayFileSystem>(llvm::vfs::getRealFileSystem());
    overlay->pushOverlay(memory);
    return overlay;
}

bool wants_script_diagnostics(const SourceFiles& sources) {
    return std::any_of(sources.begin(), sources.end(),
                       [](const NativeSourceFile* source) { return source->script_diagnostics; });
}

bool links(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments)
        if (argument == "-c" || argument == "-S" || argument == "-E" || argument == "-fsyntax-only" ||
            argument == "c++-header" || argument == "c-header")
            return false;
    return true;
}

// LLVM keeps its options in process-wide state that parsing writes: the
// "-mllvm" options of concurrent compiles are set one compile at a time, and
// the compiler's own entry is left none to parse again.
void apply_llvm_options(std::vector<std::string>& options) {
    if (options.empty()) return;
    static std::mutex parse_mutex;
    std::lock_guard lock(parse_mutex);
    std::vector<const char*> argv = {"clang (LLVM option parsing)"};
    for (const std::string& option : options) argv.push_back(option.c_str());
    llvm::cl::ParseCommandLineOptions(static_cast<int>(argv.size()), argv.data(), "", nullptr, nullptr, nullptr, false);
    options.clear();
}

// Every file the compile reads, system headers and the inputs of a
// precompiled header among them.
class ReadFiles : public clang::DependencyCollector {
    bool needSystemDependencies() override { return true; }
    bool sawDependency(llvm::StringRef name, bool, bool, bool, bool missing) override {
        return !missing && name != "<built-in>";
    }
};

struct CompileJobOutputs {
    std::vector<std::string>* source_functions;
    std::vector<std::string>* read_files;
    PartCache* part_cache;
};

int run_lld(std::vector<const char*> arguments, llvm::raw_ostream& out) {
    arguments.insert(arguments.begin(), "ld.lld");
    std::lock_guard lock(lld_link_mutex);
    if (lld_unusable) {
        out << "error: the built-in linker cannot run again in this process after an earlier failure\n";
        return 1;
    }
    const lld::Result result =
        lld::lldMain(arguments, out, out, {{lld::MinGW, &lld::mingw::link}, {lld::Gnu, &lld::elf::link}});
    if (!result.canRunAgain) lld_unusable = true;
    return result.retCode;
}

int link_with_lld(const clang::driver::Command& job, llvm::raw_ostream& out) {
    return run_lld({job.getArguments().begin(), job.getArguments().end()}, out);
}

// The parts of one object are small: the linker runs them on the calling
// thread, as its thread pool would stand outside the build's thread budget.
bool link_relocatable(const std::vector<std::string>& arguments, std::string& messages) {
    std::vector<const char*> line = {"--threads=1"};
    for (const std::string& argument : arguments) line.push_back(argument.c_str());
    llvm::raw_string_ostream out(messages);
    return run_lld(line, out) == 0;
}

// A unit whose last compile left its record is compiled, where the two texts
// allow it, from the text that patches that record's module; its diagnostics
// are dropped, as a failure leaves the unit to be compiled whole.
bool compile_as_patch(const std::shared_ptr<clang::CompilerInvocation>& invocation, const FileSystem& files,
                      const CompileJobOutputs& outputs, std::shared_ptr<ReadFiles>& read) {
    PartCache& cache = *outputs.part_cache;
    const auto& inputs = invocation->getFrontendOpts().Inputs;
    if (cache.unit_records.empty() || inputs.size() != 1 || !inputs[0].isFile()) return false;
    const std::string file = inputs[0].getFile().str();
    const std::optional<UnitRecord> base = load_unit_record(unit_record_entry(cache, file));
    llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>> buffer = files->getBufferForFile(file);
    if (!base || base->configuration != cache.configuration || !buffer) return false;
    const std::string text = (*buffer)->getBuffer().str();
    const std::optional<std::string> patch_text = unit_patch_text(
        base->text, text, invocation->getCodeGenOpts().getDebugInfo() != llvm::codegenoptions::NoDebugInfo);
    if (!patch_text) return false;
    auto memory = llvm::makeIntrusiveRefCnt<llvm::vfs::InMemoryFileSystem>(true);
    memory->addFile(file, 0, llvm::MemoryBuffer::getMemBuffer(*patch_text, file));
    auto overlay = llvm::makeIntrusiveRefCnt<llvm::vfs::OverlayFileSystem>(files);
    overlay->pushOverlay(memory);

    clang::TextDiagnosticBuffer dropped;
    clang::CompilerInstance compiler(std::make_shared<clang::CompilerInvocation>(*invocation));
    compiler.createVirtualFileSystem(overlay, &dropped);
    compiler.createDiagnostics(new clang::TextDiagnosticBuffer);
    if (!compiler.hasDiagnostics()) return false;
    std::shared_ptr<ReadFiles> patch_read;
    if (read) {
        patch_read = std::make_shared<ReadFiles>();
        compiler.addDependencyCollector(patch_read);
    }
    UnitPatch patch{*base};
    std::vector<std::string> functions;
    if (!execute_reading_header(compiler,
                                std::make_unique<ParallelObjectAction>(functions, link_relocatable, &cache, &patch)) ||
        !patch.applied)
        return false;
    *outputs.source_functions = std::move(functions);
    if (read) read = std::move(patch_read);
    ++cache.patched;
    return true;
}

int run_compile_job(const clang::driver::Command& job, const std::string& driver_path, const FileSystem& files,
                    bool script_diagnostics, const CompileJobOutputs& outputs, llvm::raw_ostream& out) {
    std::vector<const char*> arguments;
    for (const char* argument : llvm::ArrayRef(job.getArguments()).drop_front())
        if (std::strcmp(argument, "-disable-free") != 0) arguments.push_back(argument);

    auto invocation = std::make_shared<clang::CompilerInvocation>();
    clang::DiagnosticOptions buffer_options;
    auto* buffer = new clang::TextDiagnosticBuffer;
    clang::DiagnosticsEngine buffer_diagnostics(clang::DiagnosticIDs::create(), buffer_options, buffer);
    const bool parsed =
        clang::CompilerInvocation::CreateFromArgs(*invocation, arguments, buffer_diagnostics, driver_path.c_str());

    clang::CompilerInstance compiler(invocation);
    compiler.createVirtualFileSystem(files, buffer);
    if (script_diagnostics) {
        compiler.createDiagnostics(new NativeDiagnosticConsumer(out));
        compiler.setVerboseOutputStream(std::make_unique<llvm::raw_null_ostream>());
    } else {
        compiler.createDiagnostics(new clang::TextDiagnosticPrinter(out, compiler.getDiagnosticOpts()));
        compiler.setVerboseOutputStream(out);
    }
    if (!compiler.hasDiagnostics()) return 1;
    buffer->FlushDiagnostics(compiler.getDiagnostics());
    if (!parsed) return 1;
    apply_llvm_options(compiler.getFrontendOpts().LLVMArgs);
    std::shared_ptr<ReadFiles> read;
    if (outputs.read_files) {
        read = std::make_shared<ReadFiles>();
        compiler.addDependencyCollector(read);
    }
    bool compiled;
    if (!outputs.source_functions || compiler.getFrontendOpts().ProgramAction != clang::frontend::EmitObj) {
        compiled = clang::ExecuteCompilerInvocation(&compiler);
    } else if (parallel_object_applies(compiler)) {
        compiled =
            (outputs.part_cache && compile_as_patch(invocation, files, outputs, read)) ||
            execute_reading_header(compiler, std::make_unique<ParallelObjectAction>(
                                                 *outputs.source_functions, link_relocatable, outputs.part_cache));
    } else {
        compiled =
            execute_reading_header(compiler, std::make_unique<NativeInspectionAction>(*outputs.source_functions));
    }
    if (read)
        for (const std::string& name : read->getDependencies()) outputs.read_files->push_back(name);
    return compiled ? 0 : 1;
}

std::vector<std::string> command_line(const std::string& driver_path, const clang::driver::ParsedClangName& name,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> line = {driver_path};
    if (name.DriverMode) line.push_back(name.DriverMode);
    if (name.TargetIsValid) {
        line.push_back("-target");
        line.push_back(name.TargetPrefix);
    }
    if (links(arguments)) {
        static int anchor;
        line.push_back("--ld-path=" + llvm::sys::fs::getMainExecutable(nullptr, &anchor));
    }
    line.insert(line.end(), arguments.begin(), arguments.end());
    return line;
}

} // namespace

int run_embedded_compiler(const std::string& driver_path, const std::vector<std::string>& arguments,
                          std::string& output, const std::vector<NativeSourceFile>& sources,
                          std::vector<std::string>* source_functions, std::vector<std::string>* read_files,
                          PartCache* part_cache) {
    SourceFiles files;
    for (const NativeSourceFile& source : sources) files.push_back(&source);
    return run_embedded_compiler_on(driver_path, arguments, output, files, source_functions, read_files, part_cache);
}

int run_embedded_compiler_on(const std::string& driver_path, const std::vector<std::string>& arguments,
                             std::string& output, const SourceFiles& sources,
                             std::vector<std::string>* source_functions, std::vector<std::string>* read_files,
                             PartCache* part_cache) {
    std::call_once(compiler_targets_initialized, initialize_compiler_targets);
    const FileSystem files = file_system_with(sources);
    llvm::raw_string_ostream out(output);

    clang::DiagnosticOptions options;
    clang::DiagnosticsEngine diagnostics(clang::DiagnosticIDs::create(), options,
                                         new clang::TextDiagnosticPrinter(out, options));
    clang::driver::Driver driver(driver_path, llvm::sys::getDefaultTargetTriple(), diagnostics, "ZOQ native compiler",
                                 files);
    const clang::driver::ParsedClangName name = clang::driver::ToolChain::getTargetAndModeFromProgramName(driver_path);
    driver.setTargetAndMode(name);
    // Only the toolchain's own configuration files (beside the driver) apply.
    driver.SystemConfigDir.clear();
    driver.UserConfigDir.clear();

    const std::vector<std::string> line = command_line(driver_path, name, arguments);
    std::vector<const char*> argv;
    for (const std::string& argument : line) argv.push_back(argument.c_str());
    std::unique_ptr<clang::driver::Compilation> compilation(driver.BuildCompilation(argv));
    if (!compilation || compilation->containsError() || diagnostics.hasErrorOccurred()) {
        out.flush();
        if (output.empty()) output = "error: invalid native compiler command line\n";
        return 1;
    }

    if (compilation->getArgs().hasArg(clang::options::OPT__HASH_HASH_HASH)) {
        compilation->getJobs().Print(out, "\n", true); // show the plan, run nothing
        return 0;
    }
    const bool script_diagnostics = wants_script_diagnostics(sources);
    int result = 0;
    for (const clang::driver::Command& job : compilation->getJobs()) {
        const std::string tool = job.getCreator().getName();
        const bool compile = !job.getArguments().empty() && std::strcmp(job.getArguments()[0], "-cc1") == 0;
        if (!compile && !job.getCreator().isLinkJob()) {
            out << "error: the embedded native toolchain cannot run the '" << tool << "' step\n";
            result = 1;
        } else {
            llvm::CrashRecoveryContext recovery;
            int job_result = 1;
            const bool finished = recovery.RunSafely([&] {
                job_result = compile ? run_compile_job(job, driver_path, files, script_diagnostics,
                                                       {source_functions, read_files, part_cache}, out)
                                     : link_with_lld(job, out);
            });
            if (!finished) {
                out << "error: the embedded native compiler crashed during the '" << tool << "' step\n";
                job_result = 70;
            }
            result = job_result;
        }
        if (result != 0) {
            if (const auto* action = llvm::dyn_cast<clang::driver::JobAction>(&job.getSource()))
                compilation->CleanupFileMap(compilation->getFailureResultFiles(), action);
            break;
        }
    }
    compilation->CleanupFileList(compilation->getTempFiles());
    out.flush();
    return result;
}

std::string embedded_compiler_version() { return clang::getClangFullVersion(); }

} // namespace ZOQ::Compiler
