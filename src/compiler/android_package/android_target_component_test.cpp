/*
 * Takes the arm64 Android component from a toolchain folder to a finished APK in one test. Each
 * stage feeds the next: the merged toolchain links libmain.so, the library's ELF header and
 * symbols are checked, and then the same file goes into build_package. ASSERT guards the steps
 * that later ones need, so a failed merge or link ends the test at its cause. Toolchain, sources,
 * settings and outputs live under one scratch directory.
 */
#include "android_package/android_package_test_support.h"
#include "android_package/build_package.h"
#include "android_package/elf_needed.h"
#include "native/embedded_compiler.h"
#include "native/target_info.h"
#include "native/toolchain_location.h"
#include "native/toolchain_pack.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

// The android-arm64 component that this build makes, merged into a toolchain
// folder of its own (with the compiler's resource headers), links a C++
// libmain.so with the engine runtime in process, and the package builder
// packages it with no further library.
TEST(AndroidTargetComponent, LinksAndPackagesAnArm64Library) {
    ScratchDirectory scratch;
    const fs::path toolchain = scratch / "toolchain";
    fs::create_directories(toolchain / "lib/clang");
    // The link keeps the last path component of the resource folder as its name, because clang
    // looks for its headers in a named folder under lib/clang.
    fs::create_directory_symlink(ZOQ_CLANG_RESOURCE_DIR,
                                 toolchain / "lib/clang" / fs::path(ZOQ_CLANG_RESOURCE_DIR).filename());
    Result<std::string> merged = extract_target_component(toolchain, ZOQ_ANDROID_ARM64_COMPONENT);
    ASSERT_TRUE(merged) << merged.error();

    const TargetInfo target = parse_target("android", "arm64");
    // Clang takes its default target from a triple in front of the driver's name, so the name must
    // carry the target's triple.
    const fs::path driver = toolchain / "bin" / (target_triple(target) + "-clang++");
    // The source throws and catches an exception and uses std::string and std::vector, so the link
    // needs the C++ library and the unwinder. The call to zoq_runtime_fail pulls in the engine
    // runtime, and run has default visibility so that it is exported.
    write_file(scratch / "main.cpp", "#include <stdexcept>\n#include <string>\n#include <vector>\n"
                                     "extern \"C\" int zoq_runtime_fail(const char* message);\n"
                                     "extern \"C\" __attribute__((visibility(\"default\"))) int run(int n) {\n"
                                     "    std::vector<std::string> names(n, \"name\");\n"
                                     "    try { throw std::runtime_error(names[0]); }\n"
                                     "    catch (const std::exception& e) { return zoq_runtime_fail(e.what()); }\n}\n");
    std::vector<std::string> arguments = {"-fPIC", "-O1", (scratch / "main.cpp").string(), "-o",
                                          (scratch / "libmain.so").string()};
    for (const std::string& argument : runtime_link_arguments(driver, target)) arguments.push_back(argument);
    std::string output;
    ASSERT_EQ(run_embedded_compiler(driver.string(), arguments, output, {}), 0) << output;

    const std::string library = read_file(scratch / "libmain.so");
    // A 64-bit ELF header is 64 bytes long, so this check keeps the two index reads below in
    // bounds.
    ASSERT_GT(library.size(), 64u);
    EXPECT_EQ(library[16], 3) << "a shared object";
    // The machine number sits at offset 18 of the header. Without the cast, 183 would read as -73
    // where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(library[18]), 183) << "for AArch64";
    // zlib is one of the platform's own libraries on Android.
    EXPECT_EQ(elf_needed_libraries(library), (std::vector<std::string>{"libz.so", "libm.so", "libdl.so", "libc.so"}));
    // A shared library may leave symbols undefined: the runtime and the
    // unwinder must be in it (only the system's C library stays outside).
    const std::string symbols = run_command("nm -D --defined-only " + (scratch / "libmain.so").string()).text;
    // nm marks a global function in the code section with T. The space before it and the newline
    // after the name make the whole name match, not just a part of it.
    EXPECT_NE(symbols.find(" T zoq_runtime_fail\n"), std::string::npos) << symbols;
    const std::string undefined = run_command("nm -D --undefined-only " + (scratch / "libmain.so").string()).text;
    EXPECT_EQ(undefined.find("_Unwind_"), std::string::npos) << undefined;

    write_file(scratch / "game/game.zoq", "void main() {}\n");
    // The icon setting is present but empty, and the listing expected at the end accordingly has
    // neither a resource table nor an icon file.
    write_file(scratch / "game/game.ini",
               "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=\n");
    PackageRequest request;
    request.script_path = scratch / "game/game.zoq";
    request.native_libraries = {{"arm64-v8a", scratch / "libmain.so"}};
    request.target_dir = toolchain / "zoq" / target_name(target);
    request.library_dir = scratch / "lib_android";
    request.apk_path = scratch / "game.apk";
    request.work_dir = scratch / "android-work";
    request.user_settings_dir = scratch / "settings";
    request.debug = true;
    std::vector<fs::path> outputs;
    Result<void> packaged = build_package(request, outputs);
    ASSERT_TRUE(packaged) << packaged.error();
    // The -Z1 option prints bare entry names, one to a line, so the comparison fixes the order of
    // the entries as well as the set.
    EXPECT_EQ(run_command("unzip -Z1 " + request.apk_path.string()).text,
              "AndroidManifest.xml\nclasses.dex\nlib/arm64-v8a/libmain.so\n");
}

} // namespace ZOQ::Compiler::Android
