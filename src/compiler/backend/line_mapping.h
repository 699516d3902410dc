#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ZOQ::Compiler {

struct GenerationContext;
struct NativeStatementCues;

enum class TickForm { statement, expression };

// "\n#line <line> \"<file>\"\n"; the file name is escaped like a C++ string
// literal's bytes, so no byte of it can end the directive.
std::string line_directive(int32_t line, const std::string& file);

// The statement ticks of one cue slot ("ZOQ_NATIVE_STATEMENT_TICK(frame, line,
// column); " each, "), " in expression form); empty without cues.
std::string emit_statement_ticks(const std::shared_ptr<NativeStatementCues>& cues, uint32_t slot, TickForm form,
                                 const GenerationContext& context);

// What goes in front of a statement: with line mapping on and a line above 0,
// its "#line" directive and the frame's location call, then the slot-0 ticks.
std::string emit_line_mapping(const std::string& file, int32_t line, int32_t column,
                              const std::shared_ptr<NativeStatementCues>& cues, const GenerationContext& context);

// Ends a stretch of code mapped to the script: the native build turns it
// into a "#line" back to the generated file (resume_generated_lines).
inline constexpr const char* generated_code_resumes = "\n#line 1 \"zoq:generated\"\n";

// The text followed by generated_code_resumes when it holds a "#line".
std::string with_generated_resume(std::string text);

// Replaces each generated_code_resumes by a "#line" that names `file` and
// the line that follows there, the text's first line being `first_line`.
void resume_generated_lines(std::string& text, const std::string& file, int32_t first_line);

// Drops the file operand of every "#line" directive whose file equals that of
// the directive before it.
void compact_line_directives(std::string& text);

} // namespace ZOQ::Compiler
