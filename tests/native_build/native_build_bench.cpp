// Benchmark: first native build (fresh SDK folder, so the precompiled header
// and cryptography object are built) against a rebuild of the same program,
// for Linux and Windows. Prints the figures in milliseconds.
#include "program_texts.h"

#include "native/compiler_cache.h"
#include "native/native_build.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using namespace ZOQ::Compiler;

namespace {

double build_ms(const TargetInfo& target, const fs::path& output, bool debug) {
    const auto start = std::chrono::steady_clock::now();
    const Result<std::string> built =
        Linker::CompileProgram(three_unit_program(), output.string(), debug, true, {}, target, {});
    if (!built) {
        std::fprintf(stderr, "%s\n", built.error().c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Removes the prebuilt files of the SDK folders so the next build makes them
// (scripts/bench-native-build gives the benchmark a compiler cache of its own).
void forget_prebuilt_files() {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(compiler_cache_root().value())) {
        const std::string name = entry.path().filename().string();
        if ((name.starts_with("zoq-") && name.ends_with(".pch")) ||
            (name.starts_with("monocypher-") && name.ends_with(".o")))
            fs::remove(entry.path());
    }
}

} // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / "zoq-native-build-bench";
    fs::create_directories(folder);
    const struct {
        const char* name;
        TargetInfo target;
        const char* file;
    } targets[] = {{"linux-x86_64", {os_linux, arch_x86_64, format_elf, true}, "game"},
                   {"windows-x86_64", {os_windows, arch_x86_64, format_pe_coff, false}, "game.exe"}};
    build_ms(targets[0].target, folder / "warmup", true); // installs the toolchain and the SDK
    std::printf("%-16s %-8s %12s %12s\n", "target", "mode", "first ms", "rebuild ms");
    for (const auto& t : targets)
        for (bool debug : {true, false}) {
            forget_prebuilt_files();
            const double first = build_ms(t.target, folder / t.file, debug);
            const double again = build_ms(t.target, folder / t.file, debug);
            std::printf("%-16s %-8s %12.0f %12.0f\n", t.name, debug ? "debug" : "release", first, again);
        }
    fs::remove_all(folder);
    return 0;
}
