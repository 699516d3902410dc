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

// Drops the file operand of every "#line" directive whose file equals that of
// the directive before it.
void compact_line_directives(std::string& text);

} // namespace ZOQ::Compiler
