// Prints the lowered records of a script: the declaration index with the
// lowered bodies and initialisers, then the declaration tree.

#include <iostream>

#include "backend/backend_dump.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zoq_backend_dump <script>\n";
        return 64;
    }
    std::cout << ZOQ::Compiler::dump_script_lowering(argv[1]);
    return 0;
}
