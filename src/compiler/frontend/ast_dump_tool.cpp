// zoq_ast_dump: prints the syntax tree of a script and the diagnostics of
// lexing and parsing. Usage: zoq_ast_dump <script>
#include <fstream>
#include <iostream>
#include <iterator>

#include "frontend/ast_dump.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"

using namespace ZOQ::Compiler;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zoq_ast_dump <script>\n";
        return 64;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "unable to read " << argv[1] << "\n";
        return 66;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Lexer lexer(text, argv[1]);
    Parser parser(lexer.tokenize(), &text);
    StatementList program = parser.parse_program();
    std::cout << dump_program(program) << dump_diagnostics(lexer.errors()) << dump_diagnostics(parser.errors());
    return lexer.has_errors() || parser.has_errors() ? 1 : 0;
}
