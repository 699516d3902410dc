#include "cli_runner.h"

#include <gtest/gtest.h>

namespace {

TEST(CliSemantic, DeclarationErrorsFailTheBuildWithTheirDiagnostics) {
    const CliCase cases[] = {
        {"duplicate_class",
         {"-q", "-c", "game.vsk"},
         {{"work/game.vsk", "void main() {}\nclass Player {}\nclass Player {}\n"}},
         70,
         exactly(""),
         exactly("Compilation error: file: game.vsk\r\nline: 3 (7)\r\n"
                 "ERROR: Name conflict. 'Player' is a class.\r\n\r\n\n")},
        {"second_main",
         {"-q", "-c", "game.vsk"},
         {{"work/game.vsk", "void main() {}\nint main() { return 0; }\n"}},
         70,
         exactly(""),
         exactly("Compilation error: file: game.vsk\r\nline: 2 (1)\r\n"
                 "ERROR: A function with the same name and parameters already exists\r\n\r\n\n")},
        // The rules of main carry no line; they are printed when no located error is.
        {"second_main_with_parameters",
         {"-q", "-c", "game.vsk"},
         {{"work/game.vsk", "void main() {}\nvoid main(int x) {}\n"}},
         70,
         exactly(""),
         exactly("Compilation error: file: game.vsk\r\nline: 0 (0)\r\n"
                 "ERROR: multiple executable main functions are not allowed\r\n\r\n"
                 "file: game.vsk\r\nline: 0 (0)\r\n"
                 "ERROR: main must not declare parameters; use ARGS and COMMAND_LINE\r\n\r\n\n")},
        {"missing_implementation",
         {"-q", "-c", "game.vsk"},
         {{"work/game.vsk", "interface Shape { double area() const; }\nclass Box : Shape {}\nvoid main() {}\n"}},
         70,
         exactly(""),
         exactly("Compilation error: file: game.vsk\r\nline: 2 (7)\r\n"
                 "ERROR: Missing implementation of 'double Shape::area() const'\r\n\r\n\n")},
        {"main_only_in_a_namespace",
         {"-q", "-c", "game.vsk"},
         {{"work/game.vsk", "namespace game { void main() {} }\n"}},
         70,
         exactly(""),
         exactly("Compilation error: file: game.vsk\r\nline: 0 (0)\r\n"
                 "ERROR: no executable 'main' function was found\r\n\r\n\n")},
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        check_cli_case(c);
    }
}

} // namespace
