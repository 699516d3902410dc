/*
 * Feeds small invalid scripts to the command line compiler and checks how each is refused. Two
 * tables drive the tests. The first gives the complete expected output and leaves the comparison
 * to check_cli_case; the second runs each script through run_cli_case and looks for one located
 * message in the standard error. Both expect exit code 70, and the second also makes sure that the
 * refusal did not come from the native compilation step. Each case brings its own script, so a new
 * one can be added to either table without touching the others.
 */
#include "cli_runner.h"

#include <gtest/gtest.h>

namespace {

// Covers errors in how classes, functions and main are declared. The whole text is given, so an
// additional, missing or reordered diagnostic fails the case. This suits scripts that yield
// several messages: second_main_with_parameters must report both the second main and its
// parameter, in that order. The line ends matter as well: the diagnostics use \r\n, and a single
// \n closes the output.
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
        // The loop runs all cases from the same source line, so the trace is what tells which
        // script a failure belongs to.
        SCOPED_TRACE(c.name);
        check_cli_case(c);
    }
}

// Invalid programs that the analysis must refuse at their script position, never leaving them
// to the C++ compiler.
TEST(CliSemantic, InvalidProgramsGetAScriptDiagnosticNotACppError) {
    // One refused script with the single diagnostic looked for. Exit code and file name are the
    // same for the whole table and therefore not stored. The members point to string literals,
    // which live as long as the program, so nothing has to be copied or freed.
    struct Invalid {
        // Serves both as the name of the command line case and as the trace shown on failure, so
        // keep it distinct within the table.
        const char* name;
        // The expected position depends on the exact text: a space added before the faulty part
        // moves the column, and a \n moves the line.
        const char* script;
        // Kept as text because it is pasted unchanged into the expected output. For an operator it
        // is the operator's own place: in `void main() { const int8 c = 1; c--; }` the variable of
        // the last statement is at column 33 and the reported `--` at 34. With the prefix form in
        // the case before it, `++` comes first and is reported at 32.
        const char* position; // "line (column)"
        // The full message up to its line end. Types appear as the compiler spells them, which may
        // differ from the script: a variable declared as array<int> is reported as 'int[]&', and
        // the key 2147483648, one above the largest int, as 'const int64'.
        const char* message;
    };
    // Some scripts hold several doubtful statements, and the position tells which one is checked.
    // In array_index_of_null_bool_or_array column 69 is the bracket of a[a], the last of three
    // index expressions; in operator_result_target column 26 is the parenthesis of (a + 1), before
    // a++ = 3. Name conflicts depend on what comes second: duplicate_field is reported at column
    // 25, the second v, and function_then_global at the variable's name, but global_then_function
    // at the start of the function.
    const Invalid cases[] = {
        {"duplicate_field", "class Node { int v; int v; }\nvoid main() { Node n; }\n", "1 (25)",
         "Name conflict. 'v' is an object property."},
        {"global_then_function", "int main = 3;\nvoid main() { println(main); }\n", "2 (1)",
         "Name conflict. 'main' is a global property."},
        {"function_then_global", "void main() {}\nvoid g() {}\nint g = 3;\n", "3 (5)",
         "Name conflict. 'g' is a global function."},
        {"const_local_prefix_increment", "void main() { const int c = 1; ++c; }\n", "1 (32)", "Reference is read-only"},
        {"const_local_postfix_decrement", "void main() { const int8 c = 1; c--; }\n", "1 (34)",
         "Reference is read-only"},
        {"interface_method_other_return_type",
         "interface Named { uint16 name(); }\nclass Lamp : Named { string name() { return \"lamp\"; } }\n"
         "void main() { Lamp l; }\n",
         "2 (7)", "Missing implementation of 'uint16 Named::name()'"},
        {"conditional_case_label", "void main() { switch (0) { case (true ? 0 : 1): break; } }\n", "1 (33)",
         "Case expressions must be constants"},
        {"conditional_number_or_string", "string f(int n) { return n < 0 ? 1 : \"zero\"; }\nvoid main() {}\n", "1 (26)",
         "Can't find unambiguous implicit conversion to make both expressions have the same type"},
        {"conditional_bool_or_int", "void main() { bool c = true; int x = c ? true : 2; }\n", "1 (38)",
         "Can't find unambiguous implicit conversion to make both expressions have the same type"},
        {"string_into_int_output", "void fill(int &out r) { r = \"\"; }\nvoid main() { int v; fill(v); }\n", "1 (29)",
         "Can't implicitly convert from 'const string' to 'int&'."},
        {"string_handle_return", "string@ kind() { return \"x\"; }\nvoid main() {}\n", "1 (1)",
         "Object handle is not supported for this type"},
        {"cast_of_number_to_class", "class C {}\nvoid main() { C@ c = cast<C>(0); }\n", "2 (22)",
         "No conversion from 'int' to 'C@' available."},
        {"variable_as_type", "void main() { double x; try { x y; } catch {} }\n", "1 (31)",
         "Identifier 'x' is not a data type"},
        {"class_derives_primitive", "class Derived : int64 { }\nvoid main() { Derived d; }\n", "1 (17)",
         "Expected identifier"},
        {"class_derives_string", "class Text : string {}\nvoid main() { Text t; }\n", "1 (14)",
         "Can't inherit from class 'string' marked as final"},
        {"class_derives_enum", "enum E { a }\nnamespace n { class P : E {} }\nvoid main() {}\n", "2 (25)",
         "Identifier 'E' is not a data type in namespace 'n' or parent"},
        {"compound_pow_on_handle", "class Tree { Tree@ right; }\nvoid main() { Tree t; t.right **= t.right; }\n",
         "2 (23)", "Illegal operation on 'Tree&'"},
        {"compound_add_to_array", "void main() { array<int> a; a += \"x\"; }\n", "1 (29)",
         "Illegal operation on 'int[]&'"},
        {"dictionary_number_key", "void main() { dictionary d; println(d[2147483648]); }\n", "1 (38)",
         "No matching signatures to 'dictionary::opIndex(const int64)'"},
        {"funcdef_of_other_method",
         "funcdef int8 Callback();\nclass Clicker { void click() {} }\n"
         "void main() { Clicker c; Callback@ cb = Callback(c.click); }\n",
         "3 (41)", "No matching signatures to 'int8 Callback()'"},
        {"string_conversion_to_number", "void main() { string s = \"4\"; println(int16(s)); }\n", "1 (39)",
         "No conversion from 'string' to 'const int16' available."},
        {"string_repetition_as_condition", "void main() { string u = \"x\"; bool b = (u * 3) || true; }\n", "1 (48)",
         "No conversion from 'string' to 'bool' available."},
        {"nested_conditional_target", "void main() { int a, b, c; bool x, y; (x ? a : (y ? b : c)) = 5; }\n", "1 (39)",
         "Expression is not an l-value"},
        {"missing_namespace_function",
         "namespace geometry { namespace inner {} }\nvoid main() { geometry::inner::twice(3); }\n", "2 (15)",
         "No matching symbol 'geometry::inner::twice'"},
        {"function_in_compound_assignment", "int total;\nvoid add(int n) { total += add; }\nvoid main() {}\n", "2 (28)",
         "No conversion from 'add@' to math type available."},
        {"function_assigned_to_number", "int f(int x) { return x; }\nvoid main() { int a = f; a = f; }\n", "2 (23)",
         "Can't implicitly convert from '<function>@const' to 'int'."},
        {"function_compared_with_number", "int f(int x) { return x; }\nvoid main() { bool b = f == 0; }\n", "2 (24)",
         "No conversion from 'f@' to 'int' available."},
        {"const_field", "class Node { const int id; }\nvoid main() { Node n; }\n", "1 (14)",
         "Class properties cannot be declared as const"},
        {"auto_without_initializer", "void main() { auto text; }\n", "1 (20)", "Unable to resolve auto type"},
        {"void_local", "void main() { void v; }\n", "1 (20)", "Data type can't be 'void'"},
        {"cast_to_void", "int f(int n) { return n <= 0 ? cast<void>(0) : n; }\nvoid main() {}\n", "1 (37)",
         "Illegal target type for reference cast"},
        {"cast_of_array_to_number", "void main() { int[] r; auto y = cast<uint8>(r); }\n", "1 (38)",
         "Illegal target type for reference cast"},
        {"operator_result_target", "void main() { int a = 0; (a + 1) = 5; a++ = 3; }\n", "1 (26)",
         "Expression is not an l-value"},
        {"index_without_arguments_of_array", "void main() { int[] a = {1}; int x = a[]; }\n", "1 (39)",
         "No matching signatures to 'array::opIndex()'"},
        {"index_through_methods_without_property",
         "class B {}\nclass S { B@ get_opIndex(int i) { return null; } void set_opIndex(int i, B@ v) {} }\n"
         "void main() { S s; B b; s[0] = b; }\n",
         "3 (26)", "Type 'S' doesn't support the indexing operator"},
        {"index_of_handle_without_opIndex", "class M {}\nvoid main() { M m; M@ h = m; h[0]; }\n", "2 (31)",
         "Type 'M@' doesn't support the indexing operator"},
        {"index_of_number", "void main() { int x = 1; x[1]; }\n", "1 (27)",
         "Type 'int' doesn't support the indexing operator"},
        {"shift_of_object", "class M {}\nvoid main() { M m; m << 2; }\n", "2 (22)", "Illegal operation on 'M&'"},
        {"shift_by_object", "class M {}\nvoid main() { M m; 1 << m; }\n", "2 (22)",
         "No conversion from 'M&' to 'uint' available."},
        {"object_plus_number", "class N { int opAdd(const N &in o) { return 0; } }\nvoid main() { N n; 1 + n; }\n",
         "2 (22)", "No conversion from 'N&' to math type available."},
        {"unsigned_and_object", "class M {}\nvoid main() { M m; uint8 u = 1; int a = u & m; }\n", "2 (43)",
         "No conversion from 'M&' to 'uint' available."},
        {"object_or_unsigned", "class M {}\nvoid main() { M m; uint64 u = 1; int b = m | u; }\n", "2 (44)",
         "No conversion from 'M&' to 'int64' available."},
        {"array_of_const_numbers", "void main() { array<const int> a = {1}; }\n", "1 (21)",
         "Template subtype must not be read-only"},
        {"array_of_const_objects", "class M {}\nvoid main() { M[] ok; array<array<const M>> a; }\n", "2 (35)",
         "Template subtype must not be read-only"},
        {"auto_from_function", "int f() { return 1; }\nvoid main() { auto k = f; }\n", "2 (20)",
         "Unable to resolve auto type"},
        {"method_named_like_class",
         "class Measure { double Measure() const { return 3.5; } }\nvoid main() { Measure m; }\n", "1 (17)",
         "The method cannot be named with the class name"},
        {"auto_field", "class Named { auto name; }\nvoid main() { Named n; }\n", "1 (15)", "Auto is not allowed here"},
        {"auto_return_type", "class Task { auto kind() { return 1; } }\nvoid main() { Task t; }\n", "1 (14)",
         "Auto is not allowed here"},
        {"auto_parameter", "int twice(auto x) { return x + x; }\nvoid main() { twice(1); }\n", "1 (1)",
         "Auto is not allowed here"},
        {"auto_array_local", "void main() { int[][] p = {{1}}; auto[]@ line = p[0]; }\n", "1 (42)",
         "Auto is not allowed here"},
        {"void_field", "class Thing { void v; }\nvoid main() { Thing t; }\n", "1 (20)", "Data type can't be 'void'"},
        {"cast_of_function_to_number",
         "bool odd(uint n) { return n > 0; }\nvoid main() { bool b = cast<uint8>(odd)(1); }\n", "2 (29)",
         "Illegal target type for reference cast"},
        {"cast_of_number_to_string", "void main() { string s = cast<string>(1); }\n", "1 (31)",
         "Illegal target type for reference cast"},
        {"override_other_return_type",
         "class Animal { string sound() { return \"...\"; } }\n"
         "class Dog : Animal { const string sound() override { return \"woof\"; } }\nvoid main() { Dog d; }\n",
         "2 (7)",
         "The method in the derived class must have the same return type as in the base class: 'string "
         "Animal::sound()'"},
        {"duplicate_enum_case",
         "enum Color { red, green = 5, blue }\nvoid main() { Color c = red; switch (c) { case blue: case blue: break; "
         "} }\n",
         "2 (59)", "Duplicate switch case"},
        {"conversion_of_array_to_number", "void main() { int[] a = {1}; uint n = uint(a); }\n", "1 (39)",
         "No conversion from 'int[]' to 'const uint' available."},
        {"conversion_of_object_to_number", "class Node {}\nvoid main() { Node a; int8 n = int8(a); }\n", "2 (32)",
         "No conversion from 'Node' to 'const int8' available."},
        {"conversion_of_function_to_number",
         "int twice(int x) { return x * 2; }\nvoid main() { float f = float(twice); }\n", "2 (25)",
         "No conversion from '$func@const' to 'const float' available."},
        {"conversion_without_argument", "void main() { float third = float() / 3; }\n", "1 (29)",
         "A cast operator has one argument"},
        {"array_index_of_null_bool_or_array",
         "void main() { int[] a = {1}; bool b = true; a[null] = 1; a[b] = 2; a[a] = 3; }\n", "1 (69)",
         "No matching signatures to 'array::opIndex(int[]&)'"},
        {"array_index_of_function", "void main() { int[] a = {1}; a[println] = 1; }\n", "1 (31)",
         "No matching signatures to 'array::opIndex(::println)'"},
        {"function_indexed", "int fails() { return fails[5]; }\nvoid main() {}\n", "1 (27)",
         "Type '$func@const' doesn't support the indexing operator"},
        {"conditional_value_or_function",
         "int f() { return 1; }\nvoid main() { int[] a = {1}; int d = (true ? a : f)[0]; }\n", "2 (39)",
         "Can't find unambiguous implicit conversion to make both expressions have the same type"},
        {"conditional_value_or_type",
         "class Bag { int[] items; int at(uint i) { return items[(true ? i : Bag)]; } }\nvoid main() {}\n", "1 (68)",
         "Expression 'Bag' is a data type"},
        {"field_of_unknown_type", "class Vertex { root@[] edges; }\nvoid main() { Vertex v; }\n", "1 (16)",
         "Identifier 'root' is not a data type in global namespace"},
        {"parameter_of_unknown_type",
         "class Item { int key; int opCmp(const sort &in other) const { return 0; } }\nvoid main() {}\n", "1 (23)",
         "Identifier 'sort' is not a data type in global namespace"},
        {"global_variable_as_type",
         "string word = \"old\";\nstring rename() { word\n    word = \"new\";\n    return word; }\nvoid main() {}\n",
         "2 (19)", "Identifier 'word' is not a data type"},
        {"void_global", "void value = 1;\nvoid main() {}\n", "1 (1)", "Data type can't be 'void'"},
        {"cast_to_auto", "void main() { int x = 7 - cast<auto>(3); }\n", "1 (32)", "Auto is not allowed here"},
        {"enum_value_called", "enum Colour { red }\nvoid main() { red(red); }\n", "2 (15)",
         "Expression doesn't form a function call. 'red' evaluates to the non-function type 'const Colour'"},
        {"const_array_changed", "void main() { const int[] a = {5, 3}; a.insert_last(1); }\n", "1 (41)",
         "No matching signatures to 'array::insert_last(const int) const'"},
        {"const_array_element_assigned", "void main() { const int[] a = {1, 2}; int i = 0; a[i] = 0; }\n", "1 (55)",
         "Reference is read-only"},
        {"global_of_namespace_type", "namespace ns {}\nenum E { e0 }\nns state = e0;\nvoid main() {}\n", "3 (1)",
         "Identifier 'ns' is not a data type in global namespace"},
        {"function_as_type", "void main() { println\n println(\"x\"); }\n", "1 (15)",
         "Identifier 'println' is not a data type"},
        {"enum_handle_global", "enum E { e0 }\nE@ state = e0;\nvoid main() {}\n", "2 (1)",
         "Object handle is not supported for this type"},
    };
    // The checks inside are expectations and not assertions, so one wrong case does not keep the
    // rest of the table from running.
    for (const Invalid& c : cases) {
        SCOPED_TRACE(c.name);
        // Just the name, arguments and script are filled in. The expected results of the case keep
        // their defaults, because the comparison is done below on the returned result.
        const CliResult result = run_cli_case({c.name, {"-q", "-c", "game.vsk"}, {{"work/game.vsk", c.script}}});
        // The code alone does not show who refused the script: a failed native compilation ends
        // with 70 too, as the full disk case of the output tests expects. The two checks of the
        // error text settle that.
        EXPECT_EQ(result.exit_code, 70);
        // For duplicate_field this gives "line: 1 (25)", a line end, "ERROR: Name conflict. 'v' is
        // an object property." and another line end. The closing line end keeps a longer message
        // from passing: "Identifier 'x' is not a data type" does not match the variant that goes
        // on with "in global namespace".
        const std::string expected = std::string("line: ") + c.position + "\r\nERROR: " + c.message + "\r\n";
        // A search and not a comparison, so the file line before the position and further
        // diagnostics around it are allowed. Scripts with more than one error can then be listed
        // with the one that matters. On failure the whole error output is shown, which gives the
        // position and message actually printed.
        EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
        // Guards the purpose of the table: the analysis has to stop the script before C++ is
        // generated and refused. The text must stay equal to what the compiler prints when the
        // native step fails, since after a rewording there this check would pass without testing
        // anything.
        EXPECT_EQ(result.err.find("Native compilation failed."), std::string::npos) << result.err;
    }
}

} // namespace
