// ZOQ SDK: Combination generators, the SDK side of the pathfinder and the seedable random
// generators.
#pragma once

#include <shared_mutex>

inline OPERATING_SYSTEM get_OS() {
#if defined(__ANDROID__)
    return OS_ANDROID;
#elif defined(_WIN32)
    return OS_WINDOWS_NT;
#else
    return OS_LINUX;
#endif
}

inline ARCHITECTURE get_PROCESSOR_ARCHITECTURE() {
#if defined(__x86_64__)
    return ARCH_AMD64;
#elif defined(__aarch64__)
    return ARCH_AARCH64;
#elif defined(__i386__)
    return ARCH_IA32;
#else
    return ARCH_ARM;
#endif
}

// The program's one reader-writer lock that scripts take by hand.
inline std::shared_mutex& zoq_script_lock() {
    static std::shared_mutex lock;
    return lock;
}
inline void acquire_exclusive_lock() { zoq_script_lock().lock(); }
inline void release_exclusive_lock() { zoq_script_lock().unlock(); }
inline void acquire_shared_lock() { zoq_script_lock().lock_shared(); }
inline void release_shared_lock() { zoq_script_lock().unlock_shared(); }

// The seedable random generators of the script API. Their methods are random_interface's, which
// the runtime serves for every kind; the constructors tell the runtime the kind.
extern "C" int zoq_runtime_generator_start(zoq_engine_object* generator, int kind, const unsigned long long* seed);

class random_pcg;
class random_well;
class random_gamerand;
class random_xorshift;

namespace zoq_generator_detail {
// Base is random_interface (named here, so that the SDK's declared names leave it to the bindings).
template <int Kind, class Seed, class Base = random_interface>
class generator : public Base {
public:
    explicit generator(zoq_engine_tag) : Base(zoq_engine_tag{}) {}
    generator() : Base(zoq_engine_tag{}) { start(nullptr); }
    generator(Seed seed) : Base(zoq_engine_tag{}) {
        const unsigned long long value = seed;
        start(&value);
    }

private:
    void start(const unsigned long long* seed) {
        if (zoq_runtime_generator_start(this, Kind, seed) != 0) zoq_raise(zoq_runtime_last_error());
    }
};
} // namespace zoq_generator_detail

// The kinds' numbers are the runtime's ZOQ_GENERATOR_ values.
class random_pcg : public zoq_generator_detail::generator<0, uint> {
    using generator::generator;
};
class random_well : public zoq_generator_detail::generator<1, uint> {
    using generator::generator;
};
class random_gamerand : public zoq_generator_detail::generator<2, uint> {
    using generator::generator;
};
class random_xorshift : public zoq_generator_detail::generator<3, uint64> {
public:
    using generator::generator;
    int64 next64() const {
        void* zoq_args[] = {zoq_bind_self(this)};
        int64 result = 0;
        zoq_bind_call(zoq_rng_next64(1, zoq_args, &result), "random_xorshift::next64");
        return result;
    }
    int64 range64(int64 min, int64 max) const {
        void* zoq_args[] = {zoq_bind_self(this), &min, &max};
        int64 result = 0;
        zoq_bind_call(zoq_rng_range64(3, zoq_args, &result), "random_xorshift::range64");
        return result;
    }
};
