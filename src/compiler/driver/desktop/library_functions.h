#pragma once

// Functions of a shared library that is loaded when it is first needed.

#include <dlfcn.h>

#include <optional>
#include <string>

namespace ZOQ::Compiler {

template <typename Function>
bool look_up(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Opens `file` and fills a `Calls` table with `fill(library, table)`, which
// answers false when a function is missing; on failure the reason, after
// `prefix`, goes to `failure`.
template <typename Calls, typename Fill>
std::optional<Calls> load_library_functions(const char* file, int mode, const std::string& prefix, Fill fill,
                                            std::string& failure) {
    void* library = dlopen(file, mode);
    if (!library) {
        failure = prefix + dlerror();
        return std::nullopt;
    }
    Calls found{};
    if (!fill(library, found)) {
        failure = prefix + "a function is missing from " + file;
        return std::nullopt;
    }
    return found;
}

} // namespace ZOQ::Compiler
