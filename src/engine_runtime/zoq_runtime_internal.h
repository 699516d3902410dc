/* Helpers shared by the runtime's own units; not part of the program interface. */
#pragma once

#include "zoq_runtime.h"

/* A NUL-terminated copy of a text argument, or NULL (with the error stored) when it holds a NUL. */
char* zoq_runtime_c_text(const struct zoq_bind_text* text);
