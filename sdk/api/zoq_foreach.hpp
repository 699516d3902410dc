// ZOQ SDK: foreach.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// foreach

// A temporary container is moved, so that it lives through the loop.
template <class C>
auto zoq_foreach_target(C&& container) -> decltype(auto) {
    using Target = decltype(zoq_deref(std::forward<C>(container)));
    // A value or an rvalue reference comes back as a new object, since a reference to it would
    // dangle; an lvalue comes back as itself, so the loop sees the caller's own container.
    if constexpr (!std::is_lvalue_reference_v<Target>)
        return std::remove_cvref_t<Target>(zoq_deref(std::forward<C>(container)));
    else
        return zoq_deref(std::forward<C>(container));
}
// Each of these helpers tests for its own hook; without opForBegin the iterator is a uint index
// from 0.
template <class C>
auto zoq_foreach_begin(C& container) {
    if constexpr (requires { container.opForBegin(); })
        return container.opForBegin();
    else
        return uint(0);
}
// True means stop. Without opForEnd the length is read again at each test, so an empty container
// ends at once (0 >= 0).
template <class C, class I>
bool zoq_foreach_end(C& container, const I& iterator) {
    if constexpr (requires { container.opForEnd(iterator); })
        return container.opForEnd(iterator);
    else
        return iterator >= container.length();
}
template <class C, class I>
void zoq_foreach_next(C& container, I& iterator) {
    // opForNext returns the following iterator, which must be stored back.
    if constexpr (requires { container.opForNext(iterator); })
        iterator = container.opForNext(iterator);
    else
        ++iterator;
}
template <int Index, class C, class I>
auto zoq_foreach_value(C& container, const I& iterator) -> decltype(auto) {
    // For a container with no value hooks, iterator 2 gives element(2) at Index 0 and the position
    // 2 at Index 1; Index 2 and 3 have no fallback.
    if constexpr (Index == 0 && requires { container.opForValue0(iterator); })
        return container.opForValue0(iterator);
    else if constexpr (Index == 0 && requires { container.opForValue(iterator); })
        return container.opForValue(iterator);
    else if constexpr (Index == 1 && requires { container.opForValue1(iterator); })
        return container.opForValue1(iterator);
    else if constexpr (Index == 2)
        return container.opForValue2(iterator);
    else if constexpr (Index == 3)
        return container.opForValue3(iterator);
    else if constexpr (Index == 0)
        return (container.element(iterator));
    else
        return uint(iterator);
}
