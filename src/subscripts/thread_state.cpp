// Per-thread values of the library. On POSIX systems each thread's values are
// owned by a thread-specific key whose destructor frees them when the thread
// ends; on Windows they are compiler thread-local objects, and the runtime
// execution storage lives in a fiber-local slot.
#include "library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>

#include <cerrno>
#endif

namespace zoq_subscripts {

#ifdef _WIN32

ThreadState& thread_state() {
    thread_local ThreadState state;
    return state;
}

namespace {
void WINAPI destroy_fiber_storage(void* storage) { destroy_execution_storage(storage); }

DWORD execution_slot() {
    static const DWORD slot = FlsAlloc(destroy_fiber_storage);
    return slot;
}
} // namespace

ExecutionStorage* execution_storage() {
    const DWORD slot = execution_slot();
    if (slot == FLS_OUT_OF_INDEXES) {
        set_last_error("unable to allocate runtime execution storage");
        return nullptr;
    }
    auto* storage = static_cast<ExecutionStorage*>(FlsGetValue(slot));
    if (storage == nullptr) {
        storage = new ExecutionStorage;
        if (!FlsSetValue(slot, storage)) {
            delete storage;
            set_last_error("unable to initialize runtime execution storage");
            return nullptr;
        }
    }
    return storage;
}

#else

namespace {
// A key of the platform, created once; valid is false when it was refused.
struct ThreadKey {
    pthread_key_t key{};
    bool valid = false;
    explicit ThreadKey(void (*destroy)(void*)) { valid = pthread_key_create(&key, destroy) == 0; }
};

void destroy_thread_state(void* state) { delete static_cast<ThreadState*>(state); }

const ThreadKey& state_key() {
    static const ThreadKey key(destroy_thread_state);
    return key;
}

const ThreadKey& storage_key() {
    static const ThreadKey key(destroy_execution_storage);
    return key;
}
} // namespace

ThreadState& thread_state() {
    thread_local ThreadState* cached = nullptr;
    if (cached != nullptr) return *cached;
    const ThreadKey& key = state_key();
    auto* state = new ThreadState;
    if (!key.valid || pthread_setspecific(key.key, state) != 0) {
        // Without a key the values stay with the thread's own storage.
        delete state;
        thread_local ThreadState fallback;
        fallback.last_error = "unable to allocate runtime execution storage";
        cached = &fallback;
        return fallback;
    }
    cached = state;
    return *state;
}

ExecutionStorage* execution_storage() {
    const ThreadKey& key = storage_key();
    if (!key.valid) {
        set_last_error("unable to allocate runtime execution storage");
        return nullptr;
    }
    auto* storage = static_cast<ExecutionStorage*>(pthread_getspecific(key.key));
    if (storage == nullptr) {
        storage = new ExecutionStorage;
        if (pthread_setspecific(key.key, storage) != 0) {
            delete storage;
            set_last_error("unable to initialize runtime execution storage");
            return nullptr;
        }
    }
    return storage;
}

int swap_execution_storage(void*& storage) {
    const ThreadKey& key = storage_key();
    if (!key.valid) return EAGAIN;
    void* old = pthread_getspecific(key.key);
    const int result = pthread_setspecific(key.key, storage);
    if (result == 0) storage = old;
    return result;
}

#endif

void destroy_execution_storage(void* storage) { delete static_cast<ExecutionStorage*>(storage); }

} // namespace zoq_subscripts
