#include "bridge/bridge_exclusions.h"

#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "semantic/analyse_program.h"
#include "semantic/analysis_context.h"

namespace ZOQ::Compiler {

namespace {

constexpr int max_front_end_attempts = 32;

// The lines of the check text that fail; nullopt when it does not even lex.
std::optional<std::vector<int32_t>> failing_lines(const std::string& text, const std::string& script_path) {
    Lexer lexer(text, script_path);
    std::vector<Token> tokens = lexer.tokenize();
    if (lexer.has_errors()) return std::nullopt;
    for (Token& token : tokens) token.internal = true;
    Parser parser(std::move(tokens), &text);
    StatementList program = parser.parse_program();
    std::vector<int32_t> lines;
    if (parser.has_errors()) {
        for (const Diagnostic& diagnostic : parser.errors()) lines.push_back(diagnostic.line);
        return lines;
    }
    AnalysisContext context(script_path);
    context.array_type_uses = parser.array_type_uses();
    CompilationModel model = analyse_program(context, program);
    for (const Diagnostic& diagnostic : model.diagnostics)
        if (diagnostic.severity == Diagnostic::error) lines.push_back(diagnostic.line);
    return lines;
}

} // namespace

std::string bridge_check_text(const BridgeResult& glue) { return glue.text + "void main() {}\n"; }

CheckedBridgeGlue exclude_unanalysable_glue(const BridgeRequest& request, const std::string& script_path) {
    CheckedBridgeGlue checked;
    while (checked.attempts < max_front_end_attempts) {
        ++checked.attempts;
        checked.glue = generate_subscript_bridge(checked.excluded_names, request);
        std::optional<std::vector<int32_t>> lines = failing_lines(bridge_check_text(checked.glue), script_path);
        if (!lines) break;
        bool added = false;
        for (int32_t line : *lines) {
            if (line < 1 || static_cast<size_t>(line) > checked.glue.line_owners.size()) continue;
            checked.excluded_names.push_back(checked.glue.line_owners[line - 1]);
            added = true;
        }
        if (!added) break;
    }
    return checked;
}

} // namespace ZOQ::Compiler
