#include "native/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// A staggered front end waits while another is in the first half of its
// text, until that one is past half or its share goes back; an unstaggered
// one does not wait.
TEST(MemoryBudget, AStaggeredFrontEndWaitsForAnotherInItsFirstHalf) {
    for (const bool ends_before_half : {false, true}) {
        MemoryBudget budget(0, 0);
        std::atomic<bool> started = false;
        std::thread second;
        {
            const FrontEndShare first(&budget, {}, {}, true);
            std::thread([&] { const FrontEndShare plain(&budget); }).join();
            second = std::thread([&] {
                const FrontEndShare share(&budget, {}, {}, true);
                started = true;
            });
            while (budget.counts().waiting == 0) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(started);
            EXPECT_EQ(budget.counts().in_first_half, 1u);
            if (!ends_before_half) {
                front_end_past_half();
                front_end_past_half(); // once only
                while (!started) std::this_thread::yield();
            }
        }
        second.join();
        EXPECT_TRUE(started);
        EXPECT_EQ(budget.counts().in_first_half, 0u);
        EXPECT_EQ(budget.counts().returned, 3u);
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
