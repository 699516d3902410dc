// The names the SDK texts let scripts use, as golden listings: a change of the SDK's layout that
// adds or drops a name shows up here. After an intended change, copy the ".actual" files that a
// failing run writes into the build folder over the listings.
#include "registry/sdk_identifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace ZOQ::Compiler {
namespace {

std::string listing(const std::unordered_set<std::string>& words) {
    std::vector<std::string> sorted(words.begin(), words.end());
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (const std::string& word : sorted) text += word + "\n";
    return text;
}

void expect_golden(const std::unordered_set<std::string>& words, const std::string& name) {
    std::ifstream golden(std::string(ZOQ_SOURCE_DIR) + "/tests/sdk/" + name);
    std::stringstream expected;
    expected << golden.rdbuf();
    const std::string actual = listing(words);
    if (actual != expected.str()) {
        const std::string written = std::string(ZOQ_BINARY_DIR) + "/" + name + ".actual";
        std::ofstream(written) << actual;
        ADD_FAILURE() << name << " differs from the SDK texts; the current listing is in " << written;
    }
}

TEST(SdkIdentifierSets, MatchTheGoldenListings) {
    expect_golden(sdk_identifier_set(), "sdk_identifiers.golden");
    expect_golden(api_header_identifier_set(), "api_header_identifiers.golden");
}

TEST(SdkIdentifierSets, ColumnZeroDeclarationsCount) {
    for (const char* name : {"zoq_managed_object", "print", "println", "zoq_deref", "zoq_make_handle", "string", "ARGS",
                             "ZOQ_NATIVE_STATEMENT_TICK", "get_exception_info", "zoq_run_program"})
        EXPECT_TRUE(is_api_header_identifier(name)) << name;
    // Declared inside classes and functions: words of the texts, not names.
    for (const char* name : {"insert_last", "sort_ascending", "quarter"}) {
        EXPECT_FALSE(is_api_header_identifier(name)) << name;
        EXPECT_TRUE(is_sdk_identifier(name)) << name;
    }
}

} // namespace
} // namespace ZOQ::Compiler
