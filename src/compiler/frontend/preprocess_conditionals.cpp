#include "frontend/preprocess_conditionals.h"

#include <string_view>

#include "frontend/preprocess_text.h"

namespace ZOQ::Compiler {

namespace {

// The word after the "#" of a trimmed line that begins with one.
std::string_view directive_word(std::string_view trimmed, size_t& position) {
    position = 1;
    skip_spaces(trimmed, position);
    return take_word(trimmed, position);
}

// Skips the lines after a failed condition at `start` up to its `endif`
// (nested `if` and `if_not` counted, comments not removed). Returns the
// index of that `endif`, or the line count when the file ends first.
size_t skip_conditional(std::vector<SourceLine>& lines, size_t start) {
    int depth = 0;
    for (size_t j = start + 1; j < lines.size(); ++j) {
        lines[j].active = false;
        if (lines[j].native) continue;
        std::string trimmed = trim_spaces(lines[j].text);
        if (trimmed.empty() || trimmed[0] != '#') continue;
        size_t position = 0;
        std::string_view word = directive_word(trimmed, position);
        if (word == "if" || word == "if_not")
            ++depth;
        else if (word == "endif" && depth-- == 0)
            return j;
    }
    return lines.size();
}

} // namespace

void run_conditional_pass(PreprocessorContext& context, std::vector<SourceLine>& lines, PreprocessResult& result,
                          const std::string& file) {
    bool in_block_comment = false;
    int open_conditionals = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].native) continue;
        std::string trimmed = trim_spaces(strip_comments(lines[i].text, in_block_comment));
        if (trimmed.size() < 2 || trimmed[0] != '#') continue;
        size_t position = 0;
        std::string_view word = directive_word(trimmed, position);
        if (word == "endif") {
            if (open_conditionals > 0) {
                lines[i].directive = true;
                --open_conditionals;
            }
            continue;
        }
        if (word != "if" && word != "if_not" && word != "define") continue;
        skip_spaces(trimmed, position);
        std::string symbol(take_word(trimmed, position));
        if (symbol.empty() || (symbol[0] >= '0' && symbol[0] <= '9')) continue;
        lines[i].directive = true;
        if (word == "define") {
            context.define(symbol);
            continue;
        }
        if (context.defined_symbols.contains(symbol) == (word == "if")) {
            ++open_conditionals;
            continue;
        }
        size_t end = skip_conditional(lines, i);
        if (end == lines.size())
            push_diagnostic(result, file, int32_t(i + 1), 1,
                            "#" + std::string(word) + " without #endif skips the rest of the file",
                            Diagnostic::warning);
        i = end;
    }
}

} // namespace ZOQ::Compiler
