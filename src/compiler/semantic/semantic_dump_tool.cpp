// Prints the analysis of a script: preprocess, lex, parse, then the analysis
// over the given plugin interface headers.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "semantic/semantic_dump.h"

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> plugin_headers;
    int at = 1;
    for (; at + 1 < argc && std::string(argv[at]) == "--plugin"; at += 2) plugin_headers.push_back(argv[at + 1]);
    if (at + 1 != argc) {
        std::cerr << "usage: zoq_semantic_dump [--plugin header.zoq]... <script>\n";
        return 64;
    }
    bool had_errors = false;
    std::cout << ZOQ::Compiler::dump_script_declarations(argv[at], plugin_headers, &had_errors);
    return had_errors ? 1 : 0;
}
