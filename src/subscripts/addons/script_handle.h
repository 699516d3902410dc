// ref: the native record behind a script ref value, for the host bridge.
#pragma once

#include <angelscript.h>

namespace zoq_subscripts {

// Holds one reference to the object and one to the engine while both
// fields are set.
struct script_handle {
    void* object = nullptr;
    asITypeInfo* type = nullptr;
};

script_handle script_handle_make(void* object, asITypeInfo* type);
void script_handle_set(script_handle& handle, void* object, asITypeInfo* type);
inline void* script_handle_ref(const script_handle& handle) { return handle.object; }
inline asITypeInfo* script_handle_type(const script_handle& handle) { return handle.type; }
// The held type's id with the handle bit, or 0.
int script_handle_type_id(const script_handle& handle);
inline bool operator==(const script_handle& a, const script_handle& b) {
    return a.object == b.object && a.type == b.type;
}

} // namespace zoq_subscripts
