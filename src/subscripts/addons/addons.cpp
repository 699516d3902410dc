#include "addons.h"

namespace zoq_subscripts {

void register_standard_addons(asIScriptEngine* engine) {
    engine->SetDefaultAccessMask(1);
    register_script_string(engine);
    register_script_any(engine);
    register_script_array(engine, 1);
    register_script_string_utils(engine);
    register_script_dictionary(engine);
    register_script_grid(engine);
    register_script_handle(engine);
    register_script_weakref(engine);
    engine->SetDefaultAccessMask(0x8000);
    register_script_print(engine, 1);
    engine->SetDefaultAccessMask(1);
    register_exception_routines(engine);
}

} // namespace zoq_subscripts
