// grid<T>: registered by register_script_grid (addons.h).
#pragma once

#include <cstddef>

namespace zoq_subscripts {

using grid_alloc_function = void* (*)(size_t);
using grid_free_function = void (*)(void*);
// Replaces the memory functions of grid objects and cell buffers.
void set_grid_memory_functions(grid_alloc_function allocate, grid_free_function free);

} // namespace zoq_subscripts
