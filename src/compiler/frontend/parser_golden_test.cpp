/*
 * Parses each .zoq script in the parser folder and compares its dumped tree, followed by its
 * dumped diagnostics, with the .ast file of the same stem, so a script with errors is covered as
 * well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/ast_dump.h"
#include "frontend/parser_test_support.h"
#include "registry/compiler_options.h"
#include "support/test_files.h"

using namespace ZOQ::Compiler;

namespace {

// Every script under tests/scripts/parser has its expected dump beside it
// (zoq_ast_dump writes the same text).
TEST(ParserGolden, ScriptsGiveTheirExpectedTrees) {
    init_compiler_options(compiler_options());
    std::filesystem::path folder = std::filesystem::path(ZOQ_SOURCE_DIR) / "tests/scripts/parser";
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".zoq") continue;
        ++scripts;
        ParsedScript parsed(read_file(entry.path()), entry.path().string());
        std::filesystem::path expected = entry.path();
        expected.replace_extension(".ast");
        EXPECT_EQ(dump_program(parsed.program) + dump_diagnostics(parsed.errors), read_file(expected))
            << entry.path().filename();
    }
    // The loop would pass on an empty folder, so this floor makes lost scripts fail the test.
    EXPECT_GE(scripts, 15);
}

} // namespace
