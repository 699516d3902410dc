// The engine API's methods of the program's string type (the language
// core's string adds them to its own).
#pragma once

#include <cstdint>
#include <span>

namespace ZOQ::Compiler {

struct ApiStringMethod {
    const char* declaration;
    uint32_t access_mask;
};

std::span<const ApiStringMethod> api_string_methods();

} // namespace ZOQ::Compiler
