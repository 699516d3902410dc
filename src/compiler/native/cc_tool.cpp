// Developer program: the "--cc" mode of the tool on its own.
#include "native/compiler_driver_mode.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::string message;
    const int result = ZOQ::Compiler::run_native_compiler_mode(std::vector<std::string>(argv + 1, argv + argc), message);
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
    return result;
}
