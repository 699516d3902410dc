// Result types and messages of literals and operators, read from the model's
// expression results.
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/script_type_name.h"
#include "semantic/semantic_test_support.h"
#include "semantic/snippet_tables.h"

namespace ZOQ::Compiler {
namespace {

// One table row for the tests that compile a single expression. The parameters go between the
// parentheses of f, the expression becomes the initializer of v, and the expected type is compared
// by the test itself; the helpers never read it. Some tests give the last field another meaning,
// such as the type an operation runs in or the target of a conversion.
struct TypedCase {
    const char* parameters;
    const char* expression;
    const char* type; // script spelling; empty: untyped
};

// Builds and analyses the smallest script that holds the expression. For the parameters "int a"
// and the expression "-a" the text is: void f(int a) { int64 unused = 0; auto v = -a; }. The
// prefix takes supporting declarations and stands before f, because last_initializer looks for f
// at the end of the program.
AnalysedScript analysed_initializer(const std::string& prefix, const TypedCase& c) {
    // Declaring v as auto names no target type, so the initializer is not measured against a
    // declared one. The declaration of v has to stay the last statement of the body, or
    // last_initializer would return the 0 of the other variable.
    return analyse_script(prefix + "void f(" + c.parameters + ") { int64 unused = 0; auto v = " + c.expression + "; }");
}

// Steps from the last top-level declaration to its body, to the last statement there and on to
// that statement's initializer. The casts are not checked, so the script must end with a function
// whose last statement is a variable declaration. The returned pointer does not own the node: it
// points into script.program and is valid only while the script lives.
const Expr* last_initializer(const AnalysedScript& script) {
    const auto* function = dynamic_cast<const FuncDeclStmt*>(script.program.back().get());
    const auto* body = dynamic_cast<const BlockStmt*>(function->body.get());
    return dynamic_cast<const VarDeclStmt*>(body->statements.back().get())->initializer.get();
}

// The type of `expression` compiled as the initializer of the last
// declaration of a function body, and the diagnostics.
std::pair<std::string, std::vector<std::string>> result_of(const std::string& prefix, const TypedCase& c) {
    // The script stays in a local variable because the expression pointer and the result looked up
    // with it belong to its tree and model. What leaves the function is strings, which do not
    // depend on the script.
    AnalysedScript script = analysed_initializer(prefix, c);
    const ExprResult* result = script.model.expression_results.find(last_initializer(script));
    // An empty string stands both for an expression without an entry in the table and for an entry
    // without a type. A refused operation, such as a - b on two objects of a class without
    // operators, is expected to end up here.
    std::string type = result && result->has_type ? script_type_name(result->type) : "";
    return {type, diagnostic_lines(script.model)};
}

// Checks which type a literal gets from its size and its notation, and that a literal in range is
// accepted without any diagnostic.
TEST(OperatorResults, LiteralsKeepTheirValueBits) {
    // A decimal literal gets the first of int, int64 and uint64 that holds it: 2147483647 is 2^31
    // - 1 and stays int, one more makes int64, and 9223372036854775808 is 2^63, which needs
    // uint64. A hexadecimal literal goes by its bits: 0xFFFFFFFF fills 32 of them and is uint,
    // 0x1FFFFFFFF needs 33 and is uint64. This is also why 0x10L is uint while 3000000000l is
    // int64.
    const TypedCase cases[] = {
        {"", "2147483647", "int"},
        {"", "2147483648", "int64"},
        {"", "9223372036854775808", "uint64"},
        {"", "0xFFFFFFFF", "uint"},
        {"", "0x1FFFFFFFF", "uint64"},
        {"", "1e5", "double"},
        {"", "1.5f", "float"},
        {"", "true", "bool"},
        {"", "\"text\"", "string"},
        // Suffix letters: a "u" makes a uint of any value, the others leave the digits' type.
        {"", "5u", "uint"},
        {"", "3000000000U", "uint"},
        {"", "0x1FFFFFFFFu", "uint"},
        {"", "5ul", "uint"},
        {"", "3000000000l", "int64"},
        {"", "5f", "int"},
        {"", "0x10L", "uint"},
        {"", "5u - 6", "uint"},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.expression);
        const auto [type, diagnostics] = result_of("", c);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(diagnostics, std::vector<std::string>{});
    }
    // The value is 2^64, one above the largest uint64. The literal is reported once and still gets
    // the type int, so the expression around it has a type to work with.
    const auto [type, diagnostics] = result_of("", {"", "18446744073709551616", "int"});
    EXPECT_EQ(type, "int");
    EXPECT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find("integer literal is outside the supported uint64 range"), std::string::npos);
}

