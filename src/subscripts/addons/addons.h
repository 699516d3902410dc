// Standard script add-ons that subscripts registers on its engines.
#pragma once

#include <angelscript.h>

namespace zoq_subscripts {

// Every add-on below, in the order the engine set-up uses: string, any,
// array<T> (the default array), string utilities, dictionary, grid, ref,
// weakref, then print and format under the access mask 0x8000, then the
// exception routines. The default access mask is 1 before and after.
void register_standard_addons(asIScriptEngine* engine);

void register_script_string(asIScriptEngine* engine);
void register_script_any(asIScriptEngine* engine);
void register_script_array(asIScriptEngine* engine, int default_array);
void register_script_string_utils(asIScriptEngine* engine);
void register_script_dictionary(asIScriptEngine* engine);
void register_script_grid(asIScriptEngine* engine);
void register_script_handle(asIScriptEngine* engine);
void register_script_weakref(asIScriptEngine* engine);
void register_script_print(asIScriptEngine* engine, int flags);
void register_exception_routines(asIScriptEngine* engine);

} // namespace zoq_subscripts
