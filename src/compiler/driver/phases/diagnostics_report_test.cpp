/*
 * Checks the report text, the order of records and the annotation of native messages against exact
 * strings. Most of the records come from the record helper, and the three shared ones have their
 * printed form beside them, so a report case can be put together from those pieces. The expected
 * texts spell out each line break, so a change to the default template or to the header rules
 * shows up here.
 */
#include "driver/phases/diagnostics_report.h"

#include <gtest/gtest.h>

using namespace ZOQ::Compiler;

namespace {

// Severity is passed as a number: 0 information, 1 warning, 2 error. The section column is 1
// whenever a section line is given, which is why the section headers below read "(1)".
Diagnostic record(int32_t severity, std::string file, int32_t line, int32_t column, std::string message,
                  std::string section = "", std::string section_file = "", int32_t section_line = 0) {
    Diagnostic d;
    d.severity = Diagnostic::Severity(severity);
    d.file = std::move(file);
    d.line = line;
    d.column = column;
    d.message = std::move(message);
    d.section = std::move(section);
    d.section_file = std::move(section_file);
    d.section_line = section_line;
    d.section_column = section_line == 0 ? 0 : 1;
    return d;
}

// One row of the report table; the name is printed when the row fails.
struct ReportCase {
    const char* name;
    std::vector<Diagnostic> diagnostics;
    int32_t warning_level;
    std::string expected;
};

const Diagnostic warning = record(1, "a.vsk", 3, 7, "unused variable 'x'");
const Diagnostic error = record(2, "a.vsk", 12, 2, "Unexpected token");
const Diagnostic unlocated = record(2, "a.vsk", 0, 0, "no executable 'main' function was found");

// Each text ends in two line breaks, one from the template and one that the report adds to every
// piece.
const std::string warning_text = "file: a.vsk\r\nline: 3 (7)\r\nWARNING: unused variable 'x'\r\n\r\n";
const std::string error_text = "file: a.vsk\r\nline: 12 (2)\r\nERROR: Unexpected token\r\n\r\n";
const std::string unlocated_text =
    "file: a.vsk\r\nline: 0 (0)\r\nERROR: no executable 'main' function was found\r\n\r\n";

TEST(DiagnosticsReport, PrintsHeadingsTemplatesAndSections) {
    const std::string header = "file: lib.vsk\r\nline: 4 (1)\r\nINFO: Compiling void f()\r\n\r\n";
    const ReportCase cases[] = {
        {"empty list", {}, 0, "Compilation error: Compilation failed without detailed diagnostics.\n"},
        {"warnings alone print at any level",
         {warning, warning},
         0,
         "Compilation warnings: " + warning_text + warning_text + "\n"},
        {"errors hide warnings below level 2", {warning, error}, 1, "Compilation error: " + error_text + "\n"},
        {"level 2 puts warnings first", {error, warning}, 2, "Compilation error: " + warning_text + error_text + "\n"},
        {"errors without a line only when none has one",
         {unlocated, error},
         0,
         "Compilation error: " + error_text + "\n"},
        {"two errors without a line",
         {unlocated, unlocated},
         0,
         "Compilation error: " + unlocated_text + unlocated_text + "\n"},
        {"section header before every record of the section",
         {record(2, "lib.vsk", 5, 3, "first", "Compiling void f()", "lib.vsk", 4),
          record(2, "lib.vsk", 6, 3, "second", "Compiling void f()", "lib.vsk", 4)},
         0,
         "Compilation error: " + header + "file: lib.vsk\r\nline: 5 (3)\r\nERROR: first\r\n\r\n" + header +
             "file: lib.vsk\r\nline: 6 (3)\r\nERROR: second\r\n\r\n\n"},
        {"section file falls back to the record's file",
         {record(2, "lib.vsk", 5, 3, "first", "Compiling void f()", "", 4)},
         0,
         "Compilation error: " + header + "file: lib.vsk\r\nline: 5 (3)\r\nERROR: first\r\n\r\n\n"},
        {"information records become the header",
         {record(0, "b.vsk", 1, 1, "In included file"), error,
          record(2, "lib.vsk", 5, 3, "first", "Compiling void f()", "lib.vsk", 4)},
         0,
         "Compilation error: file: b.vsk\r\nline: 1 (1)\r\nINFO: In included file\r\n\r\n" + error_text + header +
             "file: lib.vsk\r\nline: 5 (3)\r\nERROR: first\r\n\r\n\n"},
        {"negative positions print as 0 and count as a line",
         {unlocated, record(2, "a.vsk", -4, -1, "odd")},
         0,
         "Compilation error: file: a.vsk\r\nline: 0 (0)\r\nERROR: odd\r\n\r\n\n"},
    };
    for (const ReportCase& c : cases)
        EXPECT_EQ(diagnostics_report(default_compilation_message_template, c.diagnostics, c.warning_level), c.expected)
            << c.name;
}

TEST(DiagnosticsReport, UsesTheGivenTemplate) {
    // This template has no line break of its own, so the record ends in the single "\r\n" of the
    // piece, followed by the line feed that closes the report.
    EXPECT_EQ(diagnostics_report("%s(%u,%u) %s %s", make_diagnostics({error}), 0),
              "Compilation error: a.vsk(12,2) ERROR Unexpected token\r\n\n");
}

// File a appears first among the sections, so both of its lines come before b although b1 has the
// lowest line. "a9" and "a9 again" share a key and keep their order, as do the two records without
// a section.
TEST(OrderDiagnostics, GroupsByFirstSectionFileThenSectionLine) {
    std::vector<Diagnostic> list{
        record(2, "x", 1, 1, "lexer"),
        record(2, "a", 9, 1, "a9", "Compiling a()", "a", 9),
        record(2, "b", 2, 1, "b2", "Compiling b()", "b", 2),
        record(2, "x", 1, 1, "preprocessor"),
        record(2, "a", 3, 1, "a3", "Compiling c()", "a", 3),
        record(2, "a", 9, 5, "a9 again", "Compiling a()", "a", 9),
        record(2, "b", 1, 1, "b1", "Compiling d()", "b", 1),
    };
    order_diagnostics(list);
    std::vector<std::string> order;
    for (const Diagnostic& d : list) order.push_back(d.message);
    EXPECT_EQ(order, (std::vector<std::string>{"a3", "a9", "a9 again", "b1", "b2", "lexer", "preprocessor"}));
}

TEST(AnnotateNativeDiagnostics, NamesTheInnermostFunctionOfEachBlock) {
    // The second span lies inside the first. The third covers the same line numbers in another
    // file, so it catches a lookup that ignores the file name.
    const std::vector<FunctionSpan> spans{
        {"game/main.vsk", 10, 5, 40, "void game::Player::update()"},
        {"game/main.vsk", 20, 9, 30, "void helper()"},
        {"game/other.vsk", 1, 1, 100, "void other()"},
    };
    const std::string inner = "file: game\\main.vsk\r\nline: 25 (3)\r\nERROR: no member named 'x'\r\n\r\n";
    const std::string outer = "file: game/main.vsk\r\nline: 12 (1)\r\nWARNING: unused\r\n\r\n";
    const std::string outside = "file: game/main.vsk\r\nline: 50 (1)\r\nERROR: outside\r\n\r\n";
    const std::string info = "file: game/main.vsk\r\nline: 12 (1)\r\nINFO: note\r\n\r\n";
    // Linker output has neither a file line nor a closing separator, and must come through
    // unchanged as the last piece.
    const std::string rest = "ld.lld: error: undefined symbol";

    EXPECT_EQ(annotate_native_diagnostics(inner + outer + outside + info + rest, spans),
              "file: game\\main.vsk\r\nline: 20 (9)\r\nINFO: Compiling void helper()\r\n\r\n" + inner +
                  "file: game/main.vsk\r\nline: 10 (5)\r\nINFO: Compiling void game::Player::update()\r\n\r\n" + outer +
                  outside + info + rest);
}

// Errors alone don't count as warnings, but a warning among errors does.
TEST(HasWarnings, LooksForSeverityOne) {
    EXPECT_FALSE(has_warnings(make_diagnostics({error, unlocated})));
    EXPECT_TRUE(has_warnings(make_diagnostics({error, warning})));
}

} // namespace
