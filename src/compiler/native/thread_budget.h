#pragma once

#include <cstdint>
#include <functional>
#include <thread>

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

// Runs `side` on a thread of its own while `work` runs on the calling one, or
// after `work` when the budget is spent.
void run_beside(const std::function<void()>& side, const std::function<void()>& work);

} // namespace ZOQ::Compiler
