#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "semantic/semantic_dump.h"
#include "support/scratch_directory.h"

namespace ZOQ::Compiler {
namespace {

// Each fixture script beside its golden dump; a folder <name>.plugins holds
// the plugin interface headers of <name>.zoq. Regenerate a golden with
// zoq_semantic_dump [--plugin header]... after checking the difference.
TEST(SemanticDump, MatchesTheGoldenDumps) {
    const std::filesystem::path fixtures = std::filesystem::path(ZOQ_SOURCE_DIR) / "tests" / "semantic";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".zoq") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::filesystem::path golden = entry.path();
        golden.replace_extension(".golden");
        std::filesystem::path plugin_folder = entry.path();
        plugin_folder.replace_extension(".plugins");
        std::vector<std::filesystem::path> headers;
        if (std::filesystem::is_directory(plugin_folder))
            for (const auto& header : std::filesystem::directory_iterator(plugin_folder)) headers.push_back(header);
        std::sort(headers.begin(), headers.end());
        EXPECT_EQ(dump_script_declarations(entry.path(), headers), read_file(golden));
        ++compared;
    }
    EXPECT_EQ(compared, 5);
}

} // namespace
} // namespace ZOQ::Compiler
