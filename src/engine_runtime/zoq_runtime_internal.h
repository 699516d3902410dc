/* Helpers shared by the runtime's own units; not part of the program interface. */
#pragma once

#include "zoq_runtime.h"

#ifdef _WIN32
#include <wchar.h>
#endif

/* A NUL-terminated copy of a text argument, or NULL (with the error stored) when it holds a NUL. */
char* zoq_runtime_c_text(const struct zoq_bind_text* text);
/* Stores a copy of `size` bytes (NUL-terminated) as a text result; 0, or -1 out of memory. */
int zoq_runtime_text_result(void* result, const char* data, size_t size);

#ifdef _WIN32
/* UTF-8 to UTF-16 and back, NUL-terminated; NULL when the conversion or the allocation fails. */
wchar_t* zoq_runtime_wide(const char* text);
char* zoq_runtime_narrow(const wchar_t* text);
#endif

/* Handles the pending events of the native UI's windows: 1, or 0 while no native UI is loaded. */
int zoq_runtime_native_ui_pump(void);
