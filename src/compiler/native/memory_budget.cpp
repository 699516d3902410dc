/*
 * Counts front ends under one mutex and makes a new one wait on a condition variable until its
 * share fits. A FrontEndShare takes from the budget when built and returns its share once, at
 * done() or at destruction, whichever comes first. The free functions reach the innermost share of
 * the calling thread through a thread-local pointer, so they must run on the thread that built it.
 */
#include "native/memory_budget.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>

namespace ZOQ::Compiler {

namespace {

thread_local FrontEndShare* current_share = nullptr;

} // namespace

bool MemoryBudget::fits(bool staggered) const {
    if (staggered && state.parsing >= parsing_at_once) return false;
    if (state.holding == 0) return true;
    // With a share of 2 GiB and a limit of 7 GiB, a third holder fits (6 GiB) and a fourth waits
    // (8 GiB).
    return share == 0 || limit == 0 || (state.holding + 1) * share <= limit;
}

void MemoryBudget::take(bool staggered) {
    std::unique_lock<std::mutex> lock(mutex);
    ++state.waiting;
    freed.wait(lock, [&] { return fits(staggered); });
    --state.waiting;
    ++state.holding;
    state.parsing += staggered;
    // Copied under the lock so that the callback runs without it and may call counts().
    const Counts now = state;
    lock.unlock();
    if (on_taken) on_taken(now);
}

void MemoryBudget::parsed() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        --state.parsing;
        ++state.parsed;
    }
    // Wakes all, since waiters differ in what they wait for and a single one woken might still not
    // fit.
    freed.notify_all();
}

void MemoryBudget::give_back(bool parsing) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        --state.holding;
        state.parsing -= parsing;
        ++state.returned;
    }
    freed.notify_all();
}

bool MemoryBudget::fits_beside(uint64_t bytes) const {
    return (share == 0 || resident_memory() + bytes <= share) && (limit == 0 || bytes <= limit);
}

MemoryBudget::Counts MemoryBudget::counts() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return state;
}

FrontEndShare::FrontEndShare(MemoryBudget* budget, std::function<void()> when_done,
                             std::function<void(double)> when_part_done, bool staggered)
    : when_part_done(std::move(when_part_done)), budget(budget), parsing(budget && staggered),
      when_done(std::move(when_done)), outer(current_share) {
    if (budget) budget->take(staggered);
    current_share = this;
}

FrontEndShare::~FrontEndShare() {
    give_back();
    current_share = outer;
}

void FrontEndShare::give_back() {
    // A share still parsing leaves that count here too; clearing the pointer makes later calls do
    // nothing.
    if (budget) budget->give_back(std::exchange(parsing, false));
    budget = nullptr;
}

void FrontEndShare::parsed() {
    if (budget && std::exchange(parsing, false)) budget->parsed();
}

void FrontEndShare::done() {
    give_back();
    // Emptied before it is called, so a second done() cannot run it again.
    if (when_done) std::exchange(when_done, nullptr)();
}

void front_end_done() {
    if (current_share) current_share->done();
}

void front_end_parsed() {
    if (current_share) current_share->parsed();
}

std::function<void(double)> part_done_hook() { return current_share ? current_share->when_part_done : nullptr; }

uint64_t resident_memory() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0, resident = 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    return statm >> pages >> resident && page > 0 ? resident * uint64_t(page) : 0;
}

uint64_t machine_available_memory() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string key; meminfo >> key;) {
        uint64_t kib = 0;
        if (key == "MemAvailable:" && meminfo >> kib) return kib * 1024;
        // Drops the rest of the line, so the next word read is a key.
        meminfo.ignore(256, '\n');
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && page > 0 ? uint64_t(pages) * uint64_t(page) : 0;
}

} // namespace ZOQ::Compiler
