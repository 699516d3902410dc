// Prints the declaration records of a script: preprocess, lex, parse, then
// the declaration passes.

#include <iostream>

#include "semantic/semantic_dump.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zoq_semantic_dump <script>\n";
        return 64;
    }
    bool had_errors = false;
    std::cout << ZOQ::Compiler::dump_script_declarations(argv[1], &had_errors);
    return had_errors ? 1 : 0;
}
