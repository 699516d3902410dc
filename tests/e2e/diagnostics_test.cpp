/*
 * Builds small scripts with the command-line compiler and compares exit code and error text with
 * expected reports, so wording, order, line endings and positions are all pinned. Each expected
 * report is put together from a prefix such as "Compilation error: ", section blocks that name the
 * function or enum value being compiled, record blocks that hold one diagnostic each, and a
 * closing newline. script_case turns a script and its report into a CliCase, and each test walks a
 * table of them through check_cli_case. The first table covers warning levels and order, the
 * second the column a message points at.
 */
#include "cli_runner.h"

#include <gtest/gtest.h>

namespace {

// A case of one script, game.zoq, built quietly at a warning level into the
// program alone (no lib folder).
CliCase script_case(std::string name, std::string level, std::string script, int exit_code, std::string err) {
    // The values fill CliCase in field order, so a change of that struct's order must be followed
    // here. The script is written under work/ but passed by its bare name, the name the reports
    // print. The error text goes through exactly, so a case has to spell out the whole report,
    // from its prefix to the last newline.
    return {std::move(name),
            {"-q", "-s", "build.linux_bundle=0", "-c", "-w", std::move(level), "game.zoq"},
            {{"work/game.zoq", std::move(script)}},
            exit_code,
            exactly(""),
            exactly(std::move(err))};
}

// The "file/line/INFO: Compiling" block of a diagnostic's section.
std::string section(int line, int column, const std::string& signature) {
    // The position is that of the compiled item, not of the diagnostic: an enum value's section
    // points at the value, and B::B() below is reported at its closing brace, 7 (2), while its
    // error stands at 5 (2).
    return "file: game.zoq\r\nline: " + std::to_string(line) + " (" + std::to_string(column) + ")\r\nINFO: Compiling " +
           signature + "\r\n\r\n";
}

// One diagnostic in the same layout as a section. record(5, 13, "WARNING", "Signed/Unsigned
// mismatch") gives "line: 5 (13)", then "WARNING: Signed/Unsigned mismatch" and an empty line,
// with "\r\n" endings; only the report's final newline is a plain "\n". The file is fixed to
// game.zoq, so a diagnostic without a file has to be written out by hand.
std::string record(int line, int column, const std::string& word, const std::string& message) {
    return "file: game.zoq\r\nline: " + std::to_string(line) + " (" + std::to_string(column) + ")\r\n" + word + ": " +
           message + "\r\n\r\n";
}

// Columns count from 1 and a tab is one column, so the "<" of the fifth line is at column 13.
// Moving anything before it changes the expected position in the three warning level cases.
const char* const signed_comparison = "void main()\n{\n\tint x = 1;\n\tuint y = 2;\n\tbool b = x < y;\n}\n";

// Warnings follow the warning level, and every diagnostic reaches the user
// in the order of the script.
TEST(CliDiagnostics, WarningLevelsAndOrder) {
    // Levels 1 and 2 share this text: only the prefix differs, and level 2 adds two errors after
    // it and exits with 70.
    const std::string mismatch = section(1, 1, "void main()") + record(5, 13, "WARNING", "Signed/Unsigned mismatch");
    // A section is repeated before each record, even when two records in a row belong to the same
    // function, as for second() below. Reports of native blocks end with "Native compilation
    // failed." in place of the empty last line. The invalid escape is reported at the literal's
    // opening quote, column 26, not at the backslash.
    const CliCase cases[] = {
        script_case("warnings_silent_at_level_0", "0", signed_comparison, 0, ""),
        script_case("warnings_printed_at_level_1", "1", signed_comparison, 0,
                    "Compilation warnings: " + mismatch + "\n"),
        script_case("warnings_fail_at_level_2", "2", signed_comparison, 70,
                    "Compilation error: " + mismatch + section(1, 1, "void main()") +
                        "file: \r\nline: 0 (0)\r\nERROR: Warnings are treated as errors by the application\r\n\r\n" +
                        section(1, 1, "void main()") + record(0, 0, "ERROR", "Script failed to build") + "\n"),
        script_case("invalid_escape_warns", "1", "void main() { string s = \"a\\qb\"; }\n", 0,
                    "Compilation warnings: " + section(1, 1, "void main()") +
                        record(1, 26, "WARNING", "Invalid escape sequence") + "\n"),
        // A type error of the first function, a deferred syntax error of the second.
        script_case("errors_of_two_functions_in_file_order", "1",
                    "int first()\n{\n\tint x = \"s\";\n\treturn x;\n}\nvoid second()\n{\n\tint y = 1 +;\n}\n"
                    "void main() {}\n",
                    70,
                    "Compilation error: " + section(1, 1, "int first()") +
                        record(3, 10, "ERROR", "Can't implicitly convert from 'const string' to 'int'.") +
                        section(6, 1, "void second()") + record(8, 13, "ERROR", "Expected expression value") +
                        section(6, 1, "void second()") + record(8, 13, "ERROR", "Instead found ';'") + "\n"),
        // The header names the method whose native block fails, inside its
        // class and namespace.
        script_case("native_block_error_has_its_function", "1",
                    "void helper() {}\nnamespace shapes\n{\n\tclass Box\n\t{\n\t\tscriptcpp int area() {\n"
                    "\t\t\treturn missing;\n\t\t}\n\t}\n}\nvoid main() { shapes::Box b; b.area(); }\n",
                    70,
                    "Compilation error: " + section(6, 3, "int Box::area()") +
                        record(7, 11, "ERROR", "use of undeclared identifier 'missing'") +
                        "Native compilation failed.\n"),
        // The guards put after a native block's "{" do not move the columns of its first line.
        script_case("native_block_error_at_its_script_column", "1",
                    "scriptcpp void fill(int &out v) { v = missing; }\nvoid main() { int v; fill(v); }\n", 70,
                    "Compilation error: " + section(1, 1, "void fill(int&out v)") +
                        record(1, 39, "ERROR", "use of undeclared identifier 'missing'") +
                        "Native compilation failed.\n"),
    };
    for (const CliCase& c : cases) {
        // Every case is checked from the same source line, so the name in the trace is what tells
        // which one failed.
        SCOPED_TRACE(c.name);
        check_cli_case(c);
    }
}

const char* const ambiguous_enums = "enum A { x = 1 }\nenum B { x = 2 }\n";

// One broken function per message whose position is a rule: at the body's
// opening brace, at the operator, at the member, at the object.
TEST(CliDiagnostics, PositionRules) {
    // The uneven spaces in the scripts are deliberate: they keep operator, operands and member
    // names at distinct columns. In "\tx   <  y;" x is at 2, "<" at 6 and y at 9, so only the
    // operator's position gives 6. A member call on an int is reported at the dot, column 3, but a
    // missing method at its name, column 7, past the spaces after the dot.
    const CliCase cases[] = {
        script_case("missing_return_at_the_body", "1", "int f(bool b)\n{\n\tif (b) return 1;\n}\nvoid main() {}\n", 70,
                    "Compilation error: " + section(1, 1, "int f(bool b)") +
                        record(2, 1, "ERROR", "Not all paths return a value") + "\n"),
        script_case("missing_base_constructor_at_the_body", "1",
                    "class A { A(int x) {} }\nclass B : A\n{\n\tB()\n\t{\n\t\tint y = 1;\n\t}\n}\nvoid main() {}\n", 70,
                    "Compilation error: " + section(7, 2, "B::B()") +
                        record(5, 2, "ERROR",
                               "Base class doesn't have default constructor. Make explicit call to base constructor") +
                        "\n"),
        script_case("signed_comparison_at_the_operator", "1",
                    "void main()\n{\n\tint x = 1; uint y = 2;\n\tx   <  y;\n}\n", 0,
                    "Compilation warnings: " + section(1, 1, "void main()") +
                        record(4, 6, "WARNING", "Signed/Unsigned mismatch") + "\n"),
        script_case("constant_division_at_the_operator", "1", "enum E { a = 7  /  0 }\nvoid main() {}\n", 70,
                    "Compilation error: file: game.zoq\r\nline: 1 (10)\r\nINFO: Compiling E a\r\n\r\n" +
                        record(1, 17, "ERROR", "Divide by zero") + "\n"),
        script_case("string_literal_operands_at_the_operator", "1", "void main() { string s = \"a\"   -   \"b\"; }\n",
                    70,
                    "Compilation error: " + section(1, 1, "void main()") +
                        record(1, 32, "ERROR",
                               "No matching operator that takes the types 'const string' and 'const string' found") +
                        "\n"),
        script_case("primitive_member_call_at_the_member", "1", "void main()\n{\n\tint x = 1;\n\tx.foo();\n}\n", 70,
                    "Compilation error: " + section(1, 1, "void main()") +
                        record(4, 3, "ERROR", "Illegal operation on 'int'") + "\n"),
        script_case("missing_method_at_the_member_name", "1", "class A {}\nvoid main()\n{\n\tA a;\n\ta.   foo();\n}\n",
                    70,
                    "Compilation error: " + section(2, 1, "void main()") +
                        record(5, 7, "ERROR", "No matching symbol 'foo'") + "\n"),
        script_case("missing_getter_at_the_object", "1",
                    "class A { int get_p(int i) property { return i; } }\nvoid main()\n{\n\tconst A a;\n"
                    "\tint v = a.p[0];\n}\n",
                    70,
                    "Compilation error: " + section(2, 1, "void main()") +
                        record(5, 10, "ERROR", "The property has no get accessor") + "\n"),
        // An enum value named by two enums is ambiguous where a constant takes it.
        script_case("ambiguous_enum_value_at_the_binary_operator", "1",
                    std::string(ambiguous_enums) + "enum C { c = 1  +  x }\nvoid main() {}\n", 70,
                    "Compilation error: " + section(3, 10, "C c") +
                        record(3, 17, "ERROR", "Found multiple matching enum values") + "\n"),
        script_case("ambiguous_enum_value_at_the_unary_operator", "1",
                    std::string(ambiguous_enums) + "enum C { c =   -x }\nvoid main() {}\n", 70,
                    "Compilation error: " + section(3, 10, "C c") +
                        record(3, 16, "ERROR", "Illegal operation on this datatype") + "\n"),
    };
    // A new position rule needs only another entry in the table, with a name of its own to be
    // found by in the trace.
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        check_cli_case(c);
    }
}

} // namespace
