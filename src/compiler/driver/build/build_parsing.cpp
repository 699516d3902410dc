#include "driver/build/build_phases.h"

#include "driver/build/diagnostics_report.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"

namespace ZOQ::Compiler {

bool parse_program_text(BuildRecords& build) {
    PreprocessResult& source = build.preprocessed;
    build.program_text = std::move(source.text);
    Lexer lexer(build.program_text, build.script_path, &source.line_origins);
    build.tokens = lexer.tokenize();
    if (lexer.has_errors()) {
        report_diagnostics(build.config, lexer.errors());
        return false;
    }
    Parser parser(build.tokens, &build.program_text);
    build.program = parser.parse_program();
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
