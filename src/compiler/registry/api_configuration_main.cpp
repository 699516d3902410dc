// Writes the engine API's declaration text for the stack measurement and the
// program that prints the value types' layouts:
//   zoq_api_configuration CONFIGURATION LAYOUT_PROGRAM
// A file is rewritten only when its text changes.

#include "registry/api_configuration_text.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool write_if_changed(const std::string& path, const std::string& text) {
    std::ifstream input(path, std::ios::binary);
    std::stringstream old;
    old << input.rdbuf();
    if (input && old.str() == text) return true;
    std::ofstream output(path, std::ios::binary);
    output << text;
    return static_cast<bool>(output.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zoq_api_configuration CONFIGURATION LAYOUT_PROGRAM\n");
        return 64;
    }
    if (!write_if_changed(argv[1], ZOQ::Compiler::api_configuration_text()) ||
        !write_if_changed(argv[2], ZOQ::Compiler::api_layout_program_text())) {
        std::fprintf(stderr, "error: cannot write the API configuration\n");
        return 1;
    }
    return 0;
}
