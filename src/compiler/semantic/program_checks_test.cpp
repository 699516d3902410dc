/*
 * Checks the whole-program passes through short scripts, comparing the diagnostics or the
 * collector flags they leave with the expected ones. The first tests run the full analysis. The
 * last two clear its diagnostics and call a single pass directly, with signatures and inputs set
 * up by hand. Expected diagnostics read "line:column: message", followed by the function in
 * brackets when the position lies inside a body.
 */
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/compilation_model.h"
#include "semantic/function_sections.h"
#include "semantic/program_checks.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

const std::string cyclic =
    "0:0: cyclic class value containment or inheritance is not allowed; recursive fields must use handles";

TEST(ProgramChecks, CyclicContainmentGivesOneError) {
    // A handle or an array between two classes breaks the containment. The fourth row holds two
    // separate cycles, A with B and C with itself, and still expects a single error.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"class A { A a; }", {cyclic}},
        {"class A { A@ a; }", {}},
        {"class A { A[] a; }", {}},
        {"class A { B b; } class B { A a; } class C { C c; }", {cyclic}},
        // A cycle of bases has the language's own message.
        {"class A : B {} class B : A {}", {}},
        {"class A { sound s; } class B { A a; }", {}},
        {"namespace n { class A { B b; } class B { A@ a; } }", {}},
    };
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script);
        std::vector<std::string> lines = diagnostic_lines(analyse_script(script).model);
        // Other messages are removed first, so an empty expectation means that there is no
        // containment error, not that the script has no errors.
        std::erase_if(lines, [](const std::string& line) { return line.find("cyclic") == std::string::npos; });
        EXPECT_EQ(lines, expected);
    }
}

// The collector flag of each named class after the analysis.
std::vector<std::pair<std::string, bool>> gc_flags(const std::string& script) {
    AnalysedScript analysed = analyse_script(script);
    std::vector<std::pair<std::string, bool>> flags;
    // Only top-level statements are visited, in source order, so a class inside a namespace would
    // not be listed. Interfaces are class declarations too and appear with their own flag.
    for (const auto& statement : analysed.program)
        if (const auto* declaration = dynamic_cast<const ClassDeclStmt*>(statement.get()))
            flags.emplace_back(declaration->name, declaration->needs_collection);
    return flags;
}

TEST(ProgramChecks, CollectorFlags) {
    using Flags = std::vector<std::pair<std::string, bool>>;
    // The rows with L show the effect of "final": a handle to a final class with plain fields
    // leaves A unflagged, while the same handle to an open class flags it, since a derived class
    // could hold a handle back to A. The flag also passes from a base to its derived class, as in
    // the row where B has a dictionary.
    const std::pair<const char*, Flags> cases[] = {
        {"class A { int x; string s; sound@ h; }", {{"A", false}}},
        {"class A { dictionary d; }", {{"A", true}}},
        {"class A { any a; }", {{"A", true}}},
        {"class A { grid<any> g; }", {{"A", true}}},
        {"class A { grid<int> g; }", {{"A", false}}},
        {"class A { ref@ r; }", {{"A", true}}},
        {"funcdef void F(); class A { F@ f; }", {{"A", true}}},
        {"class A { A@ self; }", {{"A", true}}},
        {"final class L { int x; } class A { L@ leaf; }", {{"L", false}, {"A", false}}},
        {"class L { int x; } class A { L@ leaf; }", {{"L", false}, {"A", true}}},
        {"class A { B[] b; } class B { A[] a; }", {{"A", true}, {"B", true}}},
        {"class B { dictionary d; } class A : B { int x; }", {{"B", true}, {"A", true}}},
        {"class A : B { int x; } class B { int y; }", {{"A", false}, {"B", false}}},
        {"class A { B b; } class B { int y; }", {{"A", false}, {"B", false}}},
        {"interface I { void f(); } class A { I@ i; }", {{"I", false}, {"A", true}}},
        {"class A { L@[] leaves; } final class L { int x; }", {{"A", false}, {"L", false}}},
        {"class A { L@[] leaves; } class L { int x; }", {{"A", true}, {"L", false}}},
    };
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(gc_flags(script), expected);
    }
}

TEST(ProgramChecks, CollectorCanBeSwitchedOff) {
    // The options are shared by the whole process. The old value is put back before the
    // comparison, so that a failure here cannot change the tests that follow.
    const bool saved = compiler_options().disable_script_class_gc;
    compiler_options().disable_script_class_gc = true;
    // Either field would set the flag on its own if the option were off.
    const auto flags = gc_flags("class A { A@ self; dictionary d; }");
    compiler_options().disable_script_class_gc = saved;
    EXPECT_EQ(flags, (std::vector<std::pair<std::string, bool>>{{"A", false}}));
}

