#include "native/memory_budget.h"

#include <gtest/gtest.h>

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
