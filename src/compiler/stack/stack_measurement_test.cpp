/*
 * Follows the measurement from its small inputs to a whole program: the plugin list and option
 * lines, the sections rebuilt from line origins, the report parser on handwritten rows, then a
 * complete run through a loaded library. That last test needs a built library under
 * ZOQ_BINARY_DIR, where it also makes and removes a folder. It runs three measurements over one
 * text, output and diagnostics vector, clearing the diagnostics between them so that each count
 * belongs to one run.
 */
#include "stack/stack_measurement.h"

#include <gtest/gtest.h>

#include <fstream>

#include "stack/stack_profile_tables.h"

namespace ZOQ::Compiler {
namespace {

TEST(StackMeasurement, PluginListAlwaysHoldsTheDefaults) {
    EXPECT_EQ(stack_plugin_list({}), "vusk_curl,vusk_sqlite,unicode");
    // A requested plugin that is already a default adds no second entry.
    EXPECT_EQ(stack_plugin_list({"vusk_sqlite"}), "vusk_curl,vusk_sqlite,unicode");
    // The requested name is matched without regard to case here and comes out as its library name,
    // after the defaults.
    EXPECT_EQ(stack_plugin_list({"GIT2"}), "vusk_curl,vusk_sqlite,unicode,git2vusk");
}

TEST(StackMeasurement, OptionLinesFollowTheEngineProperties) {
    CompilerOptions options;
    EXPECT_EQ(stack_option_lines(options), "");
    options.engine_properties = {{"FOREACH_SUPPORT", 0}, {"COMPILER_WARNINGS", -1}};
    // The lines keep the order in which the properties were listed, which is not alphabetical, and
    // a negative value is written with its sign.
    EXPECT_EQ(stack_option_lines(options), "//@zoq-option FOREACH_SUPPORT 0\n//@zoq-option COMPILER_WARNINGS -1\n");
}

TEST(StackMeasurement, SectionsKeepTheSourceLinePositions) {
    SharedName a("a.zoq"), b("b.zoq");
    std::vector<LineOrigin> origins = {{a, 5}, {b, 1}, {a, 6}, {b, 0}, {b, 2}};
    std::vector<ScriptSection> sections = rebuild_script_sections("a5\nb1\r\na6\ngone\nb2\n", origins);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, "a.zoq");
    EXPECT_EQ(sections[0].text, "\n\n\n\na5\na6\n");
    EXPECT_EQ(sections[1].name, "b.zoq");
    EXPECT_EQ(sections[1].text, "b1\nb2\n");
}

TEST(StackMeasurement, ParsesTheReport) {
    std::vector<Diagnostic> diagnostics;
    // The first C row comes before any F row and so has no function to join. The row of f ends
    // after two of its four numbers and is dropped, and g then gets id 1.
    StackReport report = parse_stack_report("P\tCALL_POSITIONS\t1\n"
                                            "C\t1\t1\t0\t0\t1\t1\tvoid g()\n"
                                            "F\tm\t1\t1\tglobal\t\tvoid f()\t2\t1\n"
                                            "F\tm\t2\t1\tglobal\t\tvoid g()\t2\t1\t0\t3\n"
                                            "C\t3\t3\t1\t1\t0\t4\tvoid beep(int)\n"
                                            "C\t4\t3\t0\t0\t1\t1\tvoid f()\t4\t9\n",
                                            diagnostics);
    EXPECT_TRUE(diagnostics.empty());
    EXPECT_FALSE(report.failed);
    ASSERT_EQ(report.functions.size(), 1u);
    const MeasuredFunction& g = report.functions[0];
    EXPECT_EQ(g.id, 1u);
    EXPECT_EQ(g.returned, 3);
    ASSERT_EQ(g.calls.size(), 2u);
    EXPECT_TRUE(g.calls[0].conditional);
    EXPECT_FALSE(g.calls[0].source_call);
    EXPECT_EQ(g.calls[0].offset, 4);
    // The two call position fields at the end of a C row are optional, and a row without them
    // leaves the position at 0.
    EXPECT_EQ(g.calls[0].call_line, 0);
    EXPECT_EQ(g.calls[1].call_line, 4);
    EXPECT_EQ(g.calls[1].call_column, 9);

    report =
        parse_stack_report("P\tCALL_POSITIONS\t1\nE\tthe program could not be measured by the reference "
                           "compiler\nM\tmain\t2\t11\tERROR\tExpected expression value\nM\tmain\t3\t1\tWARNING\tw\n",
                           diagnostics);
    EXPECT_TRUE(report.failed);
    // The E row and both M rows give one diagnostic each. The vector was still empty after the
    // first report, so 3 counts this report alone.
    ASSERT_EQ(diagnostics.size(), 3u);
    EXPECT_EQ(diagnostics[0].message,
              "scripting.max_stack_size: the program could not be measured by the reference compiler");
    EXPECT_EQ(diagnostics[1].file, "main");
    EXPECT_EQ(diagnostics[1].line, 2);
    EXPECT_EQ(diagnostics[1].column, 11);
    EXPECT_EQ(diagnostics[1].message, "scripting.max_stack_size: Expected expression value");
    // The row marked WARNING is reported as an error too.
    EXPECT_EQ(diagnostics[2].severity, Diagnostic::error);
}

// The empty body matters, because the mapping passes over declarations without one and would then
// look for no record.
std::unique_ptr<Stmt> function_declaration(const SharedName& file, const std::string& name, int32_t line) {
    auto function = std::make_unique<FuncDeclStmt>();
    function->file = file;
    function->name = name;
    function->line = line;
    function->column = 1;
    function->body = std::make_unique<BlockStmt>();
    return function;
}

// The real library measures a program from the second of its folders; the
// first holds a file that does not load.
TEST(StackMeasurement, MeasuresThroughTheLibrary) {
    std::filesystem::path broken = std::filesystem::path(ZOQ_BINARY_DIR) / "stack_measurement_test_folder";
    std::filesystem::create_directories(broken / "subscripts");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // measurement tries to load it.
    std::ofstream(broken / "subscripts" / "libsubscripts.so") << "not a library";
    SharedName file("game.zoq");
    std::string text = "int twice(int a) { return a * 2; }\nvoid main() {\n  twice(1);\n}\n";
    std::vector<LineOrigin> origins = {{file, 1}, {file, 2}, {file, 3}, {file, 4}};
    StackMeasurement out;
    std::vector<Diagnostic> diagnostics;
    StatementList program;
    program.push_back(function_declaration(file, "twice", 1));
    program.push_back(function_declaration(file, "main", 2));
    bool measured = measure_program_stack(
        text, origins, {}, program, {broken, std::filesystem::path(ZOQ_BINARY_DIR) / "lib_linux"}, out, diagnostics);
    // The folder goes before the assertion, since a failing ASSERT_TRUE leaves the test at once
    // and would leave the folder behind.
    std::filesystem::remove_all(broken);
    ASSERT_TRUE(measured) << (diagnostics.empty() ? "" : diagnostics[0].message);
    EXPECT_NE(out.tables.find("inline constexpr ::ZOQ_NativeExecution::stack_site zoq_stack_profile_2_calls[] = "
                              "{{3, 3, 0, 1, 1, 1, 3, 3},};\n"),
              std::string::npos)
        << out.tables;
    EXPECT_EQ(out.profiles.functions.at(static_cast<const FuncDeclStmt*>(program[1].get())).stack_profile,
              "zoq_stack_profile_2");

    // A declaration the report does not hold fails the build.
    program.push_back(function_declaration(file, "other", 3));
    diagnostics.clear();
    EXPECT_FALSE(measure_program_stack(text, origins, {}, program,
                                       {std::filesystem::path(ZOQ_BINARY_DIR) / "lib_linux"}, out, diagnostics));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, "scripting.max_stack_size: the reference compiler measured no single function "
                                      "'other' here (not measured) [game.zoq line 3]");
    // Without this the next run would still carry a declaration that fails on its own, and the
    // library error would not be tested alone.
    program.pop_back();

    diagnostics.clear();
    EXPECT_FALSE(measure_program_stack(text, origins, {}, program, {}, out, diagnostics));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, "scripting.max_stack_size needs subscripts/libsubscripts.so in the ZOQ "
                                      "lib_linux directory to measure the program");
}

} // namespace
} // namespace ZOQ::Compiler
