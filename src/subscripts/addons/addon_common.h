// Small helpers shared by the add-ons.
#pragma once

#include <angelscript.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace zoq_subscripts {

constexpr int type_id_object_mask = 0x1C000000;
constexpr int type_id_handle = 0x40000000;
constexpr int type_id_handle_to_const = 0x20000000;
constexpr int type_id_script_object = 0x08000000;
constexpr int type_id_first_object = 0x04000000;
constexpr int type_id_strip_handle = static_cast<int>(0x9FFFFFFFu);

inline bool is_object_type_id(int type_id) { return (type_id & type_id_object_mask) != 0; }
inline bool is_handle_type_id(int type_id) { return (type_id & type_id_handle) != 0; }

// A double as an integer: toward zero, clamped to the limits, 0 for NaN.
template <class T>
T truncated(double number) {
    if (std::isnan(number)) return 0;
    if (number <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (number >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(number);
}

// Raises a catchable script exception on the calling thread's active
// context; does nothing when no script runs.
inline void raise_script_exception(const char* text) {
    if (asIScriptContext* context = asGetActiveContext()) context->SetException(text);
}

// A plain function pointer for AngelScript's native calling conventions;
// accepts captureless lambdas.
template <class F>
asSFuncPtr native(F function) {
    return asFunctionPtr(+function);
}

inline asSFuncPtr generic(asGENFUNC_t function) { return asFunctionPtr<asGENFUNC_t>(function); }

// Whether elements of a container of a value or reference subtype can be made
// without arguments; reports the engine error when not. Array messages name
// the reference subtype, grid messages do not.
bool subtype_default_constructible(asIScriptEngine* engine, int subtype_id, bool name_in_message);

// Text of a double as %.15g prints it, independent of the locale.
std::string number_text(double value);
std::string number_text(int64_t value);
std::string number_text(uint64_t value);

} // namespace zoq_subscripts