// Compares only the type and ignores diagnostics, so a row may also state the type of an
// expression that is reported, as g[0] on a grid is.
TEST(OperatorResults, ResultTypes) {
    // The pairs show who decides. An int variable with a uint variable gives int, but uint a with
    // the literal 1 stays uint. Two int8 operands widen to int, while a uint8 shifted right widens
    // to uint. The operator ~ gives the unsigned type of the operand's width: int8 becomes uint8,
    // int64 becomes uint64. The literal 9223372036854775808 is already uint64 before the minus
    // sign applies to it, so the negation is uint64 too.
    const TypedCase cases[] = {
        {"int a, int b", "a + b", "int"},
        {"int a, double b", "a * b", "double"},
        {"float a, int b", "a - b", "float"},
        {"int a, int64 b", "a + b", "int64"},
        {"int a, uint b", "a + b", "int"},
        {"uint a", "a + 1", "uint"},
        {"uint n", "-256 >>> n", "int"}, // a shift has the type of its left operand
        {"uint a, int n", "a << n", "uint"},
        {"uint8 a, int n", "a >> n", "uint"},
        {"int a, uint8 n", "a << n", "int"},
        {"int8 a, int8 b", "a + b", "int"},
        {"int a, int b", "a < b", "bool"},
        {"bool a, bool b", "a && b", "bool"},
        {"string s, int n", "s + n", "string"},
        {"int n, string s", "n + s", "string"},
        {"int a", "-a", "int"},
        {"", "-9223372036854775808", "uint64"}, // a negation keeps the literal's type
        {"int a", "a++", "int"},
        {"int a", "a = 3", "int"},
        {"array<int> a", "a[0]", "int"},
        {"string s", "s[0]", "uint8"},
        {"dictionary d", "d[\"k\"]", "var"},
        {"grid<float> g", "g[0, 1]", "float"},
        {"grid<float> g", "g[0]", "float"}, // reported, typed as an element
        {"grid<dictionary@>@ g", "g[1, 1]", "dictionary@"},
        {"int a", "!a", "bool"},
        {"int a", "~a", "uint"},
        {"int8 a", "~a", "uint8"},
        {"int64 a", "~a", "uint64"},
        {"uint16 a", "~a", "uint16"},
    };
    for (const TypedCase& c : cases) {
        // The parameters belong in the trace because the same expression occurs in several rows
        // with different operand types, "a + b" for instance.
        SCOPED_TRACE(std::string(c.parameters) + ": " + c.expression);
        EXPECT_EQ(result_of("", c).first, c.type);
    }
}

// The type in which an operation between integers of different signedness runs: signed when an
// operand is a signed variable; a shift has none, it keeps its left operand's type.
TEST(OperatorResults, MixedSignOperationTypes) {
    // The expected text is empty for += and for shifts, where no separate operation type is
    // recorded. For / and % the signedness changes the result: with 32 bits, -6 / 3 is -2 when
    // computed as signed, but 4294967290 / 3 is 1431655763 when the same bits are read as
    // unsigned. In "u /= -3" the signed operand is a constant and not a variable, so the operation
    // stays uint.
    const TypedCase cases[] = {
        {"int n, uint u", "n / u", "int"},        {"int n, uint u", "n /= u", "int"},
        {"uint u, int n", "u %= n", "int"},       {"uint u", "u /= -3", "uint"},
        {"int64 l, uint64 w", "w /= l", "int64"}, {"int n, uint u", "n += u", ""},
        {"uint u, int n", "u << n", ""},          {"uint u", "-256 >>> u", ""},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(std::string(c.parameters) + ": " + c.expression);
        AnalysedScript script = analysed_initializer("", c);
        // The type is read from the tree node and not from the expression results, which hold the
        // type of the value. Compound assignments such as "n /= u" must be BinaryExpr nodes as
        // well, or the assertion below stops the test before the pointer is used.
        const auto* binary = dynamic_cast<const BinaryExpr*>(last_initializer(script));
        ASSERT_NE(binary, nullptr);
        EXPECT_EQ(binary->type_text, c.type);
    }
}

