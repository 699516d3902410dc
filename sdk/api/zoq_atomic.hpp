// ZOQ SDK: The value-initialisation function and atomic types.
#pragma once

#include <atomic>

enum memory_order : int32 {
    MEMORY_ORDER_RELAXED = 0,
    MEMORY_ORDER_ACQUIRE = 2,
    MEMORY_ORDER_RELEASE = 3,
    MEMORY_ORDER_ACQ_REL = 4,
    MEMORY_ORDER_SEQ_CST = 5,
};

// One atomic value of the script API. Every element type loads, stores, exchanges, waits and
// compares; numbers add and subtract; integers also combine bits and count up and down.
template <class T>
class zoq_atomic_cell : public zoq_managed_object {
    static constexpr bool arithmetic = !std::is_same_v<T, bool>;
    static constexpr bool integral = arithmetic && std::is_integral_v<T>;

public:
    zoq_atomic_cell() = default;
    zoq_atomic_cell(const zoq_atomic_cell& other) : zoq_managed_object(other), value_(other.load()) {}
    zoq_atomic_cell& operator=(const zoq_atomic_cell& other) {
        store(other.load());
        return *this;
    }

    bool is_lock_free() const { return value_.is_lock_free(); }
    bool get_is_always_lock_free() const { return std::atomic<T>::is_always_lock_free; }
    void store(T value, memory_order order = MEMORY_ORDER_SEQ_CST) const { value_.store(value, store_order(order)); }
    T load(memory_order order = MEMORY_ORDER_SEQ_CST) const { return value_.load(load_order(order)); }
    T opAssign(T value) const {
        store(value);
        return value;
    }
    T operator=(T value) const { return opAssign(value); }
    T opImplConv() const { return load(); }
    operator T() const { return load(); }
    T exchange(T desired, memory_order order = MEMORY_ORDER_SEQ_CST) const {
        return value_.exchange(desired, native_order(order));
    }
    void wait(T old, memory_order order = MEMORY_ORDER_SEQ_CST) const { value_.wait(old, load_order(order)); }
    void notify_one() const { value_.notify_one(); }
    void notify_all() const { value_.notify_all(); }
    bool compare_exchange_weak(T& expected, T desired, memory_order order = MEMORY_ORDER_SEQ_CST) const {
        return value_.compare_exchange_weak(expected, desired, native_order(order), load_order(order));
    }
    bool compare_exchange_weak(T& expected, T desired, memory_order success, memory_order failure) const {
        return value_.compare_exchange_weak(expected, desired, native_order(success), load_order(failure));
    }
    bool compare_exchange_strong(T& expected, T desired, memory_order order = MEMORY_ORDER_SEQ_CST) const {
        return value_.compare_exchange_strong(expected, desired, native_order(order), load_order(order));
    }
    bool compare_exchange_strong(T& expected, T desired, memory_order success, memory_order failure) const {
        return value_.compare_exchange_strong(expected, desired, native_order(success), load_order(failure));
    }

    T fetch_add(T value, memory_order order = MEMORY_ORDER_SEQ_CST) const requires arithmetic {
        return update([value](T v) { return static_cast<T>(v + value); }, order);
    }
    T fetch_sub(T value, memory_order order = MEMORY_ORDER_SEQ_CST) const requires arithmetic {
        return update([value](T v) { return static_cast<T>(v - value); }, order);
    }
    T opAddAssign(T value) const requires arithmetic { return static_cast<T>(fetch_add(value) + value); }
    T opSubAssign(T value) const requires arithmetic { return static_cast<T>(fetch_sub(value) - value); }
    T operator+=(T value) const requires arithmetic { return opAddAssign(value); }
    T operator-=(T value) const requires arithmetic { return opSubAssign(value); }

