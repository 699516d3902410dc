/*
 * Checks the text that the line-mapping functions return or rewrite, largely as exact strings, so
 * that blanks, escapes and line feeds count. Contexts and cues are built by hand with one cue slot
 * filled. The last test goes through a declaration writer to see the resume marker arrive behind a
 * whole global definition.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "backend/declaration_writers.h"
#include "backend/generation_context.h"
#include "backend/ir_records.h"
#include "backend/line_mapping.h"
#include "semantic/native_statement_cues.h"

namespace ZOQ::Compiler {
namespace {

// Fills one slot and leaves the others as default construction made them, so a test can tell a
// slot with ticks from an empty one.
std::shared_ptr<NativeStatementCues> cues_with(uint32_t slot, std::vector<NativeStatementCues::Position> positions) {
    auto cues = std::make_shared<NativeStatementCues>();
    cues->slots[slot] = std::move(positions);
    return cues;
}

TEST(LineMapping, TicksInBothForms) {
    GenerationContext context;
    context.frame_variable = "zoq_function_scope_guard";
    const auto cues = cues_with(2, {{12, -1}, {13, 4}});
    EXPECT_EQ(emit_statement_ticks(cues, 2, TickForm::expression, context),
              "ZOQ_NATIVE_STATEMENT_TICK(zoq_function_scope_guard, 12, -1), "
              "ZOQ_NATIVE_STATEMENT_TICK(zoq_function_scope_guard, 13, 4), ");
    EXPECT_EQ(emit_statement_ticks(cues, 0, TickForm::statement, context), "");
    EXPECT_EQ(emit_statement_ticks(nullptr, 0, TickForm::statement, context), "");
    // A missing frame name is an error only once a tick has to be written, so this check needs
    // slot 2, which has positions.
    context.frame_variable.clear();
    EXPECT_THROW(emit_statement_ticks(cues, 2, TickForm::statement, context), std::logic_error);
}

TEST(LineMapping, PrefixNeedsALineAndTheSwitch) {
    GenerationContext context;
    context.frame_variable = "zoq_lambda_source_frame";
    const auto cues = cues_with(0, {{3, 1}});
    const std::string tick = "ZOQ_NATIVE_STATEMENT_TICK(zoq_lambda_source_frame, 3, 1); ";
    // The ticks depend on the cues alone and remain while line_mapping is off.
    EXPECT_EQ(emit_line_mapping("a.zoq", 3, 5, cues, context), tick);
    context.line_mapping = true;
    EXPECT_EQ(emit_line_mapping("C:\\game\\a\"b.zoq", 3, 5, cues, context),
              "\n#line 3 \"C:\\\\game\\\\a\\\"b.zoq\"\nzoq_lambda_source_frame.location(3, 5); " + tick);
    EXPECT_EQ(emit_line_mapping("a.zoq", 0, 5, cues, context), tick);
    EXPECT_EQ(emit_line_mapping("a.zoq", 7, 1, nullptr, context),
              "\n#line 7 \"a.zoq\"\nzoq_lambda_source_frame.location(7, 1); ");
}

// A line feed in a file name would end the directive and let the rest of the
// name stand as C++.
TEST(LineMapping, ControlBytesInFileNamesCannotEndTheDirective) {
    // The bytes 0x0A and 0x7F become the octal escapes \012 and \177. At three digits each they
    // are as long as C++ allows, so a digit that followed in the name could not join them.
    EXPECT_EQ(line_directive(-2, "a\nint x;\x7f"), "\n#line -2 \"a\\012int x;\\177\"\n");
}

TEST(LineMapping, CompactionDropsRepeatedFileNames) {
    // A name is compared with that of the directive just before it, not with all names seen, so
    // "a.zoq" is written out again after "b.zoq". The last directive has no name and stays as it
    // is.
    std::string text = "{\n#line 1 \"a.zoq\"\nx;\n#line 2 \"a.zoq\"\ny;\n#line 9 \"b.zoq\"\nz;\n#line 3 \"a.zoq\"\n"
                       "w;\n#line 4 \"a.zoq\"\nv;\n#line 5\n}";
    compact_line_directives(text);
    EXPECT_EQ(text, "{\n#line 1 \"a.zoq\"\nx;\n#line 2\ny;\n#line 9 \"b.zoq\"\nz;\n#line 3 \"a.zoq\"\nw;\n#line 4\nv;\n"
                    "#line 5\n}");
    std::string plain = "no directives";
    compact_line_directives(plain);
    EXPECT_EQ(plain, "no directives");
}

// Each resume names the generated file at the line after the directive,
// counted from the text's first line.
TEST(LineMapping, GeneratedCodeResumesAtItsOwnLines) {
    const std::string body = with_generated_resume("f() {\n#line 7 \"a.zoq\"\nx;\n}");
    EXPECT_EQ(with_generated_resume("g() {}"), "g() {}");
    std::string text = "int a;\n" + body + "\nint b;\n" + body + "\nint c;";
    resume_generated_lines(text, "game.cpp", 1);
    EXPECT_EQ(text, "int a;\nf() {\n#line 7 \"a.zoq\"\nx;\n}\n#line 7 \"game.cpp\"\n\nint b;\nf() {\n#line 7 "
                    "\"a.zoq\"\nx;\n}\n#line 14 \"game.cpp\"\n\nint c;");
    std::string kept = body;
    resume_generated_lines(kept, "k.cpp", 2);
    EXPECT_EQ(kept, "f() {\n#line 7 \"a.zoq\"\nx;\n}\n#line 7 \"k.cpp\"\n");
}

// A global whose initialiser maps lines to the script (a lambda under stack
// profiling) is followed by the resume; one that maps none is left alone.
TEST(LineMapping, GlobalDefinitionsResumeAfterMappedLines) {
    GenerationContext context;
    IrStatement global;
    global.is_global = true;
    global.type_text = "int";
    global.text = "g";
    global.folded_initializer = "[]() {\n#line 3 \"a.zoq\"\nreturn 1; }()";
    const DeclarationWriters writers = program_declaration_writers();
    EXPECT_TRUE(writers.global(global, context).ends_with(generated_code_resumes));
    // Only the initialiser differs between the two checks, so it alone decides whether a directive
    // appears.
    global.folded_initializer = "1";
    EXPECT_EQ(writers.global(global, context).find("#line"), std::string::npos);
}

} // namespace
} // namespace ZOQ::Compiler
