// Lexes and parses the input as a script, then analyses what parses.
//
// The first byte picks the language switches that change lexing and
// parsing; the rest is the script text. Build and run (see CMakeLists.txt):
//   ./build-fuzz/tests/fuzz/zoq_parser_fuzz -max_total_time=300 corpus tests/scripts/parser

#include <cstdint>
#include <string>

#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "registry/compiler_options.h"
#include "semantic/analyse_program.h"
#include "semantic/analysis_context.h"

using namespace ZOQ::Compiler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t switches = size > 0 ? data[0] : 0;
    std::string text(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    CompilerOptions& options = compiler_options();
    init_compiler_options(options);
    options.use_character_literals = switches & 1;
    options.allow_unicode_identifiers = switches & 2;
    options.allow_multiline_strings = switches & 4;
    options.disable_foreach = switches & 8;
    options.allow_implicit_handle_types = switches & 16;
    options.disallow_empty_list_elements = switches & 32;
    options.alter_syntax_named_args = (switches >> 6) & 1;
    options.heredoc_trim_mode = switches >> 6;

    std::vector<LineOrigin> origins = {{"a.zoq", 3}, {"b.zoq", 1}};
    Lexer lexer(text, "<fuzz>", (switches & 128) ? &origins : nullptr);
    Parser parser(lexer.tokenize(), &text);
    StatementList program = parser.parse_program();
    if (parser.has_errors() && !parser.errors_all_in_functions()) return 0;
    options.compiler_warnings = 1;
    AnalysisContext context("<fuzz>");
    (void)analyse_program(context, program);
    return 0;
}
