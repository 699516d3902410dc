#include "registry/compiler_options.h"

namespace ZOQ::Compiler {

CompilerOptions& compiler_options() {
    // thread_local gives the per-thread instance, its first-use
    // initialisation and its destruction at thread exit.
    thread_local CompilerOptions options;
    return options;
}

void init_compiler_options(CompilerOptions& options) { options = CompilerOptions{}; }

void destroy_compiler_options(CompilerOptions& options) {
    options.engine_properties.clear();
    options.engine_properties.shrink_to_fit();
    options.module_namespaces.clear();
}

} // namespace ZOQ::Compiler
