/*
 * Builds a line from five words, throws it as an exception and prints it from the handler, so
 * status 0 means the throw was caught.
 */
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

static std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

int main(int argc, char**) {
    try {
        if (argc > 0) throw std::runtime_error(joined({"hello", "from", "the", "embedded", "toolchain"}));
    } catch (const std::exception& error) {
        std::printf("%s\n", error.what());
        return 0;
    }
    return 1;
}
