/*
 * Runs check_plugin_interfaces on manifests built in memory, with one interface file written to a
 * scratch directory and another only declared, and compares the results and the exact error texts.
 */
#include "native/plugin_interface_check.h"

#include <gtest/gtest.h>

#include "support/scratch_directory.h"

namespace ZOQ::Compiler {
namespace {

TEST(PluginInterfaceCheck, EachFileOnceAndEveryUnservedRequestReported) {
    ScratchDirectory scratch;
    write_file(scratch / "api.zoq", "void beep();\n");
    const auto manifest = [&](const char* name, const char* interface) {
        PluginManifest record;
        record.name = name;
        record.interface = interface;
        record.aliases = {std::string(name) + "_alias"};
        record.folder = scratch.path();
        return record;
    };
    const std::vector<PluginManifest> manifests{manifest("audio", "api.zoq"), manifest("bare", ""),
                                                manifest("gone", "gone.zoq")};
    std::vector<std::string> errors;
    // AUDIO matches without regard to case and audio_alias leads to the same path, so both give
    // one file; bare has no interface and gives neither a file nor an error.
    const std::vector<PluginInterfaceFile> files =
        check_plugin_interfaces(manifests, {"Foo", "AUDIO", "bare", "gone", "audio_alias"}, &errors);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].plugin_name, "audio");
    EXPECT_EQ(files[0].path, scratch / "api.zoq");
    EXPECT_EQ(files[0].text, "void beep();\n");
    EXPECT_EQ(errors, (std::vector<std::string>{"plugin 'Foo' has no matching manifest",
                                                "plugin 'gone' declares missing interface 'gone.zoq'"}));
    // Without an error list the unknown Foo is dropped silently.
    EXPECT_EQ(check_plugin_interfaces(manifests, {"Foo", "audio"}).size(), 1u);
    EXPECT_TRUE(check_plugin_interfaces(manifests, {}, &errors).empty());
    // The empty request added nothing to the two errors of the first call.
    EXPECT_EQ(errors.size(), 2u);
}

} // namespace
} // namespace ZOQ::Compiler
