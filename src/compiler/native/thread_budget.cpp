#include "native/thread_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace ZOQ::Compiler {

namespace {

constexpr int no_nice = 100;

std::mutex budget_mutex;
uint32_t budget_total = 0; // 0 until set: the machine's hardware threads
uint32_t budget_taken = 0; // by threads the build started

// The nice value of the build's threads at a low priority; none at a normal one.
std::atomic<int> low_nice = no_nice;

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

// Ten steps nicer than the thread that sets it, which every thread the build
// starts is then set to (a started thread inherits its starter's).
void set_low_thread_priority(bool low) {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    low_nice = low && errno == 0 ? std::min(19, nice + 10) : no_nice;
}

std::thread start_thread(std::function<void()> work) {
    return std::thread([nice = low_nice.load(), work = std::move(work)] {
        if (nice != no_nice) ::setpriority(PRIO_PROCESS, id_t(::gettid()), nice);
        work();
    });
}

void run_at_build_priority(const std::function<void()>& work) {
    if (low_nice != no_nice)
        start_thread(work).join();
    else
        work();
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
        pool.push_back(start_thread([&] {
            work();
            give_back_threads(1);
        }));
    work();
    for (std::thread& thread : pool) thread.join();
}

void QueueThreads::start() {
    const std::lock_guard<std::mutex> lock(mutex);
    const size_t taken = std::min(next.load(), items);
    const uint32_t more = take_threads(static_cast<uint32_t>(std::min<size_t>(items - taken, UINT32_MAX)));
    for (uint32_t helper = 0; helper < more; ++helper)
        helpers.push_back(start_thread([this] {
            take_items();
            give_back_threads(1);
        }));
}

void QueueThreads::take_items() {
    for (size_t at; (at = next.fetch_add(1)) < items;) {
        work(at);
        if (next.load() < items) start();
    }
}

void QueueThreads::run() {
    take_items();
    join();
}

void join_started(std::mutex& mutex, std::vector<std::thread>& started) {
    for (;;) {
        std::vector<std::thread> threads;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            threads.swap(started);
        }
        if (threads.empty()) return;
        for (std::thread& thread : threads) thread.join();
    }
}

void QueueThreads::join() { join_started(mutex, helpers); }

void run_beside(const std::function<void()>& side, const std::function<void()>& work) {
    if (take_threads(1) == 0) {
        work();
        side();
        return;
    }
    std::thread beside = start_thread([&] {
        side();
        give_back_threads(1);
    });
    work();
    beside.join();
}

bool start_with_stack(size_t stack, void* (*run)(void*), void* data, pthread_t& thread) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    const bool made =
        pthread_attr_setstacksize(&attributes, stack) == 0 && pthread_create(&thread, &attributes, run, data) == 0;
    pthread_attr_destroy(&attributes);
    return made;
}

void run_ahead(const std::function<void()>& side, const std::function<void()>& work, size_t stack) {
    if (take_threads(1) == 0) {
        side();
        work();
        return;
    }
    struct Side {
        const std::function<void()>& work;
        int nice;
    } ahead{side, low_nice.load()};
    const auto run = [](void* data) -> void* {
        const Side& ahead = *static_cast<const Side*>(data);
        if (ahead.nice != no_nice) ::setpriority(PRIO_PROCESS, id_t(::gettid()), ahead.nice);
        ahead.work();
        give_back_threads(1);
        return nullptr;
    };
    pthread_t thread;
    if (!start_with_stack(stack, run, &ahead, thread)) {
        give_back_threads(1);
        side();
        work();
        return;
    }
    work();
    pthread_join(thread, nullptr);
}

} // namespace ZOQ::Compiler
