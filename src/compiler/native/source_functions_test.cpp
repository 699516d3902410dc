/*
 * Compiles small units through run_embedded_compiler and compares the names it collects with the
 * expected linker names. collect is the shared path: it adds the language standard and the source
 * to the arguments and returns the exit code, the compiler's output and the names. The tests cover
 * which definitions count and in what order, and runs that use a precompiled header, make no
 * object or repeat options.
 */
#include "native/embedded_compiler.h"
#include "support/scratch_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

// Nothing has to exist at this path; the runs below are expected to succeed all the same.
const std::string driver = "/nonexistent/bin/x86_64-linux-gnu-clang++";
// "used" and "retain" keep a function in the object even if nothing calls it; only the annotation
// decides whether its name is collected.
const std::string marker = "#define SF __attribute__((used, retain, annotate(\"zoq.source_function\")))\n";

struct Collected {
    int result;
    std::string output;
    Names names;
};

// The source text is handed over in memory and not written to disk. The standard is put first and
// the source last, around the arguments of the test.
Collected collect(const ScratchDirectory& scratch, const std::string& text, std::vector<std::string> arguments,
                  std::vector<NativeSourceFile> extra = {}) {
    const std::string source = (scratch / "game.unit0.cpp").string();
    arguments.insert(arguments.begin(), {"-std=c++20"});
    arguments.push_back(source);
    extra.push_back({source, text, false});
    Collected collected;
    collected.result = run_embedded_compiler(driver, arguments, collected.output, extra, &collected.names);
    return collected;
}

TEST(SourceFunctions, RecordsAnnotatedDefinitionsInSourceOrder) {
    ScratchDirectory scratch;
    const std::string text = marker +
                             "SF int free_fn() { return 1; }\n"
                             "SF int declared_only();\n"
                             "int plain() { return 2; }\n"
                             "namespace ns { SF int in_namespace() { return 3; } }\n"
                             "struct Widget { SF Widget() {} SF ~Widget() {} SF int method() { return 4; } };\n"
                             "struct Base { SF virtual ~Base() {} };\n"
                             "extern \"C\" { SF int c_linkage() { return 5; } }\n"
                             "template <typename T> SF int in_template() { return 6; }\n"
                             "template <typename T> struct Holder { SF int get() { return 7; } };\n"
                             "template <> struct Holder<int> { SF int get() { return 8; } };\n";
    const Collected run = collect(scratch, text, {"-c", "-o", (scratch / "game.unit0.o").string()});
    EXPECT_EQ(run.result, 0) << run.output;
    // ElementsAre checks the order as well. Widget's destructor is not virtual and gives D1 and D2
    // only, while Base's also gives D0. Missing are declared_only, which has no body, plain, which
    // has no annotation, and the two primary templates; the specialization for int is an ordinary
    // definition and is listed.
    EXPECT_THAT(run.names, ElementsAre("_Z7free_fnv", "_ZN2ns12in_namespaceEv", "_ZN6WidgetC1Ev", "_ZN6WidgetC2Ev",
                                       "_ZN6WidgetD1Ev", "_ZN6WidgetD2Ev", "_ZN6Widget6methodEv", "_ZN4BaseD1Ev",
                                       "_ZN4BaseD2Ev", "_ZN4BaseD0Ev", "c_linkage", "_ZN6HolderIiE3getEv"));
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "game.unit0.o"));
}

TEST(SourceFunctions, NothingFromThePrecompiledHeaderOrWithoutAnObject) {
    ScratchDirectory scratch;
    const std::string header = (scratch / "zoq.hpp").string(), pch = (scratch / "zoq.pch").string();
    // The header defines the macro too, so a unit compiled on it can use SF without the marker
    // text.
    write_file(header, marker + "SF inline int from_header() { return 1; }\n");
    std::string output;
    ASSERT_EQ(run_embedded_compiler(driver, {"-std=c++20", "-x", "c++-header", header, "-o", pch}, output, {}), 0)
        << output;

    const Collected with_pch = collect(scratch, "SF int own() { return from_header(); }\n",
                                       {"-include-pch", pch, "-c", "-o", (scratch / "unit.o").string()});
    EXPECT_EQ(with_pch.result, 0) << with_pch.output;
    // from_header is annotated and has a body, but it comes from the precompiled header, so only
    // the unit's own function is listed.
    EXPECT_THAT(with_pch.names, ElementsAre("_Z3ownv"));

    // The function would qualify, but a syntax check emits no object, and names are collected only
    // along with one.
    const Collected check = collect(scratch, marker + "SF int own() { return 1; }\n", {"-fsyntax-only"});
    EXPECT_EQ(check.result, 0) << check.output;
    EXPECT_THAT(check.names, IsEmpty());

    // The ordinary action keeps the compiler's -mllvm options working, also repeated in one process.
    for (int i = 0; i < 2; i++) {
        // This run passes no vector for names and so takes the ordinary path, with the same -mllvm
        // option as the collecting run below.
        std::string plain_output;
        const std::string plain = (scratch / "plain.cpp").string();
        EXPECT_EQ(run_embedded_compiler(driver,
                                        {"-g", "-mllvm", "-dwarf-linkage-names=Abstract", "-c", plain, "-o",
                                         (scratch / "plain.o").string()},
                                        plain_output, {{plain, "int f() { return 1; }\n", false}}),
                  0)
            << plain_output;
        // LLVM keeps such options in state shared by the whole process. Each pass gives the option
        // twice, once on either path, so a value left over from an earlier run would show up as a
        // failure here.
        const Collected debug =
            collect(scratch, marker + "SF int own() { return 1; }\n",
                    {"-g", "-mllvm", "-dwarf-linkage-names=Abstract", "-c", "-o", (scratch / "debug.o").string()});
        EXPECT_EQ(debug.result, 0) << debug.output;
        EXPECT_THAT(debug.names, ElementsAre("_Z3ownv"));
    }
}

} // namespace
} // namespace ZOQ::Compiler
