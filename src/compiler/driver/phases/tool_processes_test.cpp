/*
 * Tests the device parser on fixed text, and the capture and copy helpers with real processes and
 * files. The parser input mixes usable lines with ones that must be dropped, so the count is
 * checked before the entries are indexed. The programs used are /bin/sh and /bin/false, so no adb
 * is needed.
 */
#include "driver/phases/tool_processes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace ZOQ::Compiler;
namespace fs = std::filesystem;

TEST(AdbDevices, ParsesOnlyReadyDevicesWithTransport) {
    std::string output = "List of devices attached\n"
                         "0123 device product:p1 model:M1 device:d transport_id:7\n"
                         "4567 device transport_id:8\n"
                         "89ab device model:M2\n"
                         "cdef unauthorized model:M3 transport_id:9\n"
                         "1111 offline transport_id:10\n"
                         "2222 device product:p5 transport_id:11 transport_id:12\n"
                         "\n";
    auto devices = parse_adb_devices(output);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].description, "M1 (p1)");
    EXPECT_EQ(devices[0].transport_id, "7");
    EXPECT_EQ(devices[1].description, "4567");
    EXPECT_EQ(devices[2].description, "p5");
    // A repeated key overwrites the earlier value, so 12 wins over 11.
    EXPECT_EQ(devices[2].transport_id, "12");
}

TEST(ToolProcesses, CaptureJoinsOutputAndErrorAndReportsStatus) {
    std::string out;
    EXPECT_TRUE(run_program_capture("/bin/sh", {"-c", "echo out; echo err >&2"}, out));
    EXPECT_EQ(out, "out\nerr\n");
    // The output must arrive even when the status is not 0.
    EXPECT_FALSE(run_program_capture("/bin/sh", {"-c", "echo listed; exit 3"}, out));
    EXPECT_EQ(out, "listed\n");
    EXPECT_TRUE(list_adb_devices("/bin/false").empty());
}

TEST(ToolProcesses, CopyUnlessSame) {
    // The process id keeps the folders of simultaneous runs apart.
    fs::path root = fs::temp_directory_path() / ("zoq-copy-" + std::to_string(getpid()));
    fs::create_directories(root / "sub");
    std::ofstream(root / "a") << "new";
    std::ofstream(root / "b") << "old";
    fs::create_symlink(root / "a", root / "sub" / "link");
    // The link resolves to the source; replacing it would turn it into a regular file, which the
    // next check would notice.
    copy_file_unless_same(root / "a", root, "sub/link"); // the same file: untouched
    EXPECT_TRUE(fs::is_symlink(root / "sub" / "link"));
    copy_file_unless_same(root / "a", root, "b");
    std::ifstream in(root / "b");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "new");
    copy_file_unless_same(root / "a", root, "made/c");
    EXPECT_TRUE(fs::is_regular_file(root / "made" / "c"));
    // This path climbs out of the given root, although its target would still lie in the test
    // folder.
    EXPECT_THROW(copy_file_unless_same(root / "a", root / "sub", "../c"), std::runtime_error);
    // b is a regular file, so no folder can be made there.
    EXPECT_THROW(copy_file_unless_same(root / "a", root, "b/c"), std::runtime_error);
    fs::remove_all(root);
}
