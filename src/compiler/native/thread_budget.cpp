#include "native/thread_budget.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace ZOQ::Compiler {

namespace {

std::mutex budget_mutex;
uint32_t budget_total = 0; // 0 until set: the machine's hardware threads
uint32_t budget_taken = 0; // by threads the build started

uint32_t machine_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

uint32_t total_locked() { return budget_total != 0 ? budget_total : machine_threads(); }

} // namespace

void set_thread_budget(uint32_t threads) {
    const std::lock_guard<std::mutex> lock(budget_mutex);
    budget_total = threads;
}

uint32_t thread_budget() {
    const std::lock_guard<std::mutex> lock(budget_mutex);
    return total_locked();
}

uint32_t take_threads(uint32_t wanted) {
    const std::lock_guard<std::mutex> lock(budget_mutex);
    const uint32_t total = total_locked();
    const uint32_t free = total - 1 > budget_taken ? total - 1 - budget_taken : 0;
    const uint32_t taken = std::min(wanted, free);
    budget_taken += taken;
    return taken;
}

void give_back_threads(uint32_t threads) {
    const std::lock_guard<std::mutex> lock(budget_mutex);
    budget_taken -= std::min(threads, budget_taken);
}

void run_on_threads(uint32_t threads, const std::function<void()>& work) {
    const uint32_t helpers = take_threads(threads > 1 ? threads - 1 : 0);
    std::vector<std::thread> pool;
    for (uint32_t helper = 0; helper < helpers; ++helper)
        pool.emplace_back([&] {
            work();
            give_back_threads(1);
        });
    work();
    for (std::thread& thread : pool) thread.join();
}

void run_beside(const std::function<void()>& side, const std::function<void()>& work) {
    if (take_threads(1) == 0) {
        work();
        side();
        return;
    }
    std::thread beside([&] {
        side();
        give_back_threads(1);
    });
    work();
    beside.join();
}

} // namespace ZOQ::Compiler
