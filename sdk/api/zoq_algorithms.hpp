// ZOQ SDK: Combination generators and the SDK side of the pathfinder.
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