// A negated integer keeps its type; a narrow or signed one is negated in the signed type C++ promotes
// it to (the back end narrows the result back), uint and uint64 wrap in their own type.
TEST(OperatorResults, NegationKeepsTheOperandType) {
    // Each row has two expected types: the one the value has in the script and the one the
    // negation is computed in. For uint8 a with the value 1 the negation gives -1 in int, and
    // narrowing it back to uint8 gives 255. The second is empty for uint and uint64, where no
    // other type is involved.
    const struct {
        const char* parameter;
        const char* type;
        const char* negated_in;
    } cases[] = {
        {"int8 a", "int8", "int"},     {"uint8 a", "uint8", "int"}, {"uint16 a", "uint16", "int"},
        {"int64 a", "int64", "int64"}, {"uint a", "uint", ""},      {"uint64 a", "uint64", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        AnalysedScript script = analysed_initializer("", {c.parameter, "-a", c.type});
        const auto* unary = dynamic_cast<const UnaryExpr*>(last_initializer(script));
        ASSERT_NE(unary, nullptr);
        // The two expectations read different places: the model's results hold the type of the
        // value, and the node's type_text holds the type the negation runs in. A change to one of
        // them does not show in the other.
        EXPECT_EQ(script_type_name(script.model.expression_results.find(unary)->type), c.type);
        EXPECT_EQ(unary->type_text, c.negated_in);
    }
}

// A real that an integer variable takes is marked with the integer type it converts to.
TEST(OperatorResults, RealsThatIntegerTargetsTake) {
    // Here the expression field holds a whole declaration, and the type field holds the expected
    // conversion mark. The last two rows are the counterexamples: double to double needs no
    // conversion, and int to uint does not start from a real, so both leave the mark empty.
    const TypedCase cases[] = {
        {"double d", "uint v = d", "uint"},
        {"float f", "int8 v = f", "int8"},
        {"double d", "double v = d", ""},
        {"int i", "uint v = i", ""},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(std::string(c.parameters) + ": " + c.expression);
        // The script is put together here because the variable needs a declared type, while
        // analysed_initializer always declares auto. The declaration is still the last statement
        // of the last function, as last_initializer requires.
        AnalysedScript script = analyse_script("void f(" + std::string(c.parameters) + ") { " + c.expression + "; }");
        // The mark sits on the initializer, the expression being converted, and not on the
        // variable that receives the value.
        EXPECT_EQ(last_initializer(script)->annotations().number_conversion, c.type);
    }
}

// The first part covers the types of enum expressions, the second the wording of messages for
// statements that are refused.
TEST(OperatorResults, EnumsAndMessages) {
    const std::string enums = "enum E { a, b } ";
    // An enum value computes like an int: ~e gives uint, just as ~a does for an int, and e + 1
    // gives int. The enumerator E::b on its own keeps the enum type.
    EXPECT_EQ(result_of(enums, {"E e", "~e", "uint"}).first, "uint");
    EXPECT_EQ(result_of(enums, {"E e", "e + 1", "int"}).first, "int");
    EXPECT_EQ(result_of(enums, {"", "E::b", "E"}).first, "E");

    // Unlike in TypedCase, the text is a complete statement with its own semicolon or block, so
    // that conditions and loops can be tested too.
    struct MessageCase {
        const char* parameters;
        const char* statement;
        const char* message;
    };
    // The wording depends on the operand. A string as a condition fails on its conversion to bool,
    // while an int is told that a boolean is needed. "!a" on an int is reported here although
    // ResultTypes expects it to have the type bool: an error does not always take the type away.
    // The element s[0] reads as uint8, yet it accepts neither a compound assignment nor a postfix
    // step.
    const MessageCase cases[] = {
        {"int a", "a = a / 0;", "Divide by zero"},
        {"const int a", "a = 1;", "Expression is not an l-value"},
        {"string s", "if (s) {}", "Can't implicitly convert from 'string' to 'bool'."},
        {"int a", "if (a) {}", "Expression must be of boolean type, instead found 'int'"},
        {"int a", "while (!a) {}", "Illegal operation on this datatype"},
        {"", "missing = 1;", "No matching symbol 'missing'"},
        {"", "E x = E::c;", "No matching symbol 'E::c'"},
        {"string s", "s[0] += 1;", "Compound assignments with indexed property accessors are not supported"},
        {"string s", "s[1]++;", "Function 'opPostInc() const' not found"},
        {"string s", "s[1]--;", "Function 'opPostDec() const' not found"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.statement);
        AnalysedScript script = analyse_script(enums + "void f(" + c.parameters + ") { " + c.statement + " }");
        const std::vector<std::string> lines = diagnostic_lines(script.model);
        // The assertion ends the test when nothing was reported, because the next line reads the
        // first element.
        ASSERT_FALSE(lines.empty());
        // Only the first line is checked, and only for containing the message, since each line
        // also carries a position and the function being compiled.
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    }
}

// Covers reading members through an object and through a handle, inherited fields, and properties
// that are made of accessor methods.
TEST(OperatorResults, MemberAccess) {
    // The property power has both accessors and locked has only the getter. The field hp is
    // declared in Base, so reading it through a C has to search the base class.
    const std::string classes = "class Base { int hp = 1; private int secret = 2; }\n"
                                "class C : Base { int level; int get_power() const property { return 1; }"
                                " void set_power(int v) property {} int get_locked() const property { return 0; } }\n";
    // c.power has no field behind it: its type is the return type of get_power. A name that is not
    // found gives no type at all.
    const TypedCase cases[] = {
        {"C c", "c.level", "int"},
        {"C c", "c.hp", "int"},
        {"C@ c", "c.power", "int"},
        {"C c", "c.missing", ""},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(result_of(classes, c).first, c.type);
    }
    // Both assignments stand in one script, so the exact count of one line checks two things:
    // writing to locked is refused, and writing to power through set_power is accepted.
    AnalysedScript script = analyse_script(classes + "void f(C c) { c.locked = 1; c.power = 2; }");
    const std::vector<std::string> lines = diagnostic_lines(script.model);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("The property has no set accessor"), std::string::npos);
}