    T fetch_and(T value, memory_order order = MEMORY_ORDER_SEQ_CST) const requires integral {
        return value_.fetch_and(value, native_order(order));
    }
    T fetch_or(T value, memory_order order = MEMORY_ORDER_SEQ_CST) const requires integral {
        return value_.fetch_or(value, native_order(order));
    }
    T fetch_xor(T value, memory_order order = MEMORY_ORDER_SEQ_CST) const requires integral {
        return value_.fetch_xor(value, native_order(order));
    }
    T opAndAssign(T value) const requires integral { return static_cast<T>(fetch_and(value) & value); }
    T opOrAssign(T value) const requires integral { return static_cast<T>(fetch_or(value) | value); }
    T opXorAssign(T value) const requires integral { return static_cast<T>(fetch_xor(value) ^ value); }
    T operator&=(T value) const requires integral { return opAndAssign(value); }
    T operator|=(T value) const requires integral { return opOrAssign(value); }
    T operator^=(T value) const requires integral { return opXorAssign(value); }
    T opPreInc() const requires integral { return opAddAssign(1); }
    T opPreDec() const requires integral { return opSubAssign(1); }
    T opPostInc(T = 0) const requires integral { return fetch_add(1); }
    T opPostDec(T = 0) const requires integral { return fetch_sub(1); }
    T operator++() const requires integral { return opPreInc(); }
    T operator--() const requires integral { return opPreDec(); }
    T operator++(int) const requires integral { return opPostInc(); }
    T operator--(int) const requires integral { return opPostDec(); }

private:
    mutable std::atomic<T> value_{};

    static std::memory_order native_order(memory_order order) {
        switch (order) {
        case MEMORY_ORDER_RELAXED:
            return std::memory_order_relaxed;
        case MEMORY_ORDER_ACQUIRE:
            return std::memory_order_acquire;
        case MEMORY_ORDER_RELEASE:
            return std::memory_order_release;
        case MEMORY_ORDER_ACQ_REL:
            return std::memory_order_acq_rel;
        default:
            return std::memory_order_seq_cst;
        }
    }
    // Loads cannot release and stores cannot acquire: such orders fall back to the nearest one
    // that the operation allows, rather than being undefined.
    static std::memory_order load_order(memory_order order) {
        const std::memory_order o = native_order(order);
        return o == std::memory_order_release   ? std::memory_order_relaxed
               : o == std::memory_order_acq_rel ? std::memory_order_acquire
                                                : o;
    }
    static std::memory_order store_order(memory_order order) {
        const std::memory_order o = native_order(order);
        return o == std::memory_order_acquire   ? std::memory_order_relaxed
               : o == std::memory_order_acq_rel ? std::memory_order_release
                                                : o;
    }
    // Floating-point and narrow integers wrap as their type does.
    template <class F>
    T update(F next, memory_order order) const {
        T old = value_.load(std::memory_order_relaxed);
        while (!value_.compare_exchange_weak(old, next(old), native_order(order), load_order(order))) {}
        return old;
    }
};

class atomic_int : public zoq_atomic_cell<int> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_uint : public zoq_atomic_cell<uint> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_int8 : public zoq_atomic_cell<int8> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_uint8 : public zoq_atomic_cell<uint8> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_int16 : public zoq_atomic_cell<int16> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_uint16 : public zoq_atomic_cell<uint16> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_int32 : public zoq_atomic_cell<int32> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_uint32 : public zoq_atomic_cell<uint32> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_int64 : public zoq_atomic_cell<int64> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_uint64 : public zoq_atomic_cell<uint64> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_bool : public zoq_atomic_cell<bool> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_float : public zoq_atomic_cell<float> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_double : public zoq_atomic_cell<double> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_signed_lock_free : public zoq_atomic_cell<int64> {
public:
    using zoq_atomic_cell::operator=;
};
class atomic_unsigned_lock_free : public zoq_atomic_cell<uint64> {
public:
    using zoq_atomic_cell::operator=;
};

class atomic_flag : public zoq_managed_object {
public:
    atomic_flag() = default;
    atomic_flag(const atomic_flag& other) : zoq_managed_object(other) {
        if (other.test()) flag_.test_and_set();
    }
    void clear(memory_order order = MEMORY_ORDER_SEQ_CST) const {
        flag_.clear(order == MEMORY_ORDER_RELAXED ? std::memory_order_relaxed : std::memory_order_seq_cst);
    }
    bool test(memory_order order = MEMORY_ORDER_SEQ_CST) const {
        return flag_.test(order == MEMORY_ORDER_RELAXED ? std::memory_order_relaxed : std::memory_order_seq_cst);
    }
    bool test_and_set(memory_order order = MEMORY_ORDER_SEQ_CST) const {
        return flag_.test_and_set(order == MEMORY_ORDER_RELAXED ? std::memory_order_relaxed
                                                                : std::memory_order_seq_cst);
    }
    void wait(bool old, memory_order = MEMORY_ORDER_SEQ_CST) const { flag_.wait(old); }
    void notify_one() const { flag_.notify_one(); }
    void notify_all() const { flag_.notify_all(); }

private:
    mutable std::atomic_flag flag_;
};
