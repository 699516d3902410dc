#include "native/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace ZOQ::Compiler {
namespace {

TEST(MemoryBudget, AFrontEndShareGoesBackOnceWhenItsFrontEndIsDone) {
    MemoryBudget budget(0, 0);
    int done = 0;
    {
        const FrontEndShare share(&budget, [&] { ++done; });
        EXPECT_EQ(budget.counts().holding, 1u);
        front_end_done();
        front_end_done();
        EXPECT_EQ(budget.counts().holding, 0u);
    }
    EXPECT_EQ(budget.counts().returned, 1u);
    EXPECT_EQ(done, 1);
    front_end_done(); // none on this thread now
    const FrontEndShare without_budget(nullptr);
    front_end_done();
    EXPECT_EQ(budget.counts().returned, 1u);
}

// A staggered front end waits while `parsing_at_once` others still parse
// their texts, until one has parsed it or its share goes back; an
// unstaggered one does not wait.
TEST(MemoryBudget, AStaggeredFrontEndWaitsWhileOthersParse) {
    struct Case {
        uint32_t at_once;
        bool ends_before_parsed;
    };
    for (const Case c : {Case{1, false}, Case{1, true}, Case{2, false}}) {
        MemoryBudget budget(0, 0, c.at_once);
        std::atomic<bool> started = false;
        std::thread waiter;
        {
            const FrontEndShare first(&budget, {}, {}, true);
            std::optional<FrontEndShare> second;
            if (c.at_once == 2) second.emplace(&budget, nullptr, nullptr, true);
            std::thread([&] { const FrontEndShare plain(&budget); }).join();
            waiter = std::thread([&] {
                const FrontEndShare share(&budget, {}, {}, true);
                started = true;
            });
            while (budget.counts().waiting == 0) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(started);
            EXPECT_EQ(budget.counts().parsing, c.at_once);
            if (!c.ends_before_parsed) {
                front_end_parsed();
                front_end_parsed(); // once only
                while (!started) std::this_thread::yield();
            }
        }
        waiter.join();
        EXPECT_TRUE(started);
        const MemoryBudget::Counts counts = budget.counts();
        EXPECT_EQ(counts.parsing, 0u);
        EXPECT_EQ(counts.parsed, c.ends_before_parsed ? 0u : 1u);
        EXPECT_EQ(counts.returned, c.at_once + 2);
    }
}

// Work beside what the process holds fits within one share and the limit.
TEST(MemoryBudget, WorkFitsBesideWhatTheProcessHolds) {
    const uint64_t held = resident_memory(), mb = 1 << 20;
    ASSERT_GT(held, 0u);
    struct Case {
        uint64_t share, limit, bytes;
        bool fits;
    };
    const Case cases[] = {
        {0, 0, 1000000 * mb, true},            // nothing bounds
        {held + 200 * mb, 0, 100 * mb, true},  // within the share
        {held + 200 * mb, 0, 300 * mb, false}, // the share is passed with what is held
        {0, 500 * mb, 400 * mb, true},         // within the limit
        {0, 500 * mb, 600 * mb, false},        // beyond the limit
        {held + 2000 * mb, 500 * mb, 600 * mb, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryBudget(c.share, c.limit).fits_beside(c.bytes), c.fits)
            << c.share / mb << " " << c.limit / mb << " " << c.bytes / mb;
}

} // namespace
} // namespace ZOQ::Compiler
