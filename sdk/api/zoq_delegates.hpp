// ZOQ SDK: delegate and imports.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// Delegates and imports

template <class Object, class Forward>
auto zoq_bind_script_method(const Object& object, const char*, Forward forward) {
    auto target = zoq_handle_of(const_cast<Object&>(object)); // script methods ignore C++ constness
    return [target, forward](auto&&... arguments) -> decltype(auto) {
        return forward(*target, std::forward<decltype(arguments)>(arguments)...);
    };
}

template <class T>
string zoq_function_signature_not_a_function(const T&) {
    return string();
}

namespace ZOQ_Scripting_Internal {

template <class Signature>
struct program_import;

} // namespace ZOQ_Scripting_Internal
