/*
 * Registers the script add-ons in a fixed order. The default access mask is engine state that each
 * registration picks up, hence the switches around print. A non-null array_methods runs straight
 * after the array type is registered.
 */
#include "addons.h"

#include "access_masks.h"

namespace zoq_subscripts {

void register_standard_addons(asIScriptEngine* engine, void (*array_methods)(asIScriptEngine*)) {
    engine->SetDefaultAccessMask(general_mask);
    register_script_string(engine);
    register_script_any(engine);
    register_script_array(engine, 1);
    if (array_methods) array_methods(engine);
    register_script_string_utils(engine);
    register_script_dictionary(engine);
    register_script_grid(engine);
    register_script_handle(engine);
    register_script_weakref(engine);
    engine->SetDefaultAccessMask(print_mask);
    register_script_print(engine, 1);
    engine->SetDefaultAccessMask(general_mask);
    register_exception_routines(engine);
}

} // namespace zoq_subscripts
