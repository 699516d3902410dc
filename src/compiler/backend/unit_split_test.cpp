#include "backend/unit_split.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

constexpr uint64_t mib = 0x100000;

TEST(UnitSplit, CountFollowsTheSizeAndTheHardwareThreads) {
    struct Case {
        uint64_t total, requested;
        unsigned threads;
        uint64_t count;
    };
    const Case cases[] = {
        {3 * mib, 0, 4, 2}, {30 * mib, 0, 40, 24}, {30 * mib, 0, 17, 24}, {30 * mib, 0, 18, 24}, {3 * mib, 0, 1, 1},
        {3 * mib, 0, 0, 1}, {mib - 1, 0, 16, 1},   {mib, 0, 16, 2},       {10, 3, 1, 3},         {0, 5, 8, 5},
        {5 * mib, 0, 7, 3}, {30 * mib, 0, 15, 21}, {20 * mib, 0, 11, 5},  {30 * mib, 0, 12, 18}, {20 * mib, 0, 15, 21},
    };
    for (const Case& test : cases)
        EXPECT_EQ(unit_count(test.total, test.requested, test.threads), test.count)
            << test.total << " " << test.requested << " " << test.threads;
}

std::vector<size_t> sizes(const std::vector<std::string>& units, size_t prefix) {
    std::vector<size_t> result;
    for (const std::string& unit : units) result.push_back(unit.size() - prefix);
    return result;
}

TEST(UnitSplit, ChunksStayWholeAndUnitsCloseAtTheTarget) {
    EXPECT_EQ(distribute_chunks({"aaaaa", "b", "cccc"}, 3, "P"), (std::vector<std::string>{"Paaaaa", "Pbcccc"}));
    EXPECT_TRUE(distribute_chunks({}, 5, "P").empty());

    // 4 threads and 3 MiB of definitions: two units of about 1.5 MiB.
    const std::vector<std::string> chunks(48, std::string(64 * 1024, 'x'));
    const uint64_t count = unit_count(3 * mib, 0, 4);
    const std::vector<std::string> units = distribute_chunks(chunks, count, "#include \"zoq_program.hpp\"\n\n");
    EXPECT_EQ(sizes(units, 28), (std::vector<size_t>{24 * 64 * 1024, 24 * 64 * 1024}));
    for (const std::string& unit : units) EXPECT_TRUE(unit.starts_with("#include \"zoq_program.hpp\"\n\nx"));

    // 40 threads and 30 MiB: twenty-four units. Eight asked of chunks of 1 MiB,
    // against a target of 2.5 MiB, make seven, each closed at a chunk boundary.
    const std::vector<std::string> small(480, std::string(64 * 1024, 'y'));
    EXPECT_EQ(distribute_chunks(small, unit_count(30 * mib, 0, 40), "").size(), 24u);
    const std::vector<std::string> large(20, std::string(mib, 'y'));
    EXPECT_EQ(sizes(distribute_chunks(large, 8, ""), 0),
              (std::vector<size_t>{3 * mib, 3 * mib, 3 * mib, 3 * mib, 3 * mib, 3 * mib, 2 * mib}));
}

} // namespace
} // namespace ZOQ::Compiler
