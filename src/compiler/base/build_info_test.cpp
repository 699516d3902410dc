/*
 * Checks the build record against the released version, and its hash and times by shape, since
 * those differ from build to build.
 */
#include "base/build_info.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using namespace ZOQ::Compiler;

TEST(BuildInfo, IdentifiesThisBuild) {
    EXPECT_EQ(build_info.version, "2.1.2");
    EXPECT_EQ(build_info.version_major, 2);
    EXPECT_EQ(build_info.version_minor, 1);
    EXPECT_EQ(build_info.version_patch, 2);
    EXPECT_EQ(build_info.version_type, "stable");
    // regex_match takes no string_view, hence the std::string copy; it must match the whole text,
    // so a shortened hash fails.
    EXPECT_TRUE(std::regex_match(std::string(build_info.commit_hash), std::regex("[0-9a-f]{40}")));
    EXPECT_TRUE(
        std::regex_match(std::string(build_info.build_time),
                         std::regex("[A-Z][a-z]+day, [A-Z][a-z]+ \\d{2}, \\d{4} at \\d{2}:\\d{2}:\\d{2} [AP]M \\S+")))
        << build_info.build_time;
    EXPECT_GT(build_info.build_timestamp, 1700000000);
}
