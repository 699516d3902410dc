// Prints the global function table, one declaration per row.

#include "registry/global_function_dump.h"

#include <cstdio>

int main() {
    std::string text = ZOQ::Compiler::dump_global_functions(ZOQ::Compiler::global_function_table());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::ferror(stdout) ? 1 : 0;
}
