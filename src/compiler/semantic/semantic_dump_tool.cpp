// Prints the declaration records of a script: preprocess, lex, parse, then
// the declaration passes.

#include <filesystem>
#include <iostream>

#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "frontend/preprocessor.h"
#include "semantic/analyse_declarations.h"
#include "semantic/analysis_context.h"
#include "semantic/semantic_dump.h"

using namespace ZOQ::Compiler;

namespace {

void print_diagnostics(const std::vector<Diagnostic>& diagnostics) {
    for (const Diagnostic& diagnostic : diagnostics)
        std::cout << "front end " << diagnostic.file << ":" << diagnostic.line << ":" << diagnostic.column << ": "
                  << diagnostic.message << "\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zoq_semantic_dump <script>\n";
        return 64;
    }
    const std::filesystem::path script = argv[1];
    PreprocessorContext preprocessor({script.parent_path()});
    PreprocessResult preprocessed = preprocess_script(preprocessor, script, {});
    print_diagnostics(preprocessed.diagnostics);
    Lexer lexer(preprocessed.text, script.filename().string(), &preprocessed.line_origins);
    Parser parser(lexer.tokenize(), &preprocessed.text);
    print_diagnostics(lexer.errors());
    StatementList program = parser.parse_program();
    print_diagnostics(parser.errors());

    AnalysisContext context(script.filename().string());
    const CompilationModel model = analyse_declarations(context, program);
    std::cout << dump_declarations(model);
    return has_errors(model) ? 1 : 0;
}
