#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace ZOQ::Compiler {

// The front ends of a build's units, the memory-heavy part of their compile,
// run at once only while their shares, `share` bytes each
// (`compiler.memory_per_job`), fit in `limit` (what the machine has
// available). One always runs, however large its share. A share of 0, or a
// limit of 0 (the machine's memory is not known), bounds nothing.
class MemoryBudget {
public:
    MemoryBudget(uint64_t share, uint64_t limit) : share(share), limit(limit) {}

    struct Counts {
        uint32_t holding = 0, waiting = 0, returned = 0;
    };

    // Waits until a share fits, then holds it; `on_taken`, when set, runs
    // after each take with the counts of that moment.
    void take();
    void give_back();
    Counts counts() const;
    std::function<void(const Counts&)> on_taken;

    // Whether work that adds `bytes` fits beside what the process holds now:
    // within one share and within the limit.
    bool fits_beside(uint64_t bytes) const;

private:
    bool fits() const;

    const uint64_t share, limit;
    mutable std::mutex mutex;
    std::condition_variable freed;
    Counts state;
};

// A share held for a front end on this thread, given back at its end or,
// through front_end_done, as soon as the unit's syntax tree is freed; then,
// once, `when_done` runs (the unit's compile goes on without its front end),
// and `when_part_done` as each part of the unit's compile ends (on the part's
// thread), with the fraction of the unit's parts still to end.
class FrontEndShare {
public:
    explicit FrontEndShare(MemoryBudget* budget, std::function<void()> when_done = {},
                           std::function<void(double)> when_part_done = {});
    ~FrontEndShare();
    FrontEndShare(const FrontEndShare&) = delete;
    FrontEndShare& operator=(const FrontEndShare&) = delete;
    void give_back();
    void done();
    const std::function<void(double)> when_part_done;

private:
    MemoryBudget* budget;
    std::function<void()> when_done;
    FrontEndShare* outer;
};

// The front end running on this thread is done: its share goes back and
// its `when_done` runs, if any.
void front_end_done();

// What the parts of the unit compiling on this thread call as each ends
// (its share's `when_part_done`); empty when there is none.
std::function<void(double)> part_done_hook();

// The memory this process holds now (its resident set); 0 when it cannot be read.
uint64_t resident_memory();

// The memory the machine has available now (MemAvailable), or its physical
// memory when that cannot be read; 0 when neither can.
uint64_t machine_available_memory();

} // namespace ZOQ::Compiler
