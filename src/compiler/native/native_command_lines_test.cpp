#include "native/native_command_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace ZOQ::Compiler {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Args = std::vector<std::string>;

const BuildInfo sample_build{"2.1.2",
                             2,
                             1,
                             2,
                             "stable",
                             "0123456789abcdef0123456789abcdef01234567",
                             "Friday, December 18, 2026 at 10:46:16 PM UTC",
                             1797633976};

const TargetInfo linux_x64{os_linux, arch_x86_64, format_elf, true};
const TargetInfo windows_x64{os_windows, arch_x86_64, format_pe_coff, false};
const TargetInfo android_arm64{os_android, arch_arm64, format_elf, false};

bool has(const Args& args, const std::string& value) {
    return std::find(args.begin(), args.end(), value) != args.end();
}

Args slice(const Args& args, size_t from, size_t count) {
    return Args(args.begin() + from, args.begin() + std::min(args.size(), from + count));
}

TEST(NativeCommandLines, ReleaseConsoleProgramForLinux) {
    const Args args = compile_arguments({"/c/sdk-1", false, true, linux_x64, true, "3", ""}, sample_build);
    EXPECT_THAT(slice(args, 0, 14),
                ElementsAre("-O3", "-std=c++20", "-fconstexpr-steps=0", "-fwrapv", "-Wno-everything",
                            "-Werror=return-type", "-ffp-exception-behavior=strict", "-DZOQ_APPLICATION_CONSOLE=1",
                            "-I", "/c/sdk-1", "-I", "/c/sdk-1/api", "-I", "/c/sdk-1/native/crypto"));
    EXPECT_THAT(slice(args, 14, 2), ElementsAre("-fno-builtin-exp", "-fno-builtin-expf"));
    EXPECT_THAT(slice(args, 82, 2), ElementsAre("-fno-builtin-fma", "-fno-builtin-fmaf"));
    EXPECT_THAT(slice(args, 84, 12),
                ElementsAre("-fno-strict-aliasing", "-ffunction-sections", "-fdata-sections", "-DZOQ_STATIC_RUNTIME=2",
                            "-DZOQ_BUILD_VERSION=\"2.1.2-stable\"", "-DZOQ_BUILD_VERSION_MAJOR=2",
                            "-DZOQ_BUILD_VERSION_MINOR=1", "-DZOQ_BUILD_VERSION_PATCH=2",
                            "-DZOQ_BUILD_VERSION_TYPE=\"stable\"",
                            "-DZOQ_BUILD_VERSION_COMMIT_HASH=\"0123456789abcdef0123456789abcdef01234567\"",
                            "-DZOQ_BUILD_VERSION_BUILD_TIME=\"Friday, December 18, 2026 at 10:46:16 PM UTC\"",
                            "-DZOQ_BUILD_VERSION_BUILD_TIMESTAMP=1797633976u"));
    EXPECT_EQ(args.size(), 96u);
    for (const char* absent : {"-static", "-ffp-contract=off", "-fPIC", "-g"})
        EXPECT_FALSE(has(args, absent)) << absent;
}

TEST(NativeCommandLines, TargetsModesAndOptimisation) {
    struct Case {
        const char* what;
        CompileSettings settings;
        Args after_base; // the arguments that follow the fourteen base ones
        Args present;
        Args absent;
    };
    const Case cases[] = {
        {"android arm64",
         {"/s", false, false, android_arm64, false, "2", "00ff"},
         {"-ffp-contract=off", "-fPIC", "-fvisibility=hidden", "-DZOQ_TARGET_COMPONENT=0x00ffull", "-fno-builtin-exp"},
         {"-O2", "-DZOQ_APPLICATION_CONSOLE=0"},
         {"-DZOQ_STATIC_RUNTIME=2"}},
        {"windows",
         {"/s", false, false, windows_x64, true, "s", ""},
         {"-static", "-fno-builtin-exp"},
         {"-Os"},
         {"-fPIC"}},
        {"debug",
         {"/s", true, true, linux_x64, false, "2", ""},
         {"-fno-builtin-exp"},
         {"-O0", "-g", "-gsimple-template-names", "-mllvm", "-dwarf-linkage-names=Abstract"},
         {"-O2", "-fno-strict-aliasing"}},
    };
    for (const Case& c : cases) {
        const Args args = compile_arguments(c.settings, sample_build);
        EXPECT_THAT(slice(args, 14, c.after_base.size()), ElementsAreArray(c.after_base)) << c.what;
        for (const std::string& value : c.present) EXPECT_TRUE(has(args, value)) << c.what << ": " << value;
        for (const std::string& value : c.absent) EXPECT_FALSE(has(args, value)) << c.what << ": " << value;
    }
}

