// Prints the declaration records of a script: preprocess, lex, parse, then
// the declaration passes.

#include <iostream>

#include "semantic/semantic_dump.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zoq_semantic_dump <script>\n";
        return 64;
    }
    std::cout << ZOQ::Compiler::dump_script_declarations(argv[1]);
    return 0;
}
