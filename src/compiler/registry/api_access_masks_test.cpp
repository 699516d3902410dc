#include "registry/api_access_masks.h"

#include <gtest/gtest.h>

#include <map>

namespace ZOQ::Compiler {
namespace {

TEST(ApiAccessMaskMap, HoldsEveryNameOnceWithOneBit) {
    const auto& map = api_access_mask_map();
    EXPECT_EQ(api_access_mask_entries().size(), 567u);
    EXPECT_EQ(map.size(), 567u);
    std::map<uint32_t, int> per_mask;
    for (const auto& [name, mask] : map) {
        EXPECT_EQ(mask & (mask - 1), 0u) << name;
        ++per_mask[mask];
    }
    EXPECT_EQ(per_mask, (std::map<uint32_t, int>{{0x1, 227},
                                                 {0x2, 20},
                                                 {0x4, 53},
                                                 {0x8, 28},
                                                 {0x10, 9},
                                                 {0x20, 52},
                                                 {0x40, 18},
                                                 {0x100, 1},
                                                 {0x200, 48},
                                                 {0x800, 32},
                                                 {0x1000, 55},
                                                 {0x8000, 3},
                                                 {0x40000, 1},
                                                 {0x80000000, 20}}));
    EXPECT_EQ(map.at("get_cin"), 0x8000u);
    EXPECT_EQ(map.at("garbage_collect"), 0x80000000u);
    EXPECT_EQ(map.at("string_create_from_pointer"), 0x40000u);
    EXPECT_EQ(map.at("DATE_TIME_FORMAT_HTTP"), 0x200u);
    for (const char* missing : {"GET_CIN", "spec::NEWLINE_CR", "compression_method", "KEY_A"})
        EXPECT_FALSE(map.contains(missing)) << missing;
}

} // namespace
} // namespace ZOQ::Compiler
