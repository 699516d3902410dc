// ZOQ SDK: The value-initialisation function and atomic types, and the thread types that
// synchronise through them: threads, thread pools, locks and events. A script exception that
// leaves a thread's routine ends the program with its report, as one that leaves main does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <shared_mutex>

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

// The Windows headers define these names as macros.
#ifdef _WIN32
#undef THREAD_PRIORITY_LOWEST
#undef THREAD_PRIORITY_LOW
#undef THREAD_PRIORITY_NORMAL
#undef THREAD_PRIORITY_HIGH
#undef THREAD_PRIORITY_HIGHEST
#endif
enum thread_priority : int32 {
    THREAD_PRIORITY_LOWEST = -2,
    THREAD_PRIORITY_LOW = -1,
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_HIGH = 1,
    THREAD_PRIORITY_HIGHEST = 2,
};
enum thread_event_type : int32 {
    THREAD_EVENT_MANUAL_RESET = 0,
    THREAD_EVENT_AUTO_RESET = 1,
};
using thread_callback = std::function<void(zoq_handle<dictionary>)>;

namespace zoq_thread_detail {

[[noreturn]] inline void timed_out() { zoq_raise("the lock was not acquired in time"); }

inline std::chrono::milliseconds milliseconds(uint timeout_ms) { return std::chrono::milliseconds(timeout_ms); }

// A spin lock that yields while it waits.
class spin_lock {
public:
    bool try_lock() { return !flag_.test_and_set(std::memory_order_acquire); }
    void lock() {
        while (!try_lock()) std::this_thread::yield();
    }
    template <class Duration>
    bool try_lock_for(Duration timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!try_lock())
            if (std::chrono::steady_clock::now() >= end)
                return false;
            else
                std::this_thread::yield();
        return true;
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_;
};

// The six operations of the three lock types; copies are new, unlocked locks. unlock() raises
// unless the calling thread holds the lock (the C++ locks leave that undefined).
template <class Lock>
class lock_object : public zoq_managed_object {
public:
    lock_object() = default;
    lock_object(const lock_object&) : zoq_managed_object() {}
    lock_object& operator=(const lock_object&) { return *this; }
    void lock() const {
        lock_.lock();
        taken();
    }
    void lock(uint timeout_ms) const {
        if (!try_lock(timeout_ms)) timed_out();
    }
    bool try_lock() const { return lock_.try_lock() && (taken(), true); }
    bool try_lock(uint timeout_ms) const { return lock_.try_lock_for(milliseconds(timeout_ms)) && (taken(), true); }
    void unlock() const {
        if (owner_.load() != std::this_thread::get_id() || depth_ == 0) zoq_raise("the lock is not held");
        if (--depth_ == 0) owner_ = std::thread::id();
        lock_.unlock();
    }

private:
    void taken() const {
        if (depth_++ == 0) owner_ = std::this_thread::get_id();
    }

    mutable Lock lock_;
    mutable std::atomic<std::thread::id> owner_{};
    mutable int depth_ = 0; // changed only by the holder
};

// Holds a lock from its construction until unlock() or its end.
template <class Lock>
class holder : public zoq_managed_object {
public:
    explicit holder(const zoq_handle<Lock>& lock) : lock_(checked(lock)) { lock_->lock(); }
    holder(const zoq_handle<Lock>& lock, uint ms) : lock_(checked(lock)) { lock_->lock(ms); }
    holder(const holder&) = delete;
    ~holder() { unlock(); }
    void unlock() const {
        if (lock_) lock_->unlock();
        lock_ = nullptr;
    }

private:
    mutable zoq_handle<Lock> lock_;
    static const zoq_handle<Lock>& checked(const zoq_handle<Lock>& lock) {
        if (!lock) zoq_raise("Null pointer access");
        return lock;
    }
};

inline std::atomic<int>& next_thread_id() {
    static std::atomic<int> id{1};
    return id;
}

} // namespace zoq_thread_detail

class mutex : public zoq_thread_detail::lock_object<std::recursive_timed_mutex> {};
class fast_mutex : public zoq_thread_detail::lock_object<std::timed_mutex> {};
class spinlock_mutex : public zoq_thread_detail::lock_object<zoq_thread_detail::spin_lock> {};
class mutex_lock : public zoq_thread_detail::holder<mutex> {
    using holder::holder;
};
class fast_mutex_lock : public zoq_thread_detail::holder<fast_mutex> {
    using holder::holder;
};
class spinlock_mutex_lock : public zoq_thread_detail::holder<spinlock_mutex> {
    using holder::holder;
};

