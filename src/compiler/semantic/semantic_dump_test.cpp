#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_directory.h"
#include "semantic/semantic_dump.h"

namespace ZOQ::Compiler {
namespace {

// Each fixture script beside its golden dump; regenerate a golden with
// zoq_semantic_dump after checking the difference.
TEST(SemanticDump, MatchesTheGoldenDumps) {
    const std::filesystem::path fixtures = std::filesystem::path(ZOQ_SOURCE_DIR) / "tests" / "semantic";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".zoq") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::filesystem::path golden = entry.path();
        golden.replace_extension(".golden");
        EXPECT_EQ(dump_script_declarations(entry.path()), read_file(golden));
        ++compared;
    }
    EXPECT_EQ(compared, 4);
}

} // namespace
} // namespace ZOQ::Compiler
