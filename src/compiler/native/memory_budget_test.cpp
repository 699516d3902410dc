#include "native/memory_budget.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

TEST(MemoryBudget, AFrontEndShareGoesBackOnceWhenItsFrontEndIsDone) {
    MemoryBudget budget(0, 0);
    {
        const FrontEndShare share(&budget);
        EXPECT_EQ(budget.counts().holding, 1u);
        front_end_done();
        front_end_done();
        EXPECT_EQ(budget.counts().holding, 0u);
    }
    EXPECT_EQ(budget.counts().returned, 1u);
    front_end_done(); // none on this thread now
    const FrontEndShare without_budget(nullptr);
    front_end_done();
    EXPECT_EQ(budget.counts().returned, 1u);
}

} // namespace
} // namespace ZOQ::Compiler