// A thread that runs one routine at a time; its end joins it, or lets it run on when it was
// never joined.
class thread : public zoq_managed_object {
public:
    thread() = default;
    thread(const string& name) : name_(name) {}
    thread(const thread&) = delete;
    ~thread() {
        if (worker_.joinable()) worker_.detach();
    }
    int get_id() const { return id_; }
    void set_priority(thread_priority priority) const { priority_ = priority; }
    thread_priority get_priority() const { return priority_; }
    void set_name(const string& name) const { name_ = name; }
    string get_name() const { return name_; }
    void join() const {
        if (worker_.joinable()) worker_.join();
    }
    bool join(uint ms) const {
        std::unique_lock<std::mutex> guard(state_->lock);
        if (!state_->ended.wait_for(guard, zoq_thread_detail::milliseconds(ms), [&] { return !state_->running; }))
            return false;
        guard.unlock();
        join();
        return true;
    }
    bool get_running() const {
        std::lock_guard<std::mutex> guard(state_->lock);
        return state_->running;
    }
    void start(const thread_callback& routine, const zoq_handle<dictionary>& args = nullptr) const {
        if (!routine) zoq_raise("Null pointer access");
        if (get_running()) zoq_raise("the thread is already running");
        join();
        state_->running = true;
        worker_ = std::thread([state = state_, routine, args] {
            routine(args);
            std::lock_guard<std::mutex> guard(state->lock);
            state->running = false;
            state->ended.notify_all();
        });
    }
    // Script sleeps are not interruptible: there is nothing to wake.
    void wake_up() const {}

private:
    struct state {
        std::mutex lock;
        std::condition_variable ended;
        bool running = false;
    };
    mutable string name_;
    mutable thread_priority priority_ = THREAD_PRIORITY_NORMAL;
    int id_ = zoq_thread_detail::next_thread_id()++;
    std::shared_ptr<state> state_ = std::make_shared<state>();
    mutable std::thread worker_;
};

// Runs routines on up to `capacity` threads at once; a start beyond it raises.
class thread_pool : public zoq_managed_object {
public:
    thread_pool(int min_capacity = 2, int max_capacity = 16, int idle_time = 60, int stack_size = 0)
        : capacity_(std::max(max_capacity, min_capacity)), stack_size_(stack_size) {
        (void)idle_time;
        if (min_capacity < 0 || max_capacity < 1) zoq_raise("invalid thread pool capacity");
    }
    thread_pool(const thread_pool&) = delete;
    ~thread_pool() { join_all(); }
    void start(const thread_callback& routine, const zoq_handle<dictionary>& args = nullptr) const {
        if (!routine) zoq_raise("Null pointer access");
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->used >= capacity_) zoq_raise("no thread available in the pool");
        ++state_->used;
        workers_.emplace_back([state = state_, routine, args] {
            routine(args);
            std::lock_guard<std::mutex> done(state->lock);
            --state->used;
            state->ended.notify_all();
        });
    }
    void start(const thread_callback& routine, const zoq_handle<dictionary>& args, thread_priority) const {
        start(routine, args);
    }
    void start(const thread_callback& routine, const zoq_handle<dictionary>& args, const string&) const {
        start(routine, args);
    }
    void start(const thread_callback& routine, const zoq_handle<dictionary>& args, const string&,
               thread_priority) const {
        start(routine, args);
    }
    void add_capacity(int modifier) const {
        std::lock_guard<std::mutex> guard(state_->lock);
        capacity_ = std::max(1, capacity_ + modifier);
    }
    int get_capacity() const { return capacity_; }
    int get_used() const {
        std::lock_guard<std::mutex> guard(state_->lock);
        return state_->used;
    }
    int get_allocated() const {
        std::lock_guard<std::mutex> guard(state_->lock);
        return static_cast<int>(workers_.size());
    }
    int get_available() const { return capacity_ - get_used(); }
    int get_stack_size() const { return stack_size_; }
    void set_stack_size(int size) const { stack_size_ = size; }
    string get_name() const { return "default"; }
    void join_all() const {
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> guard(state_->lock);
            running.swap(workers_);
        }
        for (std::thread& worker : running) worker.join();
    }
    void stop_all() const { join_all(); }
    void collect() const { join_idle(); }

