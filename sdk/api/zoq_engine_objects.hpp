// ZOQ SDK: the base of engine objects and their operators.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// The base of engine object classes: the runtime keeps an object's state in `state` and
// releases it through `release`. Copies start without state.
struct zoq_engine_tag {};
struct zoq_engine_object {
    void* state = nullptr;
    void (*release)(void*) = nullptr;
    zoq_engine_object() = default;
    zoq_engine_object(const zoq_engine_object&) {}
    // A move hands the state over.
    zoq_engine_object(zoq_engine_object&& other) noexcept : state(other.state), release(other.release) {
        other.state = nullptr;
        other.release = nullptr;
    }
    zoq_engine_object& operator=(const zoq_engine_object&) { return *this; }
    ~zoq_engine_object() {
        if (release) release(state);
    }
};

// Operators on engine objects, held by value or by handle, call the type's operator methods
// (opShl, opAdd_r, opAddAssign...), as generated classes do for their own.
template <class T>
struct zoq_is_engine_operand : std::is_base_of<zoq_engine_object, T> {};
template <class T>
struct zoq_is_engine_operand<zoq_handle<T>> : std::is_base_of<zoq_engine_object, T> {};
template <class T>
concept zoq_engine_operand = zoq_is_engine_operand<std::remove_cvref_t<T>>::value;

#define ZOQ_ENGINE_OPERATOR(symbol, method)                                                                        \
    template <zoq_engine_operand L, class R>                                                                       \
        requires requires(L&& l, R&& r) { zoq_deref(l).method(std::forward<R>(r)); }                               \
    decltype(auto) operator symbol(L&& l, R&& r) { return zoq_deref(l).method(std::forward<R>(r)); }
#define ZOQ_ENGINE_OPERATOR_PAIR(symbol, method)                                                                   \
    ZOQ_ENGINE_OPERATOR(symbol, method)                                                                            \
    template <class L, zoq_engine_operand R>                                                                       \
        requires(!requires(L&& l, R&& r) { zoq_deref(l).method(std::forward<R>(r)); }) &&                          \
                requires(L&& l, R&& r) { zoq_deref(r).method##_r(std::forward<L>(l)); }                            \
    decltype(auto) operator symbol(L&& l, R&& r) { return zoq_deref(r).method##_r(std::forward<L>(l)); }
ZOQ_ENGINE_OPERATOR_PAIR(+, opAdd)
ZOQ_ENGINE_OPERATOR_PAIR(-, opSub)
ZOQ_ENGINE_OPERATOR_PAIR(*, opMul)
ZOQ_ENGINE_OPERATOR_PAIR(/, opDiv)
ZOQ_ENGINE_OPERATOR_PAIR(%, opMod)
ZOQ_ENGINE_OPERATOR_PAIR(&, opAnd)
ZOQ_ENGINE_OPERATOR_PAIR(|, opOr)
ZOQ_ENGINE_OPERATOR_PAIR(^, opXor)
ZOQ_ENGINE_OPERATOR_PAIR(<<, opShl)
ZOQ_ENGINE_OPERATOR_PAIR(>>, opShr)
ZOQ_ENGINE_OPERATOR(+=, opAddAssign)
ZOQ_ENGINE_OPERATOR(-=, opSubAssign)
ZOQ_ENGINE_OPERATOR(*=, opMulAssign)
ZOQ_ENGINE_OPERATOR(/=, opDivAssign)
ZOQ_ENGINE_OPERATOR(%=, opModAssign)
ZOQ_ENGINE_OPERATOR(&=, opAndAssign)
ZOQ_ENGINE_OPERATOR(|=, opOrAssign)
ZOQ_ENGINE_OPERATOR(^=, opXorAssign)
ZOQ_ENGINE_OPERATOR(<<=, opShlAssign)
ZOQ_ENGINE_OPERATOR(>>=, opShrAssign)
#undef ZOQ_ENGINE_OPERATOR_PAIR
#undef ZOQ_ENGINE_OPERATOR

// Relational operators with an SDK object behind a handle compare the objects through opCmp.
#define ZOQ_HANDLE_RELATION(symbol)                                                                                \
    template <class L, class R>                                                                                    \
        requires(zoq_is_handle<std::remove_cvref_t<L>>::value || zoq_is_handle<std::remove_cvref_t<R>>::value) &&  \
                requires(L&& l, R&& r) { zoq_deref(l).opCmp(zoq_deref(r)); }                                       \
    bool operator symbol(L&& l, R&& r) { return zoq_deref(l).opCmp(zoq_deref(r)) symbol 0; }
ZOQ_HANDLE_RELATION(<)
ZOQ_HANDLE_RELATION(>)
ZOQ_HANDLE_RELATION(<=)
ZOQ_HANDLE_RELATION(>=)
#undef ZOQ_HANDLE_RELATION
