#include "driver/phases/script_module_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "support/scratch_directory.h"

namespace ZOQ::Compiler {
namespace {

TEST(ScriptModuleBridge, NativeOutputBlamesScriptLines) {
    const std::pair<const char*, std::vector<int32_t>> cases[] = {
        // Errors in the script count, carriage returns and all.
        {"/tmp/b/game.zoq:12:5: error: no member\r\ngame.zoq:30:1: fatal error: stop\n", {12, 30}},
        // An error elsewhere takes the first note in the script, not the later ones.
        {"/sdk/api/zoq.hpp:9:7: error: bad\nx.hpp:1:1: note: here\ngame.zoq:7:2: note: from\ngame.zoq:8:2: note: "
         "again\n",
         {7}},
        // A note without an error before it, another file of the same stem, no column, a huge number.
        {"game.zoq:3:1: note: lone\nmygame.zoq:4:1: error: other\ngame.zoq:5: error: short\n"
         "game.zoq:99999999999:1: error: big\ngame.zoq:x:1: error: word\n",
         {}},
    };
    for (const auto& [output, lines] : cases) EXPECT_EQ(native_error_lines(output, "game.zoq"), lines) << output;
}

TEST(ScriptModuleBridge, CachedExclusionsMustNameDeclarationsOfTheGlue) {
    ScratchDirectory scratch;
    const std::vector<std::string> owners = {"__zoq_api_a", "__zoq_api_b"};
    // Without __zoq_api_b the glue writes __zoq_api_c in its place.
    const OwnersWithout owners_without = [&](const std::vector<std::string>& names) {
        const bool b_out = std::find(names.begin(), names.end(), "__zoq_api_b") != names.end();
        return b_out ? std::vector<std::string>{"__zoq_api_a", "__zoq_api_c"} : owners;
    };
    const auto cache = [&](const std::string& text) {
        std::ofstream(scratch / "cache.txt", std::ios::binary | std::ios::trunc) << text;
        return read_cached_exclusions(scratch / "cache.txt", owners, owners_without);
    };
    EXPECT_EQ(cache(""), std::vector<std::string>{});
    EXPECT_EQ(cache("__zoq_api_b\n\n__zoq_api_a\n"), (std::vector<std::string>{"__zoq_api_b", "__zoq_api_a"}));
    EXPECT_EQ(cache("__zoq_api_b\n__zoq_api_c\n"), (std::vector<std::string>{"__zoq_api_b", "__zoq_api_c"}));
    EXPECT_EQ(cache("__zoq_api_c\n__zoq_api_b\n"), std::nullopt); // c is no declaration before b is out
    EXPECT_EQ(cache("__zoq_api_a\r\n"), std::nullopt);            // a carriage return is not part of a name
    EXPECT_EQ(cache("\x7f"
                    "ELF\x01\x02"),
              std::nullopt);
    std::filesystem::create_directory(scratch / "folder");
    EXPECT_EQ(read_cached_exclusions(scratch / "folder", owners, owners_without), std::nullopt);
}

} // namespace
} // namespace ZOQ::Compiler
