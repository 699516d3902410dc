#include "cli_runner.h"

#include <gtest/gtest.h>

namespace {

// Faults inside function bodies, parse errors the parser deferred among
// them, fail the build under the function's "Compiling" section.
TEST(CliFunctionBodies, BodyErrorsFailTheBuildUnderTheirFunction) {
    const CliCase cases[] = {
        {"deferred_parse_error",
         {"-q", "-c", "game.zoq"},
         {{"work/game.zoq", "void main() {\n\tint x = ;\n}\n"}},
         70,
         exactly(""),
         exactly("Compilation error: file: game.zoq\r\nline: 1 (1)\r\nINFO: Compiling void main()\r\n\r\n"
                 "file: game.zoq\r\nline: 2 (10)\r\nERROR: Expected expression value\r\n\r\n"
                 "file: game.zoq\r\nline: 1 (1)\r\nINFO: Compiling void main()\r\n\r\n"
                 "file: game.zoq\r\nline: 2 (10)\r\nERROR: Instead found ';'\r\n\r\n\n")},
        {"missing_return",
         {"-q", "-c", "game.zoq"},
         {{"work/game.zoq", "int twice(int x) {\n\tif (x > 0) return x * 2;\n}\nvoid main() {}\n"}},
         70,
         exactly(""),
         exactly("Compilation error: file: game.zoq\r\nline: 1 (1)\r\nINFO: Compiling int twice(int x)\r\n\r\n"
                 "file: game.zoq\r\nline: 1 (18)\r\nERROR: Not all paths return a value\r\n\r\n\n")},
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        check_cli_case(c);
    }
}

} // namespace
