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
// A staggered front end (a program unit's) also starts only while fewer
// than `parsing_at_once` staggered ones still parse their text, so that the
// units' front ends, and the parts that follow them, do not run in step: one
// unit's parts take the threads while the next front end works.
class MemoryBudget {
public:
    MemoryBudget(uint64_t share, uint64_t limit, uint32_t parsing_at_once = 1)
        : share(share), limit(limit), parsing_at_once(parsing_at_once) {}

    struct Counts {
        uint32_t holding = 0, waiting = 0, returned = 0;
        uint32_t parsing = 0, parsed = 0; // staggered front ends parsing their text, and done with it
    };

    // Waits until a share fits, then holds it; `on_taken`, when set, runs
    // after each take with the counts of that moment.
    void take(bool staggered = false);
    // A staggered front end taken with `take(true)` has parsed its text;
    // once only, before its share goes back.
    void parsed();
    void give_back(bool parsing = false);
    Counts counts() const;
    std::function<void(const Counts&)> on_taken;

    // Whether work that adds `bytes` fits beside what the process holds now:
    // within one share and within the limit.
    bool fits_beside(uint64_t bytes) const;

private:
    bool fits(bool staggered) const;

    const uint64_t share, limit;
    const uint32_t parsing_at_once;
    mutable std::mutex mutex;
    std::condition_variable freed;
    Counts state;
};

// A share held for a front end on this thread, given back at its end or,
// through front_end_done, as soon as the unit's syntax tree is freed; then,
// once, `when_done` runs (the unit's compile goes on without its front end),
// and `when_part_done` as each part of the unit's compile ends (on the part's
// thread), with the fraction of the unit's parts still to end. A staggered
// share parses until front_end_parsed or its end.
class FrontEndShare {
public:
    explicit FrontEndShare(MemoryBudget* budget, std::function<void()> when_done = {},
                           std::function<void(double)> when_part_done = {}, bool staggered = false);
    ~FrontEndShare();
    FrontEndShare(const FrontEndShare&) = delete;
    FrontEndShare& operator=(const FrontEndShare&) = delete;
    void give_back();
    void parsed();
    void done();
    const std::function<void(double)> when_part_done;

private:
    MemoryBudget* budget;
    bool parsing;
    std::function<void()> when_done;
    FrontEndShare* outer;
};

// The front end running on this thread is done: its share goes back and
// its `when_done` runs, if any.
void front_end_done();

// The front end running on this thread has parsed its unit's text (its code
// generation goes on).
void front_end_parsed();

// What the parts of the unit compiling on this thread call as each ends
// (its share's `when_part_done`); empty when there is none.
std::function<void(double)> part_done_hook();

// The memory this process holds now (its resident set); 0 when it cannot be read.
uint64_t resident_memory();

// The memory the machine has available now (MemAvailable), or its physical
// memory when that cannot be read; 0 when neither can.
uint64_t machine_available_memory();

} // namespace ZOQ::Compiler