TEST(ProgramChecks, ArraySubtypes) {
    const std::string needs_arg = "class P { P(int x) {} }\n";
    // The two spellings are reported differently: "P[]" gives three lines at 0:0, while "array<P>"
    // gives one at 2:7, the column of the subtype. A constructor whose parameters all have
    // defaults, as in D, does not count as one without parameters. The last row finds Inner
    // although its namespace is left out.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {needs_arg + "P[] list;",
         {"0:0: The subtype 'P' has no default factory", "0:0: Attempting to instantiate invalid template 'array<P>'",
          "0:0: Script failed to build"}},
        {needs_arg + "array<P> list;", {"2:7: Attempting to instantiate invalid template 'array<P>'"}},
        {"interface I {}\nI[] list;", {"2:2: Interface 'I' cannot be instantiated"}},
        {needs_arg + "P@[] a; P@[][] b; int[] c; sound[] d; array<P@> e;", {}},
        {"class Q { Q() {} }\nconst Q[] list;", {}},
        {"class D { D(int x = 1) {} }\nD[] list;",
         {"0:0: The subtype 'D' has no default factory", "0:0: Attempting to instantiate invalid template 'array<D>'",
          "0:0: Script failed to build"}},
        {"namespace N { class Inner { Inner(int x) {} } }\narray<Inner> list;",
         {"2:7: Attempting to instantiate invalid template 'array<Inner>'"}},
    };
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(diagnostic_lines(analyse_script(script).model), expected);
    }
}

TEST(ProgramChecks, ArraySubtypeMessagesNameTheirFile) {
    AnalysedScript analysed = analyse_script("class P { P(int x) {} }\nP[] list;");
    // The assertion stops the test on another count, because the lines below index up to the third
    // diagnostic.
    ASSERT_EQ(analysed.model.diagnostics.size(), 3u);
    EXPECT_EQ(analysed.model.diagnostics[0].file, "array");
    EXPECT_EQ(analysed.model.diagnostics[2].file, "test.zoq");
}

// A program with a function; its signature stands in for the body compiler's.
struct ProgramWithFunction {
    AnalysedScript analysed;
    CompilationModel& model() { return analysed.model; }
    // The analysis runs first, then each top-level function gets a signature, which the passes
    // print in their "[Compiling ...]" label. The diagnostics are cleared at the end so that a
    // test sees only those of the pass it calls.
    explicit ProgramWithFunction(const std::string& script) : analysed(analyse_script(script)) {
        for (auto& statement : analysed.program)
            if (auto* function = dynamic_cast<FuncDeclStmt*>(statement.get()))
                function->analysis.write().definition_signature = "void " + function->name + "()";
        analysed.model.diagnostics.clear();
    }
};

TEST(ProgramChecks, ArraySubtypesInBodiesAreLabelled) {
    const std::string script = "class P { P(int x) {} }\nvoid f() {\n  P[] list;\n}\nvoid g() {}";
    ProgramWithFunction program(script);
    AnalysisContext context("test.zoq");
    // The script is parsed a second time only to obtain the list of array uses with their
    // positions. The tree comes from the first analysis, and the two fit together because the text
    // is the same.
    Lexer lexer(script, "test.zoq");
    Parser parser(lexer.tokenize(), &script);
    parser.parse_program();
    context.array_type_uses = parser.array_type_uses();
    check_array_subtypes_in_functions(context, program.analysed.program, program.model());
    // The use at 3:4 is the "[" in the body of f, so the label names f and not g.
    EXPECT_EQ(diagnostic_lines(program.model()),
              (std::vector<std::string>{"3:4: Can't form arrays of subtype 'P' [Compiling void f()]"}));
}

TEST(ProgramChecks, AmbiguitiesInStableOrderWithSections) {
    ProgramWithFunction program("void f() {\n  int x = 1;\n}\nint y = 2;");
    // Expressions the body compiler would have recorded.
    VoidExpr nodes[5];
    CompilationModel& model = program.model();
    // The reports are entered out of order on purpose of the comparison below: b.zoq comes before
    // test.zoq although its line is the highest, and within a file line and column decide.
    model.ambiguity_reports[&nodes[0]] = {"test.zoq", 2, 9, "value"};
    model.ambiguity_reports[&nodes[1]] = {"test.zoq", 2, 3, "value"};
    model.ambiguity_reports[&nodes[2]] = {"b.zoq", 9, 1, "value"};
    model.ambiguity_reports[&nodes[3]] = {"test.zoq", 4, 9, "value"};
    model.ambiguity_reports[&nodes[4]] = {"test.zoq", 2, 20, "value"};
    // The last node lies in a conditional, so its report moves from 2:20 to 2:5 and gets the
    // message about the conditional. That also places it between 2:3 and 2:9.
    model.conditional_positions[&nodes[4]] = {2, 5};
    report_ambiguities(model, program.analysed.program);
    const std::string multiple = "Found multiple matching enum values";
    EXPECT_EQ(diagnostic_lines(model),
              (std::vector<std::string>{
                  "9:1: " + multiple, "2:3: " + multiple + " [Compiling void f()]",
                  "2:5: Can't find unambiguous implicit conversion to make both expressions have the same type "
                  "[Compiling void f()]",
                  "2:9: " + multiple + " [Compiling void f()]", "4:9: " + multiple}));
    // The pass uses up the reports but leaves the conditional positions in the model.
    EXPECT_TRUE(model.ambiguity_reports.empty());
    EXPECT_EQ(model.conditional_positions.size(), 1u);
}

} // namespace
} // namespace ZOQ::Compiler
