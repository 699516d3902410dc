#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ZOQ::Compiler {

// The threads one native build runs at once, the thread that starts it
// included: compile workers, the threads that optimise and generate the parts
// of a unit, the SDK compile beside the precompiled header and the toolchain
// check and unpacking all draw from it, so that `compiler.jobs` bounds them
// all. Shares are taken without waiting: work that finds none runs on the
// thread that asked.
void set_thread_budget(uint32_t threads); // 0: the machine's hardware threads
uint32_t thread_budget();

// Whether the threads the build starts run at a low priority
// (`compiler.priority` "low": ten steps nicer than the thread that sets it,
// at most 19).
void set_low_thread_priority(bool low);

// Starts a thread that runs `work` at the build's priority.
std::thread start_thread(std::function<void()> work);

// Runs `work` at the build's priority: on this thread, or at a low priority
// on a thread of its own while this one waits for it.
void run_at_build_priority(const std::function<void()>& work);

// Up to `wanted` more threads, fewer (or none) when the budget is spent; each
// taken is given back with give_back_threads.
uint32_t take_threads(uint32_t wanted);
void give_back_threads(uint32_t threads);

// Shares taken for a scope and given back at its end.
class ThreadShares {
public:
    explicit ThreadShares(uint32_t wanted) : taken(take_threads(wanted)) {}
    ~ThreadShares() { give_back_threads(taken); }
    ThreadShares(const ThreadShares&) = delete;
    ThreadShares& operator=(const ThreadShares&) = delete;
    uint32_t count() const { return taken; }

private:
    uint32_t taken;
};

// Runs `work` on the calling thread and on as many of `threads - 1` more as
// the budget allows, and joins them.
void run_on_threads(uint32_t threads, const std::function<void()>& work);

// Joins the threads in `started` and those they add to it under `mutex` until
// none is left: only a running thread starts another.
void join_started(std::mutex& mutex, std::vector<std::thread>& started);

// Items of a queue taken in order by the thread that runs them and by helper
// threads from the budget: as many as it gives when they start, and more
// whenever an item ends while others wait and the budget has threads again
// (another unit's part threads have ended), so that no item waits for a
// thread that the budget could give.
class QueueThreads {
public:
    QueueThreads(size_t items, std::function<void(size_t)> work) : items(items), work(std::move(work)) {}
    ~QueueThreads() { join(); }
    QueueThreads(const QueueThreads&) = delete;
    QueueThreads& operator=(const QueueThreads&) = delete;

    // Helpers for the items that wait, as many as the budget gives now.
    void start();
    // Takes items on this thread until none is left, then joins the helpers.
    void run();

private:
    void take_items();
    void join();

    const size_t items;
    const std::function<void(size_t)> work;
    std::atomic<size_t> next = 0;
    std::mutex mutex;
    std::vector<std::thread> helpers;
};

// Runs `side` on a thread of its own while `work` runs on the calling one, or
// after `work` when the budget is spent.
void run_beside(const std::function<void()>& side, const std::function<void()>& work);

// Starts `run(data)` on a thread with `stack` bytes of stack, of which only
// the pages used are committed; false when no such thread can be made.
bool start_with_stack(size_t stack, void* (*run)(void*), void* data, pthread_t& thread);

// Runs `side` on a thread of its own with `stack` bytes of stack (of which
// only the pages used are committed) while `work` runs on the calling one, or
// before `work` when the budget is spent or no such thread can be made.
void run_ahead(const std::function<void()>& side, const std::function<void()>& work, size_t stack);

} // namespace ZOQ::Compiler
