/*
 * Runs the command line compiler on a script whose second line includes an absent file, expecting
 * exit code 70 and the diagnostic at that line.
 */
#include "cli_runner.h"

#include <gtest/gtest.h>

namespace {

TEST(CliPreprocessor, MissingIncludeFailsTheBuildWithItsDiagnostic) {
    check_cli_case({"missing_include",
                    {"-q", "-c", "game.vsk"},
                    {{"work/game.vsk", "void main() {}\n#include \"missing.vsk\"\n"}},
                    70,
                    exactly(""),
                    exactly("Compilation error: file: game.vsk\r\nline: 2 (1)\r\n"
                            "ERROR: unable to locate include 'missing.vsk'\r\n\r\n\n")});
}

} // namespace
