#include "driver/build/build_phases.h"

#include "driver/build/diagnostics_report.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"

namespace ZOQ::Compiler {

bool parse_program_text(BuildRecords& build) {
    PreprocessResult& source = build.preprocessed;
    build.program_text = std::move(source.text);
    std::vector<Token> tokens;
    {
        Lexer lexer(build.program_text, build.script_path, &source.line_origins);
        tokens = lexer.tokenize();
        if (lexer.has_errors()) {
            report_diagnostics(build.config, lexer.errors());
            return false;
        }
    }
    Parser parser(std::move(tokens), &build.program_text); // the tokens go with the parser
    build.program = parser.parse_program();
    build.array_type_uses = parser.array_type_uses();
    if (parser.has_errors()) {
        if (!parser.errors_all_in_functions()) {
            report_diagnostics(build.config, parser.errors());
            return false;
        }
        build.kept_parser_diagnostics = parser.errors();
    }
    return true;
}

} // namespace ZOQ::Compiler