// The type of an operator on an object is the return type of the method that carries it out, or
// follows from the object's implicit conversion when there is no such method.
TEST(OperatorResults, ClassOperatorsGiveTheirMethodsType) {
    // V covers an operator called on the left operand, one called on the right operand (opMul_r),
    // a comparison and a conversion to string. Bare has none of these, so operations on it are
    // refused. One and Two differ in the number of conversions on offer: Two can become an int or
    // a double.
    const std::string classes =
        "class V { V opAdd(const V&in o) const { return o; } V opMul_r(int k) const { return this; }"
        " bool opEquals(const V&in o) const { return true; } string opImplConv() const { return \"v\"; } }\n"
        "class W { W@ opAdd(const W@ o) const { return o; } }\n"
        "class Bare { int x; }\n"
        "class N { int opNeg() const { return 1; } }\n"
        "class One { int opImplConv() const { return 3; } }\n"
        "class Two { int opImplConv() const { return 3; } double opImplConv() const { return 3.5; } }\n";
    // Chains show that each result serves as the operand of the next step. In "2 * a + b" the
    // number has no operator for V, so opMul_r of a gives a V, and opAdd of that V gives a V
    // again. In "o * 1.5" the object first becomes an int, and int with double gives double. A var
    // operand makes arithmetic with numbers var, but adding a string gives string and a comparison
    // gives bool.
    const TypedCase cases[] = {
        {"V a, V b, V c", "a + b + c", "V"},
        {"V a, V b", "2 * a + b", "V"},
        {"V a, V b, V c", "a + b == c", "bool"},
        {"V a", "\"s\" + a", "string"},
        {"W@ a, W@ b", "a + b + b", "W@"},
        {"Bare a, Bare b", "a - b", ""}, // refused: no value
        {"vector a, vector b", "a + b * 2.0f", "vector"},
        {"timestamp t", "t + 5", "timestamp"},
        {"timestamp t, timestamp u", "t - u", "int64"},
        {"timestamp t, timespan s", "t - s - s", "timestamp"},
        {"N@ n", "-n", "int"},
        {"One o", "o + 1", "int"}, // an object without operator methods computes as its conversion
        {"One o", "o * 1.5", "double"},
        {"Two t", "t + 1", "double"}, // the widest of several
        {"Two@ t", "2 - t", "double"},
        {"var v", "v + 2 * v", "var"},
        {"var v", "2 - v", "var"},
        {"var v, string s", "v + s", "string"},
        {"var v", "v >= 1.5", "bool"},
        {"var v", "-v", "var"},
        {"datetime@ d, datetime e", "d - e", "timespan"},
        {"datetime@ d, timespan s", "d + s", "datetime@"},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(std::string(c.parameters) + ": " + c.expression);
        EXPECT_EQ(result_of(classes, c).first, c.type);
    }
}

// Checks that the option turns a division of two integers into a double and leaves other
// operations alone.
TEST(OperatorResults, IntegerDivisionCanBeSwitchedOff) {
    // The options are shared by the whole process, so the value found here is put back at the end;
    // otherwise the tests that run later would see the changed one.
    const bool saved = compiler_options().disable_integer_division;
    // Only a division between integers is affected. With a float operand the result is float, as
    // the operand types already demand, and the remainder stays int.
    const TypedCase cases[] = {{"", "7 / 2", "double"},
                               {"int a, int8 b", "a / b", "double"},
                               {"int a", "a / 2.0f", "float"},
                               {"int a", "a % 2", "int"}};
    compiler_options().disable_integer_division = true;
    // A failed EXPECT lets the test go on, so the option is restored even then. An ASSERT would
    // return from the test and leave the option switched.
    for (const TypedCase& c : cases) EXPECT_EQ(result_of("", c).first, c.type) << c.expression;
    compiler_options().disable_integer_division = false;
    // The same expression, 7 / 2, is an int again, so the double above comes from the option and
    // not from the literals.
    EXPECT_EQ(result_of("", cases[0]).first, "int");
    compiler_options().disable_integer_division = saved;
}

// Runs every comparison with warnings off and on, and compares the complete list of warnings with
// their positions.
TEST(OperatorResults, SignedUnsignedComparisons) {
    const struct {
        const char* comparison;
        // The warnings expected at level 1. Column 46 is the operator: in the script built below
        // the left operand begins at column 44, and the warned rows have a one-letter name there.
        // Renaming a parameter or changing the text before the comparison moves the column. A
        // negative constant draws two warnings at the same position, the mismatch first. A
        // constant that is not negative draws none, and neither do operands of equal signedness,
        // even when their widths differ.
        std::vector<std::string> warnings;
    } cases[] = {
        {"i < u", {"1:46: Signed/Unsigned mismatch"}},
        {"u == i", {"1:46: Signed/Unsigned mismatch"}},
        {"u > 0", {}},
        {"5 <= u", {}},
        {"u != -1", {"1:46: Signed/Unsigned mismatch", "1:46: Implicit conversion changed sign of value"}},
        {"i < 2", {}},
        {"u8 < u", {}},
    };
    const int32_t saved = compiler_options().compiler_warnings;
    // Level 0 must give no warnings for the same scripts, which ties the messages to the option.
    for (const int32_t level : {0, 1}) {
        compiler_options().compiler_warnings = level;
        for (const auto& c : cases) {
            const std::string script =
                std::string("void f(int i, uint u, uint8 u8) { bool b ") + "= " + c.comparison + "; }";
            const std::vector<std::string> expected = level ? c.warnings : std::vector<std::string>{};
            EXPECT_EQ(messages(analyse_script(script).model), expected) << c.comparison << " " << level;
        }
    }
    // Puts the shared option back for the tests that follow.
    compiler_options().compiler_warnings = saved;
}

