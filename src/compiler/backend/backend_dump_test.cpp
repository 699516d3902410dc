#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/backend_dump.h"

namespace ZOQ::Compiler {
namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each fixture script beside its golden dump; regenerate a golden with
// zoq_backend_dump after checking the difference.
TEST(BackendDump, MatchesTheGoldenDumps) {
    const std::filesystem::path fixtures = std::filesystem::path(ZOQ_SOURCE_DIR) / "tests" / "backend";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        if (entry.path().extension() != ".zoq") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::filesystem::path golden = entry.path();
        golden.replace_extension(".dump");
        EXPECT_EQ(dump_script_lowering(entry.path()), read_text(golden));
        ++compared;
    }
    EXPECT_EQ(compared, 3);
}

} // namespace
} // namespace ZOQ::Compiler
