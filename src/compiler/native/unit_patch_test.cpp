#include "native/unit_patch.h"

#include "support/scratch_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

namespace ZOQ::Compiler {
namespace {

// A unit of a declaration and four definitions; `at` and `body` replace the
// body of one of them.
std::string unit(int at = -1, const std::string& body = "") {
    std::string text = "const char* __zoq_literals_1();\n\n";
    const char* bodies[] = {"{ return \"}\"; }", "{\n    if (x) { return '{'; }\n    return 1; /* } */\n}",
                            "{ return R\"zoq(})zoq\"[0]; }", "{ return 3; } // {"};
    for (int f = 0; f < 4; ++f)
        text += "int f" + std::to_string(f) + "(int x) " + (f == at ? body : bodies[f]) + "\n\n";
    return text;
}

// A macro defined before the third definition, which blanking it would lose.
std::string with_macro(std::string text) { return text.insert(text.find("int f2"), "#define A 1\n"); }

TEST(UnitPatchText, KeepsWhatTheChangedBodiesNeedAndLeavesTheRestAsLineBreaks) {
    const std::string changed = "{\n    if (x) { return '}'; }\n    return 2; /* { */\n}";
    const std::string patch = "const char* __zoq_literals_1();\n\n\n\n"
                              "int f1(int x) " +
                              changed + "\n\n\n\n\n\n";
    const struct {
        const char* edit;
        std::string old_text, new_text;
        std::optional<std::string> patch;
    } cases[] = {
        {"a body, with braces in literals and comments", unit(), unit(1, changed), patch},
        {"nothing", unit(), unit(), std::nullopt},
        {"a definition's head", unit(), "int f0(long x) { return \"}\"; }\n\n" + unit().substr(unit().find("int f1")),
         std::nullopt},
        {"a declaration", unit(), "const char* __zoq_literals_2();\n\n" + unit().substr(unit().find("int f0")),
         std::nullopt},
        {"a definition added", unit(), unit() + "int f4(int x) { return 4; }\n", std::nullopt},
        {"a body of nine tenths of the definitions", unit(), unit(1, "{ return x + " + std::string(2000, '1') + "; }"),
         std::nullopt},
        {"unbalanced", unit(), unit(1, "{ {"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(unit_patch_text(c.old_text, c.new_text), c.patch) << c.edit;
}

// Definitions the patch could not leave out stay whole while unchanged: the
// changed bodies may need them, and the unit may not define them. Changed or
// moved, those of inline functions cannot replace the unit's.
TEST(UnitPatchText, KeepsTheDefinitionsItCannotLeaveOutWhole) {
    const std::string changed = "{ return 5; } // {", retained = "__attribute__((used)) inline int g() { return 1; }\n";
    const std::string patch =
        "const char* __zoq_literals_1();\n" + std::string(10, '\n') + "int f3(int x) " + changed + "\n\n";
    // Moved by a line the edit adds, a definition is compiled whole in its
    // new lines, unless it holds an inline definition (retained or not).
    const struct {
        const char* edit;
        std::string beside; // after the unit
        std::optional<std::string> patch;
        bool patched_when_moved;
    } cases[] = {
        {"a template", "template <> int g<1>() { return 1; }\n", patch + "template <> int g<1>() { return 1; }\n",
         false},
        {"an inline definition", "inline int g() { return 1; }\n", patch + "inline int g() { return 1; }\n", false},
        {"a retained inline definition", retained, patch + "\n", false},
        {"a retained function template", "template <class T> __attribute__((used)) inline int g() { return 1; }\n",
         patch + "template <class T> __attribute__((used)) inline int g() { return 1; }\n", false},
        {"a definition of internal linkage", "static int g() { return 1; }\n", patch + "static int g() { return 1; }\n",
         true},
        {"an anonymous namespace", "namespace {\nint g() { return 1; }\n}\n",
         patch + "namespace {\nint g() { return 1; }\n}\n", true},
        {"a declaration on a definition's line", "int h(); int g() { return 1; }\n",
         patch + "int h(); int g() { return 1; }\n", true},
        {"a macro", "#define A 1\nint g() { return A; }\n", patch + "#define A 1\nint g() { return A; }\n", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unit_patch_text(unit() + c.beside, unit(3, changed) + c.beside), c.patch) << c.edit;
        const std::optional<std::string> moved =
            unit_patch_text(unit() + c.beside, unit(3, "{\n    return 5;\n} // {") + c.beside);
        EXPECT_EQ(moved.has_value(), c.patched_when_moved) << c.edit;
        if (moved) {
            EXPECT_TRUE(moved->ends_with(c.beside)) << c.edit;
        }
    }
    EXPECT_EQ(
        unit_patch_text(with_macro(unit()), with_macro(unit(3, changed))),
        "const char* __zoq_literals_1();\n\n\n\n\n\n\n\n\n#define A 1\nint f2(int x) { return R\"zoq(})zoq\"[0]; }\n"
        "\nint f3(int x) { return 5; } // {\n\n");
    // A definition whose line directive alone changed has moved: compiled
    // whole, even of internal linkage.
    const std::optional<std::string> directed =
        unit_patch_text(unit() + "#line 13 \"unit.cpp\"\nstatic int g() { return 1; }\n",
                        unit(3, "{\n    return 5;\n} // {") + "#line 14 \"unit.cpp\"\nstatic int g() { return 1; }\n");
    ASSERT_TRUE(directed);
    EXPECT_TRUE(directed->ends_with("\n#line 14 \"unit.cpp\"\nstatic int g() { return 1; }\n")) << *directed;
    // An edited inline or internal definition cannot replace the unit's.
    for (const char* head : {"inline int g() ", "__attribute__((used)) inline int g() ", "static int g() "})
        EXPECT_EQ(unit_patch_text(unit() + head + "{ return 1; }\n", unit() + head + "{ return 2; }\n"), std::nullopt)
            << head;
}

// An edit that adds lines moves the definitions after it: they are compiled
// again in their new lines, those before it are not. Where the compile
// records no lines, what moved (its line directive too) is the unit's as it
// was, an inline definition included.
TEST(UnitPatchText, DefinitionsThatMovedAreCompiledInTheirNewLines) {
    std::string old_text, new_text;
    for (int f = 0; f < 8; ++f) {
        const std::string head = "int f" + std::to_string(f) + "() ";
        old_text += head + "{ return 1; }\n";
        new_text += head + (f == 6 ? "{\n    return 2;\n}\n" : "{ return 1; }\n");
    }
    const std::string edited = "\n\n\n\n\n\nint f6() {\n    return 2;\n}\n";
    const struct {
        const char* after; // the last definition, moved by the edit
        std::optional<std::string> recorded, unrecorded;
    } cases[] = {
        {"int f7() { return 1; }\n", edited + "int f7() { return 1; }\n", edited + "\n"},
        {"#line 9 \"unit.cpp\"\nint f7() { return 1; }\n", edited + "#line 10 \"unit.cpp\"\nint f7() { return 1; }\n",
         edited + "\n\n"},
        {"inline int f7() { return 1; }\n", std::nullopt, edited + "inline int f7() { return 1; }\n"},
    };
    for (const auto& c : cases) {
        std::string before = old_text.substr(0, old_text.find("int f7")) + c.after;
        std::string after = new_text.substr(0, new_text.find("int f7")) + c.after;
        if (const size_t line = after.find("#line 9"); line != std::string::npos) after.replace(line, 7, "#line 10");
        EXPECT_EQ(unit_patch_text(before, after), c.recorded) << c.after;
        EXPECT_EQ(unit_patch_text(before, after, false), c.unrecorded) << c.after;
    }
}

// A record's bitcode goes to a file of its own in blocks of a megabyte, as
// the build writes it (the writer then patches offsets in what it has already
// written), and from there into the entry: it reads back as the bitcode
// written whole, and the file is gone.
TEST(UnitRecord, BitcodeWrittenInBlocksReadsBackAsWrittenWhole) {
    const char* flush[] = {"zoq", "-bitcode-flush-threshold=1"};
    llvm::cl::ParseCommandLineOptions(2, flush, "", nullptr, nullptr, nullptr, false);
    std::string text = "@data = constant [3145728 x i8] c\"" + std::string(3 << 20, 'z') + "\"\n";
    for (int f = 0; f < 2000; ++f)
        text += "define i64 @f" + std::to_string(f) + "(i64 %x) {\n  %a = mul i64 %x, " + std::to_string(f) +
                "\n  ret i64 %a\n}\n";
    llvm::LLVMContext context;
    llvm::SMDiagnostic error;
    const std::unique_ptr<llvm::Module> module = llvm::parseAssemblyString(text, error, context);
    ASSERT_TRUE(module) << error.getMessage().str();
    std::string whole;
    llvm::raw_string_ostream out(whole);
    llvm::WriteBitcodeToFile(*module, out, true);
    out.flush();

    ScratchDirectory scratch;
    const std::filesystem::path entry = scratch / "units" / "game.unit";
    store_unit_record(entry, "configuration", "unit text", *module, {"f0", "f1"});
    const std::optional<UnitRecord> record = load_unit_record(entry);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->configuration, "configuration");
    EXPECT_EQ(record->text, "unit text");
    EXPECT_EQ(record->bitcode.size(), whole.size());
    EXPECT_TRUE(record->bitcode == whole);
    EXPECT_THAT(record->source_functions, ::testing::ElementsAre("f0", "f1"));
    size_t files = 0;
    for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(entry.parent_path())) ++files;
    EXPECT_EQ(files, 1u);
}

} // namespace
} // namespace ZOQ::Compiler
