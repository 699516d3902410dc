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
        {"more than half the definitions", unit(), unit(1, changed + changed + changed), std::nullopt},
        {"a template beside", unit() + "template <> int g<1>() { return 1; }\n",
         unit(1, changed) + "template <> int g<1>() { return 1; }\n", std::nullopt},
        {"an inline definition beside", unit() + "inline int g() { return 1; }\n",
         unit(1, changed) + "inline int g() { return 1; }\n", std::nullopt},
        {"a declaration on a definition's line", unit() + "int h(); int g() { return 1; }\n",
         unit(1, changed) + "int h(); int g() { return 1; }\n", std::nullopt},
        {"a macro beside", with_macro(unit()), with_macro(unit(1, changed)), std::nullopt},
        {"unbalanced", unit(), unit(1, "{ {"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(unit_patch_text(c.old_text, c.new_text), c.patch) << c.edit;
}

// An edit that adds lines moves the definitions after it: they are compiled
// again in their new lines, those before it are not.
TEST(UnitPatchText, DefinitionsThatMovedAreCompiledInTheirNewLines) {
    std::string old_text, new_text;
    for (int f = 0; f < 8; ++f) {
        const std::string head = "int f" + std::to_string(f) + "() ";
        old_text += head + "{ return 1; }\n";
        new_text += head + (f == 6 ? "{\n    return 2;\n}\n" : "{ return 1; }\n");
    }
    EXPECT_EQ(unit_patch_text(old_text, new_text),
              "\n\n\n\n\n\nint f6() {\n    return 2;\n}\nint f7() { return 1; }\n");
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
