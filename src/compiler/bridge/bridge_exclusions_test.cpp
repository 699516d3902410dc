#include "bridge/bridge_exclusions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ZOQ::Compiler {
namespace {

// The whole engine API: the lines the analysis refuses are left out, and
// the attempts end once the glue analyses clean.
TEST(ExcludeUnanalysableGlue, ConvergesOnTheWholeApi) {
    CheckedBridgeGlue checked = exclude_unanalysable_glue({}, "game.zoq");
    EXPECT_GT(checked.attempts, 1);
    EXPECT_LT(checked.attempts, 32);
    ASSERT_FALSE(checked.excluded_names.empty());
    for (const std::string& name : checked.excluded_names)
        EXPECT_EQ(std::count(checked.glue.line_owners.begin(), checked.glue.line_owners.end(), name), 0) << name;
    EXPECT_TRUE(bridge_check_text(checked.glue).ends_with("}\nvoid main() {}\n"));
}

} // namespace
} // namespace ZOQ::Compiler