TEST(NativeCommandLines, ScriptingVariantKeepsEverythingButFullDebugInfo) {
    const Args debug = {"-O0", "", "-g", "-gsimple-template-names", "-mllvm", "-dwarf-linkage-names=Abstract", "-g"};
    EXPECT_THAT(scripting_arguments(debug), ElementsAre("-O0", "", "-gline-tables-only", "-mllvm",
                                                        "-dwarf-linkage-names=Abstract", "-gline-tables-only"));
}

TEST(NativeCommandLines, QuotedDefinesAndCacheKeys) {
    EXPECT_EQ(quoted_define_value(R"(be"ta\1)"), R"("be\"ta\\1")");
    BuildInfo odd = sample_build;
    odd.version_type = "be\"ta";
    CompileSettings settings;
    settings.sdk_root = "/s";
    settings.target = linux_x64;
    EXPECT_TRUE(has(compile_arguments(settings, odd), R"(-DZOQ_BUILD_VERSION_TYPE="be\"ta")"));

    const std::string key = scripting_cache_key("/t/clang++", {"-O3", "-c"}, "header", "unit");
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(key, scripting_cache_key("/t/clang++", {"-O3", "-c"}, "header", "unit"));
    // Every input counts, and the zero bytes keep neighbouring entries apart.
    for (const std::string& other : {scripting_cache_key("/t/clang", {"-O3", "-c"}, "header", "unit"),
                                     scripting_cache_key("/t/clang++", {"-O3-c"}, "header", "unit"),
                                     scripting_cache_key("/t/clang++", {"-O3", "-c"}, "heade", "runit"),
                                     scripting_cache_key("/t/clang++", {"-O3", "-c"}, "header", "unit2")})
        EXPECT_NE(key, other);

    // A program unit's key: the compiler's version too, and never a scripting unit's.
    const std::string program = program_cache_key("22.1", "/t/clang++", {"-O3", "-c"}, "header", "unit");
    EXPECT_EQ(program, program_cache_key("22.1", "/t/clang++", {"-O3", "-c"}, "header", "unit"));
    for (const std::string& other : {key, program_cache_key("22.2", "/t/clang++", {"-O3", "-c"}, "header", "unit"),
                                     program_cache_key("22.1", "/t/clang", {"-O3", "-c"}, "header", "unit"),
                                     program_cache_key("22.1", "/t/clang++", {"-O2", "-c"}, "header", "unit"),
                                     program_cache_key("22.1", "/t/clang++", {"-O3", "-c"}, "header2", "unit"),
                                     program_cache_key("22.1", "/t/clang++", {"-O3", "-c"}, "header", "unit2")})
        EXPECT_NE(program, other);
}

TEST(NativeCommandLines, LinkArgumentLists) {
    LinkInputs inputs;
    inputs.objects = {"/b/game.unit0.o", "/b/game.unit1.o"};
    inputs.required = {"_Zb", "_Za", "_Zb"};
    inputs.crypto_unit = "/s/native/crypto/monocypher.c";
    inputs.output = "/out/game";

    EXPECT_THAT(link_arguments(inputs, true, true, linux_x64),
                ElementsAre("/b/game.unit0.o", "/b/game.unit1.o", "-Wl,--undefined=_Za", "-Wl,--undefined=_Zb", "-O0",
                            "-x", "c", "/s/native/crypto/monocypher.c", "-x", "none", "-o", "/out/game",
                            "-Wl,--threads=1", "-Wl,--gc-sections"));

    inputs.crypto_unit = "/s/native/crypto/monocypher-k.o";
    inputs.library_inputs = {"/lib/a.o", "/lib/b.a"};
    inputs.function_order_file = "/b/function-order.txt";
    EXPECT_THAT(link_arguments(inputs, false, false, windows_x64),
                ElementsAre("/b/game.unit0.o", "/b/game.unit1.o", "-Wl,--require-defined=_Za",
                            "-Wl,--require-defined=_Zb", "-Wl,--start-group", "/lib/a.o", "/lib/b.a", "-Wl,--end-group",
                            "/s/native/crypto/monocypher-k.o", "-o", "/out/game", "-Wl,--threads=1",
                            "-Wl,--Xlink=/order:@/b/function-order.txt", "-Wl,--Xlink=/ignore:4037", "-s",
                            "-Wl,--gc-sections", "-Wl,--icf=safe", "-static", "-Wl,--stack,1073741824", "-mwindows",
                            "-lole32", "-loleaut32", "-lwinmm", "-lwinhttp", "-lnormaliz", "-lbcrypt", "-lws2_32"));

    // A runtime with link arguments brings the cryptography itself.
    inputs = {};
    inputs.objects = {"/b/p.o"};
    inputs.runtime_arguments = {"-L/rt", "-lzoq_runtime"};
    inputs.crypto_unit = "/s/native/crypto/monocypher.c";
    inputs.output = "/out/p.exe";
    inputs.function_order_file = "/b/function-order.txt";
    EXPECT_THAT(link_arguments(inputs, false, true, linux_x64),
                ElementsAre("/b/p.o", "-L/rt", "-lzoq_runtime", "-o", "/out/p.exe", "-Wl,--threads=1",
                            "-Wl,--symbol-ordering-file=/b/function-order.txt", "-Wl,--no-warn-symbol-ordering", "-s",
                            "-Wl,--gc-sections", "-Wl,--icf=safe"));
    Args console = link_arguments(inputs, true, true, windows_x64);
    EXPECT_TRUE(has(console, "-mconsole"));
    EXPECT_FALSE(has(console, "-s"));
    EXPECT_FALSE(has(console, "-Wl,--Xlink=/order:@/b/function-order.txt"));
}

TEST(NativeCommandLines, FunctionOrderIsTheSortedSetShuffled) {
    Args names;
    for (int i = 0; i < 40; i++) names.push_back("f" + std::to_string(i % 30));
    const Args first = shuffled_function_order(names), second = shuffled_function_order(names);
    Args sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.size(), 30u);
    Args other = second;
    std::sort(other.begin(), other.end());
    EXPECT_EQ(sorted, other);
}

TEST(NativeCommandLines, RuntimeLibraryFilesFollowTheSearchFolders) {
    const std::filesystem::path root = std::filesystem::path(ZOQ_BINARY_DIR) / "native_command_lines_test";
    std::filesystem::remove_all(root);
    for (const char* file : {"one/libzoq_runtime.a", "two/libzoq_runtime.a", "two/extra.lib", "loose.o"}) {
        std::filesystem::create_directories((root / file).parent_path());
        std::ofstream(root / file) << "x";
    }
    const std::string one = (root / "one").string(), two = (root / "two").string();
    EXPECT_THAT(runtime_library_files({"-L" + one, "-L" + two, "-lzoq_runtime", "-lextra", "-lmissing",
                                       (root / "loose.o").string(), "-static-libstdc++"}),
                ElementsAre(root / "one/libzoq_runtime.a", root / "two/extra.lib", root / "loose.o"));
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace ZOQ::Compiler
