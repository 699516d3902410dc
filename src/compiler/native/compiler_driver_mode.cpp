#include "native/compiler_driver_mode.h"

namespace ZOQ::Compiler {

int run_native_compiler_mode(const std::vector<std::string>&, std::string& message) {
    message = "error: the native compiler is unavailable: not built yet\n";
    return 1;
}

} // namespace ZOQ::Compiler
