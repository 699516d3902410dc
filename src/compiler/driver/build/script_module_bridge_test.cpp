#include "driver/build/script_module_bridge.h"

#include <gtest/gtest.h>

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
    const auto cache = [&](const std::string& text) {
        std::ofstream(scratch / "cache.txt", std::ios::binary | std::ios::trunc) << text;
        return read_cached_exclusions(scratch / "cache.txt", owners);
    };
    EXPECT_EQ(cache(""), std::vector<std::string>{});
    EXPECT_EQ(cache("__zoq_api_b\n\n__zoq_api_a\n"), (std::vector<std::string>{"__zoq_api_b", "__zoq_api_a"}));
    EXPECT_EQ(cache("__zoq_api_a\r\n"), std::nullopt); // a carriage return is not part of a name
    EXPECT_EQ(cache("\x7f"
                    "ELF\x01\x02"),
              std::nullopt);
    std::filesystem::create_directory(scratch / "folder");
    EXPECT_EQ(read_cached_exclusions(scratch / "folder", owners), std::nullopt);
}

} // namespace
} // namespace ZOQ::Compiler