// Every row compares the complete list of messages, so it checks both what is refused and that
// nothing else is reported. An empty list means that the statement is accepted.
TEST(OperatorResults, MeaninglessOperationsAreRefused) {
    // The classes differ in what they offer. Foo has no operators at all. Op, Eq and Cmp take
    // handles of their own class, and Sub and EqSub inherit that. EqInt, Mix and AddInt only take
    // an int, so two objects of them do not match. Conv, Real, Small and Text have nothing but an
    // implicit conversion. The second Foo, in a namespace, makes the messages show the qualified
    // name.
    const char* prelude =
        "class Foo {} class Op { Op@ opAdd(Op@ o) { return this; } } class Sub : Op {}\n"
        "class Eq { bool opEquals(const Eq@ o) const { return true; } } class EqSub : Eq {}\n"
        "class Cmp { int opCmp(const Cmp@ o) const { return 0; } } interface I {}\n"
        "class EqInt { bool opEquals(int v) const { return true; } }\n"
        "mixin class M { bool opEquals(int v) const { return true; } Mix@ opAdd(int v) { return null; } }\n"
        "class Mix : M {} class AddInt { int opAdd(int v) { return 1; } }\n"
        "class Conv { int opImplConv() const { return 1; } }\n"
        "class Real { double opImplConv() const { return 1; } } class Small { uint8 opImplConv() const { return 1; } "
        "}\n"
        "class Text { string opImplConv() const { return \"t\"; } }\n"
        "namespace n { class Foo {} } funcdef int G();\n";
    const struct {
        // The declared form shows up in the message: a variable Foo a is spelled 'Foo&' and Foo@ a
        // is 'Foo@&', while the temporary Foo() also appears as 'Foo@&'. Strings carry no
        // reference sign: a variable is 'string' and a literal is 'const string'.
        const char* parameters;
        // May hold several statements. A refused one does not stop the analysis, so the ones after
        // it are still checked and add their own messages.
        const char* statement;
        // In the order of the report. The named target type depends on the operation: arithmetic
        // asks for a math type, & | ^ for an integer type chosen from the other operand (int gives
        // 'int', uint8 gives 'uint', int64 gives 'int64'), and a shift wants its count as 'uint'.
        // For constant powers, 2 ** 30 passes and 2 ** 31 overflows int. The operator groups from
        // the right, so 2 ** 2 ** 5 is 2 ** 32 and is refused, while n ** 40 passes because n is
        // not a constant.
        std::vector<std::string> messages;
    } cases[] = {
        {"", "int x = true + 1;", {"No conversion from 'bool' to math type available."}},
        {"bool c, string s", "string t = s + c;", {}},
        {"Foo a, Foo b", "a + b;", {"No matching operator that takes the types 'Foo&' and 'Foo&' found"}},
        {"Foo@ a, const Foo@ b, Foo c",
         "a + c; b < a; a * Foo();",
         {"No matching operator that takes the types 'Foo@&' and 'Foo&' found",
          "No matching operator that takes the types 'const Foo@&' and 'Foo@&' found",
          "No matching operator that takes the types 'Foo@&' and 'Foo@&' found"}},
        // A refused operation gives no value: the enclosing one reports nothing more.
        {"Foo a, Foo b", "a + Foo() + b;", {"No matching operator that takes the types 'Foo&' and 'Foo@&' found"}},
        {"Sub a, Sub b", "a + b;", {}},
        {"",
         "string t = \"a\" - \"b\";",
         {"No matching operator that takes the types 'const string' and 'const string' found"}},
        {"", "string t = \"a\" + \"b\";", {}},
        {"string s",
         "string t = s * 3; t *= 2; t = 3 * \"ab\"; t = s - 1; t = 2.5 / s; t = s ** 2; t = s * s;",
         {"No conversion from 'const string' to math type available.",
          "No conversion from 'string' to math type available.", "No conversion from 'string' to math type available.",
          "No conversion from 'string' to math type available.",
          "No matching operator that takes the types 'string' and 'string' found"}},
        {"int x, string s", "x *= s; x += s; x **= s; double d = 1; d -= s; s *= 2; s += x;",
         std::vector<std::string>(4, "No conversion from 'string' to math type available.")},
        {"int x, uint8 b, int64 l, string s",
         "x = 2 & s; x = s | x; b &= s; l ^= s; x = x << s; x >>>= s;",
         {"No conversion from 'string' to 'int' available.", "No conversion from 'string' to 'int' available.",
          "No conversion from 'string' to 'uint' available.", "No conversion from 'string' to 'int64' available.",
          "No conversion from 'string' to 'uint' available.", "No conversion from 'string' to 'uint' available."}},
        {"int v, bool b, uint8 u8, int64 i64, uint64 u64",
         "v += true; b -= 1; b **= 2; b = b & true; v = u8 & b; i64 = b ^ u64; b |= i64; v <<= b; b >>= 1; v = b << v;",
         {"No conversion from 'bool' to math type available.", "No conversion from 'bool' to math type available.",
          "No conversion from 'bool' to math type available.", "No conversion from 'bool' to 'int' available.",
          "No conversion from 'bool' to 'uint' available.", "No conversion from 'bool' to 'int64' available.",
          "No conversion from 'bool' to 'int64' available.", "No conversion from 'const bool' to 'uint' available.",
          "No conversion from 'bool' to 'int' available.", "No conversion from 'bool' to 'int' available."}},
        {"bool b, Foo a, int[] x, Conv c",
         "b += a; b ^= x; b |= c; b = b == true && !b; string s = \"\" + b; s += b;",
         {"No conversion from 'bool' to math type available.", "No conversion from 'bool' to 'int' available.",
          "No conversion from 'bool' to 'int' available."}},
        {"int v, double d, string s, int[] x, int[]@ h, dictionary e",
         "v &= e; v %= x; d *= x; v <<= h; s += x;",
         {"No conversion from 'dictionary&' to 'int' available.", "No conversion from 'int[]&' to math type available.",
          "No conversion from 'int[]&' to math type available.", "No conversion from 'int[]@&' to 'uint' available.",
          "Illegal operation on 'string'"}},
        {"grid<int> g, grid<int> h, any a",
         "bool r = g < 3; r = a == 1; r = g == h; int x = g << 1;",
         {"No conversion from 'grid<int>&' to 'int' available.", "No conversion from 'any&' to 'int' available.",
          "No matching operator that takes the types 'grid<int>&' and 'grid<int>&' found",
          "Illegal operation on 'grid<int>&'"}},
        {"dictionary d, int[] x, var v",
         "bool r = d == v; r = x < v; r = v == d;",
         {"No matching operator that takes the types 'dictionary&' and 'var&' found",
          "No matching operator that takes the types 'int[]&' and 'var&' found",
          "No matching operator that takes the types 'var&' and 'dictionary&' found"}},
        {"Eq e, Eq[] x, Foo f, dictionary d, Op o",
         "bool r = e == x; r = x != e; r = f == x; o + x; r = e == d; r = x == x;",
         {"No matching operator that takes the types 'Eq&' and 'Eq[]&' found",
          "No matching operator that takes the types 'Eq[]&' and 'Eq&' found",
          "No matching operator that takes the types 'Foo&' and 'Eq[]&' found",
          "No matching operator that takes the types 'Op&' and 'Eq[]&' found",
          "No matching operator that takes the types 'Eq&' and 'dictionary&' found"}},
        {"Foo@ a, Foo@ b", "bool e = a == b;", {"No matching operator that takes the types 'Foo@&' and 'Foo@&' found"}},
        {"Foo a, const Foo@ b",
         "bool e = a != b;",
         {"No matching operator that takes the types 'Foo&' and 'const Foo@&' found"}},
        {"n::Foo@ a, n::Foo@ b",
         "bool e = a == b;",
         {"No matching operator that takes the types 'n::Foo@&' and 'n::Foo@&' found"}},
        {"I@ a, Foo@ b", "bool e = a == b;", {"No matching operator that takes the types 'I@&' and 'Foo@&' found"}},
        {"Sub a, Sub b", "bool e = a == b;", {"No matching operator that takes the types 'Sub&' and 'Sub&' found"}},
        {"Foo@ a, Foo@ b", "bool e = @a == @b || a is b || a !is null || a == null || @a != b;", {}},
        {"EqSub@ a, EqSub@ b", "bool e = a == b;", {}},
        {"Foo@ a", "bool e = a == 1;", {"No conversion from 'Foo@&' to 'int' available."}},
        {"Foo a", "bool e = 1 != a;", {"No conversion from 'Foo&' to 'int' available."}},
        {"const Foo@ a, I@ i",
         "bool e = a != 2.5 || i == true;",
         {"No conversion from 'const Foo@&' to 'double' available.", "No conversion from 'I@&' to 'bool' available."}},
        {"EqInt@ a", "bool e = a == 1;", {}},
        {"Foo@ a", "bool e = @a == 1;", {"Both operands must be handles when comparing identity"}},
        {"EqInt@ a", "bool e = @a != true;", {"Both operands must be handles when comparing identity"}},
        {"Foo@ a", "bool e = \"s\" == @a;", {"Both operands must be handles when comparing identity"}},
        {"Foo a",
         "bool e = a == \"s\";",
         {"No matching operator that takes the types 'Foo&' and 'const string' found"}},
        {"Foo@ a, string s",
         "bool e = s != a;",
         {"No matching operator that takes the types 'string' and 'Foo@&' found"}},
        {"EqInt a",
         "bool e = a == \"s\";",
         {"No matching operator that takes the types 'EqInt&' and 'const string' found"}},
        {"Eq a", "bool e = a == 1;", {"No conversion from 'Eq&' to 'int' available."}},
        {"Mix a, Mix b", "bool e = a == b;", {"No matching operator that takes the types 'Mix&' and 'Mix&' found"}},
        {"Mix a, Mix b", "Mix@ c = a + b;", {"No matching operator that takes the types 'Mix&' and 'Mix&' found"}},
        {"Mix a", "bool e = a == 1; Mix@ c = a + 2;", {}},
        {"Conv a, Conv@ h", "bool e = a == 1 || 2.5 != a || h == 0 || 1 != h;", {}},
        {"Conv a",
         "bool e = a == \"s\";",
         {"No matching operator that takes the types 'Conv&' and 'const string' found"}},
        {"Conv a, Conv b", "bool e = a == b;", {"No matching operator that takes the types 'Conv&' and 'Conv&' found"}},
        {"Foo a, Conv c, Foo@ h, string s",
         "bool e = a < \"x\" || \"x\" >= c || h > s;",
         {"No matching operator that takes the types 'Foo&' and 'const string' found",
          "No matching operator that takes the types 'const string' and 'Conv&' found",
          "No matching operator that takes the types 'Foo@&' and 'string' found"}},
        {"Text a, Text@ h", "bool e = a == \"t\" || a < \"u\" || \"s\" != h || h >= \"t\";", {}},
        {"Conv a, Conv@ h, Real r, Small s",
         "bool e = a == true || false != h || r != false || s == true;",
         {"No conversion from 'bool' to 'int' available.", "No conversion from 'bool' to 'int' available.",
          "No conversion from 'bool' to 'double' available.", "No conversion from 'bool' to 'uint' available."}},
        {"Conv a, Foo f, Foo@ h, Foo g",
         "bool e = a < true || false >= a || f < 1 || f > true || h < 1 || a <= 2 || f < g;",
         {"No conversion from 'bool' to 'int' available.", "No conversion from 'bool' to 'int' available.",
          "No conversion from 'Foo&' to 'int' available.", "No conversion from 'Foo&' to 'bool' available.",
          "No conversion from 'Foo@&' to 'int' available.",
          "No matching operator that takes the types 'Foo&' and 'Foo&' found"}},
        {"AddInt a, AddInt b",
         "int c = a + b;",
         {"No matching operator that takes the types 'AddInt&' and 'AddInt&' found"}},
        {"AddInt a", "int c = a + 1;", {}},
        {"Cmp a, Cmp@ b", "bool e = a != b;", {}},
        {"datetime@ a, datetime b", "bool e = a == b;", {}},
        {"var v, var w", "var x = v + 1; bool e = v == w || v < 2; string t = \"\" + v;", {}},
        // A funcdef handle is no number, bool or string: only handles compare with it.
        {"G@ g, int x, string s",
         "int r = 1 + g; r = x << g; r = g & x; bool e = g < 1.5 || g == \"a\"; x += g; s += g; s = \"a\" + g; r = "
         "-g; r = ~g;",
         {"No conversion from 'G@&' to math type available.", "No conversion from 'G@&' to 'uint' available.",
          "No conversion from 'G@&' to 'int' available.", "No conversion from 'G@&' to 'double' available.",
          "No conversion from 'G@&' to 'int' available.", "No conversion from 'G@&' to math type available.",
          "Illegal operation on 'string'", "No conversion from 'const string' to math type available.",
          "Illegal operation on this datatype", "Illegal operation on this datatype"}},
        {"G@ g, G@ h", "bool e = g == null || g is h || @g == @h || g !is null || @g != @h;", {}},
        {"",
         "int a = 2 ** 31; int b = 0 ** 0 + 0 ** -1; int c = (-2) ** 31; int64 d = 4294967296 ** 2 + 2 ** 2 ** 5;"
         " double r = 2.0 ** 1024 + 0.0 ** -1; float f = 2.0f ** 128; const int k = 2; int g = k ** 31;"
         " int64 h = int64(-2) ** 63; double q = double(2) ** 1024; const int t = 2.5; int i = t ** 31;",
         std::vector<std::string>(13, "Overflow in exponent operation")},
        {"int n",
         "int a = 2 ** 30 + 2 ** -1 + (-1) ** 101 + (-2) ** 30 + 1 ** 100 + 2 ** 3 ** 2 + n ** 40;"
         " double r = (-2.0) ** 1025 + 0.5 ** -1 + 2.0 ** 1023; const int k = 2; int g = k ** 30;"
         " const double d = 2; double s = d ** 40 + float(2) ** 100;",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        AnalysedScript script =
            analyse_script(std::string(prelude) + "void f(" + c.parameters + ") { " + c.statement + " }");
        std::vector<std::string> found;
        // Takes the bare message text; the positions are left to the two tests that follow.
        for (const Diagnostic& diagnostic : script.model.diagnostics) found.push_back(diagnostic.message);
        // Compares whole lists, so a missing, additional or reordered message fails the row.
        EXPECT_EQ(found, c.messages);
    }
}

// Where the reference places the refusal of an object against a number: at the operator.
TEST(OperatorResults, ObjectAgainstNumberIsRefusedAtTheOperator) {
    AnalysedScript script = analyse_script("class Foo {}\nvoid f(Foo@ a) {\n    if (a == 1) {}\n}");
    EXPECT_EQ(
        diagnostic_lines(script.model),
        std::vector<std::string>{"3:11: No conversion from 'Foo@&' to 'int' available. [Compiling void f(Foo@ a)]"});
}

TEST(OperatorResults, ConstantPowerOverflowIsRefusedAtTheOperator) {
    // The sum has its operator at column 15 and the power at column 19. The position therefore
    // shows that the power itself is reported and not the expression around it.
    AnalysedScript script = analyse_script("void f() {\n    int a = 1 + 2 ** 31;\n}");
    EXPECT_EQ(diagnostic_lines(script.model),
              std::vector<std::string>{"2:19: Overflow in exponent operation [Compiling void f()]"});
}

// Covers when "=" between two objects of a class is accepted, for plain objects and for handles.
TEST(OperatorResults, ValueAssignmentsOfClasses) {
    // The classes differ in the parameter of opAssign: Plain has none, Guarded takes a handle,
    // Copy takes a reference to its own class, and Derived inherits one that takes an int. Of
    // these, only the handle version blocks the assignment of one plain object to another; the
    // inherited int version does not.
    const char* prelude = "class Plain {} class Guarded { Guarded& opAssign(const Guarded@ o) { return this; } }"
                          " class Copy { Copy& opAssign(const Copy&in o) { return this; } }"
                          " class Base { Base& opAssign(int v) { return this; } } class Derived : Base {}\n";
    const struct {
        const char* parameters;
        const char* statement;
        std::vector<std::string> messages;
    } cases[] = {
        {"Plain a, Plain b", "a = b;", {}},
        {"Guarded a, Guarded b", "a = b;", {"No appropriate opAssign method found in 'Guarded' for value assignment"}},
        {"Copy a, Copy b", "a = b;", {}},
        {"Derived a, Derived b", "a = b;", {}},
        // Through handles, "=" assigns the objects: the same copy assignment is needed, unless an opAssign
        // takes the handle; "@a =" rebinds.
        {"Guarded@ a, Guarded@ b", "a = b;", {}},
        {"Guarded@ a, Guarded@ b", "@a = b; a = null;", {}},
        {"Copy@ a, const Copy@ b", "a = b;", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        AnalysedScript script =
            analyse_script(std::string(prelude) + "void f(" + c.parameters + ") { " + c.statement + " }");
        std::vector<std::string> found;
        for (const Diagnostic& diagnostic : script.model.diagnostics) found.push_back(diagnostic.message);
        EXPECT_EQ(found, c.messages);
    }
}

// A string element can act as a number or as a string. The test counts the elements that the
// analysis marks for use as a byte, depending on what takes the value.
TEST(OperatorResults, StringElementsThatANumberTakesAreReadAsBytes) {
    struct ElementCase {
        const char* script;
        // Stays 0 where a string takes the element, as in "string t = s[0]".
        size_t bytes; // elements read as their byte value
        // Counted apart from the reads, because the element itself is changed. A postfix step is
        // counted in neither field.
        size_t slots; // elements written through an output parameter or a prefix step
    };
    // The target decides. In "int k = b ? s[0] : s[1]" both branches are marked, since an int
    // takes either one. In a println call only the branch whose other side is a number is marked,
    // so the two calls give 1 together. A uint8 output parameter makes a slot, but an int one does
    // not. In the last row the three unary operators read bytes, the two prefix steps make slots,
    // and s[0]++ adds nothing.
    const ElementCase cases[] = {
        {"void g(int x) {} void f(string s) { g(s[0]); }", 1, 0},
        {"void g(double a = 1, int b = 2) {} void f(string s) { g(b: s[0]); }", 1, 0},
        {"class C { void m(const uint8 &in v) {} } void f(string s, C c) { c.m(s[0]); }", 1, 0},
        {"uint8 f(string s) { return s[1]; }", 1, 0},
        {"void f(string s) { array<int> a = {s[0], s[1]}; array<array<uint8>> n = {{s[2]}}; }", 3, 0},
        {"void f(string s, bool b) { int k = b ? s[0] : s[1]; k = s[2]; }", 3, 0},
        {"void f(string s, bool b) { println(b ? s[0] : 1); println(b ? s[1] : s[2]); }", 1, 0},
        {"void f(string s, int[] a) { switch (s[0]) { case 97: break; } a.insert_last(s[1]); }", 2, 0},
        {"void g(string x) {} void f(string s) { g(s[0]); println(s[1]); }", 0, 0},
        {"void f(string s) { string t = s[0]; t = s[1]; s[2] = s[0]; array<string> a = {s[1]}; }", 0, 0},
        {"void g(uint8 &out v) {} void h(uint8 &inout v) {} void f(string s) { g(s[0]); h(s[1]); }", 0, 2},
        {"void g(int &out v) {} void f(string s) { g(s[0]); }", 0, 0},
        {"void f(string s) { int a = +s[0]; a = -s[1]; a = ~s[2]; s[0]++; ++s[1]; --s[2]; }", 3, 2},
    };
    for (const ElementCase& c : cases) {
        SCOPED_TRACE(c.script);
        AnalysedScript script = analyse_script(c.script);
        size_t bytes = 0, slots = 0;
        // Adds up the marks over all expressions that have a recorded result, so the order of the
        // table does not matter. The row tells how many elements are marked, not which ones.
        for (const auto& [expression, result] : script.model.expression_results) {
            bytes += expression->annotations().string_byte;
            slots += expression->annotations().string_byte_slot;
        }
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(slots, c.slots);
    }
}

} // namespace
} // namespace ZOQ::Compiler
