// The handle records of the C interface.
#pragma once

#include <angelscript.h>

// One pointer to an engine module; holds no reference on it. Null: empty.
struct script_module_handle {
    asIScriptModule* module = nullptr;
};

// One pointer to a script function holding one reference on it. Null: empty.
struct script_function_handle {
    asIScriptFunction* function = nullptr;
};

namespace zoq_subscripts {

// Takes over one reference of the function; null for no function.
inline script_function_handle* adopt_function(asIScriptFunction* function) {
    return function ? new script_function_handle{function} : nullptr;
}

// Adds a reference for the new handle; null for no function.
inline script_function_handle* share_function(asIScriptFunction* function) {
    if (function == nullptr) return nullptr;
    function->AddRef();
    return new script_function_handle{function};
}

} // namespace zoq_subscripts
