/*
 * Turns one script text into a syntax tree, a semantic model and diagnostics, all carried in one
 * result. The parse step fills the tree and the analysis step then adds the model to the same
 * result, so the parse must come first. The stage in the result decides whether the analysis runs
 * and records where the text failed.
 */
#include "driver/phases/front_end.h"

#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "semantic/analysis_context.h"
#include "semantic/function_pass.h"

namespace ZOQ::Compiler {

void FrontEndResult::add_diagnostics(std::vector<std::vector<Diagnostic>>& lists) const {
    if (!parser_diagnostics.empty()) lists.push_back(parser_diagnostics);
    // With no parser errors the model's list goes in even when it is empty, so at least one list
    // is appended. After a lexer error the empty model adds none.
    if (!model.diagnostics.empty() || parser_diagnostics.empty()) lists.push_back(model.diagnostics);
}

FrontEndResult parse_script(const FrontEndInput& input) {
    FrontEndResult result;
    std::vector<Token> tokens;
    {
        Lexer lexer(input.text, input.file, input.line_origins);
        tokens = lexer.tokenize();
        if (lexer.has_errors()) {
            result.parser_diagnostics = lexer.errors();
            result.stage = FrontEndStage::lexing;
            return result;
        }
    }
    // A negative offset leaves the tokens as the lexer made them. With 100, a token starting at 99
    // is not internal and one at 100 is.
    if (input.internal_from >= 0)
        for (Token& token : tokens) token.internal = token.start >= uint64_t(input.internal_from);
    Parser parser(std::move(tokens), input.attach_text ? &input.text : nullptr); // the tokens go with the parser
    if (input.method_prototypes) parser.declare_method_prototypes();
    result.program = parser.parse_program();
    result.array_type_uses = parser.array_type_uses();
    if (parser.has_errors()) {
        result.parser_diagnostics = parser.errors();
        // When all errors lie in functions the stage stays done although the list is filled, which
        // lets analyse_script go on.
        if (!parser.errors_all_in_functions()) result.stage = FrontEndStage::parsing;
    }
    return result;
}

void analyse_script(const std::string& file, const ScriptAnalysis& analysis, FrontEndResult& result) {
    if (result.stage != FrontEndStage::done) return;
    AnalysisContext context(file);
    context.array_type_uses = result.array_type_uses;
    result.model = analysis(context, result.program);
    // Kept parser errors fail the text only now, after the analysis had its turn, and they take
    // precedence over errors in the model.
    if (!result.parser_diagnostics.empty()) {
        label_body_parse_errors(result.program, result.parser_diagnostics);
        result.stage = FrontEndStage::parsing;
    } else if (has_errors(result.model)) {
        result.stage = FrontEndStage::analysis;
    }
}

FrontEndResult run_front_end(const FrontEndInput& input, const ScriptAnalysis& analysis) {
    FrontEndResult result = parse_script(input);
    analyse_script(input.file, analysis, result);
    return result;
}

} // namespace ZOQ::Compiler
