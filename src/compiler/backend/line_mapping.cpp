/*
 * Writes the directives, location calls and ticks that tie generated C++ to script lines, and
 * rewrites the directives in finished text. Emitters put a marker after mapped code, which
 * resume_generated_lines later turns into a directive for the generated file by counting line
 * feeds. That step has to come before compact_line_directives, which may strip the file name from
 * a repeated marker so that it is no longer found. Neither rewrite changes the number of lines.
 */
#include "backend/line_mapping.h"

#include <stdexcept>

#include "backend/cpp_string_literal.h"
#include "backend/generation_context.h"
#include "backend/number_bodies.h"
#include "semantic/native_statement_cues.h"

namespace ZOQ::Compiler {
namespace {

const std::string& frame_variable(const GenerationContext& context) {
    if (context.frame_variable.empty()) throw std::logic_error("basic_string: construction from null is not valid");
    return context.frame_variable;
}

} // namespace

std::string line_directive(int32_t line, const std::string& file) {
    return "\n#line " + std::to_string(line) + " " + quoted_cpp_bytes(file) + "\n";
}

std::string emit_statement_ticks(const std::shared_ptr<NativeStatementCues>& cues, uint32_t slot, TickForm form,
                                 const GenerationContext& context) {
    if (!cues || slot >= cues->slots.size()) return "";
    std::string out;
    for (const auto& [line, column] : cues->slots[slot])
        out += "ZOQ_NATIVE_STATEMENT_TICK(" + frame_variable(context) + ", " + std::to_string(line) + ", " +
               std::to_string(column) + (form == TickForm::statement ? "); " : "), ");
    return out;
}

std::string emit_line_mapping(const std::string& file, int32_t line, int32_t column,
                              const std::shared_ptr<NativeStatementCues>& cues, const GenerationContext& context) {
    std::string out;
    if (line > 0 && context.line_mapping) {
        out = line_directive(line, file);
        // The levels of a numeric recursion on one line leave the line its entry point stored.
        if (!context.recursion || context.recursion->line == 0)
            out +=
                frame_variable(context) + ".location(" + std::to_string(line) + ", " + std::to_string(column) + "); ";
    }
    return out + emit_statement_ticks(cues, 0, TickForm::statement, context);
}

std::string with_generated_resume(std::string text) {
    if (text.find("\n#line ") != std::string::npos) text += generated_code_resumes;
    return text;
}

void resume_generated_lines(std::string& text, const std::string& file, int32_t first_line) {
    const std::string marker = generated_code_resumes;
    std::string out;
    size_t copied = 0;
    int64_t line = first_line;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, copied)) {
        // The range includes the line feed that opens the marker, so line ends up as the one the
        // directive stands on. With first_line 1 and a marker right after "int a;", line becomes 2
        // and the directive names 3.
        for (size_t i = copied; i <= at; ++i) line += text[i] == '\n';
        out.append(text, copied, at - copied);
        // The directive stands on `line`; the next line is line + 1.
        out += line_directive(int32_t(line + 1), file);
        // Accounts for the line feed that closes the marker, which the next count starts behind.
        ++line;
        copied = at + marker.size();
    }
    if (copied == 0) return;
    out.append(text, copied, std::string::npos);
    text = std::move(out);
}

void compact_line_directives(std::string& text) {
    static const std::string marker = "\n#line ";
    std::string out;
    std::string previous_file;
    bool have_previous = false;
    size_t copied = 0;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
        const size_t operand = at + marker.size();
        const size_t space = text.find(' ', operand);
        const size_t end = text.find('\n', operand);
        if (space == std::string::npos || end == std::string::npos || space > end || space + 1 >= text.size() ||
            text[space + 1] != '"') {
            at = operand;
            continue;
        }
        std::string file = text.substr(space + 1, end - space - 1);
        if (have_previous && file == previous_file) {
            out.append(text, copied, space - copied);
            copied = end;
        }
        previous_file = std::move(file);
        have_previous = true;
        // The line feed that ends this directive may also open the next one, so the search resumes
        // on it.
        at = end;
    }
    if (copied == 0) return;
    out.append(text, copied, std::string::npos);
    text = std::move(out);
}

} // namespace ZOQ::Compiler