private:
    struct state {
        std::mutex lock;
        std::condition_variable ended;
        int used = 0;
    };
    mutable int capacity_, stack_size_;
    std::shared_ptr<state> state_ = std::make_shared<state>();
    mutable std::vector<std::thread> workers_;
    void join_idle() const {
        std::unique_lock<std::mutex> guard(state_->lock);
        if (state_->used != 0) return;
        std::vector<std::thread> ended;
        ended.swap(workers_);
        guard.unlock();
        for (std::thread& worker : ended) worker.join();
    }
};

// The program's shared pool, made on first use.
inline thread_pool& get_thread_pool_default() {
    static const zoq_handle<thread_pool> pool = zoq_make_handle<thread_pool>();
    return *pool;
}

class rw_lock : public zoq_managed_object {
public:
    rw_lock() = default;
    rw_lock(const rw_lock&) : zoq_managed_object() {}
    void read_lock() const {
        lock_.lock_shared();
        ++readers_;
    }
    bool try_read_lock() const { return lock_.try_lock_shared() && (++readers_, true); }
    void write_lock() const {
        lock_.lock();
        writing_ = true;
    }
    bool try_write_lock() const { return lock_.try_lock() && (writing_ = true); }
    // Releases the write lock when this lock is written, else one read lock; raises when it is
    // not held at all.
    void unlock() const {
        if (writing_.exchange(false)) return lock_.unlock();
        for (int held = readers_.load(); held > 0;)
            if (readers_.compare_exchange_weak(held, held - 1)) return lock_.unlock_shared();
        zoq_raise("the lock is not held");
    }

private:
    mutable std::shared_mutex lock_;
    mutable std::atomic<int> readers_{0};
    mutable std::atomic<bool> writing_{false};
};

class rw_scoped_lock : public zoq_managed_object {
public:
    rw_scoped_lock(const zoq_handle<rw_lock>& lock, bool write) : lock_(lock) {
        if (!lock_) zoq_raise("Null pointer access");
        write ? lock_->write_lock() : lock_->read_lock();
    }
    rw_scoped_lock(const rw_scoped_lock&) = delete;
    ~rw_scoped_lock() { lock_->unlock(); }

private:
    zoq_handle<rw_lock> lock_;
};
class rw_read_lock : public rw_scoped_lock {
public:
    explicit rw_read_lock(const zoq_handle<rw_lock>& lock) : rw_scoped_lock(lock, false) {}
};
class rw_write_lock : public rw_scoped_lock {
public:
    explicit rw_write_lock(const zoq_handle<rw_lock>& lock) : rw_scoped_lock(lock, true) {}
};

// An event that threads wait for; an auto-reset event lets one waiter through per set().
class thread_event : public zoq_managed_object {
public:
    thread_event(thread_event_type type = THREAD_EVENT_AUTO_RESET) : automatic_(type == THREAD_EVENT_AUTO_RESET) {}
    thread_event(const thread_event& other) : zoq_managed_object(), automatic_(other.automatic_) {}
    void set() const {
        std::lock_guard<std::mutex> guard(lock_);
        signalled_ = true;
        automatic_ ? changed_.notify_one() : changed_.notify_all();
    }
    void reset() const {
        std::lock_guard<std::mutex> guard(lock_);
        signalled_ = false;
    }
    // Waits without end when the timeout is 0; raises when a timeout passes.
    void wait(uint timeout_ms = 0) const {
        if (timeout_ms == 0) {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [&] { return signalled_; });
            if (automatic_) signalled_ = false;
        } else if (!try_wait(timeout_ms)) {
            zoq_raise("the event was not set in time");
        }
    }
    bool try_wait(uint timeout_ms = 0) const {
        std::unique_lock<std::mutex> guard(lock_);
        if (!changed_.wait_for(guard, zoq_thread_detail::milliseconds(timeout_ms), [&] { return signalled_; }))
            return false;
        if (automatic_) signalled_ = false;
        return true;
    }

private:
    bool automatic_;
    mutable bool signalled_ = false;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
};
