#pragma once

#include <angelscript.h>

namespace zoq_subscripts {

// The access masks of the library's own script interface: a module reaches an
// entry whose mask shares a bit with its own.
constexpr asDWORD general_mask = 0x1; // general services; the engine's default
constexpr asDWORD module_types_mask = 0x100;
constexpr asDWORD async_mask = 0x1000;
constexpr asDWORD print_mask = 0x8000;
constexpr asDWORD raw_memory_mask = 0x80000;
constexpr asDWORD signature_mask = 0x80000000;
constexpr asDWORD all_modules = 0xFFFFFFFF; // the host-call functions and the program's declarations

} // namespace zoq_subscripts
