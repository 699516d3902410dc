/*
 * Builds small .aar files with the project's own zip writer, runs them through the library intake
 * and checks both the returned inputs and the files on disk. One test covers a full archive next
 * to a plain jar, one covers manifests that have no application content, and one covers libraries
 * that must be refused. Each test works in its own scratch folder.
 */
#include "android_package/android_libraries.h"
#include "android_package/zip_archive.h"

#include "support/scratch_directory.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

namespace {

// ASSERT_TRUE returns from the enclosing function, which is why this helper is void. A failure
// here ends the helper and marks the test failed, but the calling test goes on.
void write_archive(const fs::path& path, const std::vector<ZipEntry>& entries) {
    Result<ZipSections> sections = write_zip(entries);
    ASSERT_TRUE(sections) << sections.error();
    write_file(path, joined_archive(*sections));
}

// Carries the application id placeholder and tools attributes on both a permission and the
// application element, so that replacing and stripping are both exercised.
constexpr char library_manifest[] =
    "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\"\n"
    "    xmlns:tools=\"http://schemas.android.com/tools\" package=\"com.lib.x\">\n"
    "  <uses-permission android:name=\"${applicationId}.permission.C2D\" tools:node=\"merge\"/>\n"
    "  <uses-permission android:name=\"android.permission.INTERNET\"/>\n"
    "  <application tools:ignore=\"x\">\n    <service android:name=\"com.lib.x.Sync\"/>\n  </application>\n"
    "</manifest>\n";

} // namespace

TEST(AndroidLibraries, AarUnpacksIntoItsListPosition) {
    ScratchDirectory scratch;
    write_file(scratch / "game/a.jar", "jar a");
    // Mixes entries that must be taken in with near misses: a text file in libs/, a folder entry,
    // a path that climbs out of res/, a file directly in jni/ and a name outside the known
    // folders.
    write_archive(scratch / "game/b.aar", {{"AndroidManifest.xml", library_manifest},
                                           {"libs/x.jar", "jar x"},
                                           {"classes.jar", "jar classes"},
                                           {"libs/Upper.JAR", "jar upper"},
                                           {"libs/notes.txt", "ignored"},
                                           {"res/values/strings.xml", "<resources/>", true},
                                           {"res/../escape.xml", "never written"},
                                           {"res/drawable/", ""},
                                           {"jni/arm64-v8a/libfoo.so", "foo"},
                                           {"jni/readme.txt", "ignored"},
                                           {"assets/sound/a.ogg", "ogg"},
                                           {"proguard.txt", "ignored"}});
    ProjectSettingsFile settings;
    // Uses both separators, blanks around the names and a blank last item, which must not become a
    // path.
    settings.lines = {"[build]", "android_libraries= a.jar;b.aar , "};
    std::vector<fs::path> listed = library_list(settings, scratch / "game");
    ASSERT_EQ(listed, (std::vector<fs::path>{scratch / "game/a.jar", scratch / "game/b.aar"}));

    const fs::path work = scratch / "work";
    Result<LibraryInputs> taken = take_in_libraries(listed, work, "com.example.game");
    ASSERT_TRUE(taken) << taken.error();
    // The plain jar comes first as listed. The archive's jars follow in name order rather than in
    // the order written, and uppercase sorts before lowercase, so Upper.JAR precedes x.jar. The
    // folder is aar1 because the jar took position 0.
    EXPECT_EQ(taken->jars, (std::vector<fs::path>{scratch / "game/a.jar", work / "aar1/jars/classes.jar",
                                                  work / "aar1/jars/libs/Upper.JAR", work / "aar1/jars/libs/x.jar"}));
    EXPECT_EQ(read_file(work / "aar1/jars/libs/x.jar"), "jar x");
    EXPECT_EQ(taken->packages, std::vector<std::string>{"com.lib.x"});
    EXPECT_EQ(taken->resource_folders, std::vector<fs::path>{work / "aar1/res"});
    EXPECT_EQ(read_file(work / "aar1/res/values/strings.xml"), "<resources/>");
    // This is where "res/../escape.xml" would end up if it were unpacked.
    EXPECT_FALSE(fs::exists(work / "aar1/escape.xml"));
    // Only the ABI folder counts; jni/readme.txt must not create an entry of its own.
    EXPECT_EQ(taken->native.size(), 1u);
    EXPECT_EQ(taken->native["arm64-v8a"], (std::vector<NamedBytes>{{"libfoo.so", "foo"}}));
    EXPECT_EQ(taken->assets, (std::vector<NamedBytes>{{"sound/a.ogg", "ogg"}}));
    // The placeholder is filled in, and tools:node is gone together with the blank before it.
    EXPECT_EQ(taken->manifest_additions, "\n<uses-permission android:name=\"com.example.game.permission.C2D\"/>"
                                         "\n<uses-permission android:name=\"android.permission.INTERNET\"/>");
    // The first line break is added by the intake; the second is the one behind the opening
    // application tag.
    EXPECT_EQ(taken->application_additions, "\n\n    <service android:name=\"com.lib.x.Sync\"/>\n  ");
}

TEST(AndroidLibraries, ManifestsWithoutApplicationContent) {
    ScratchDirectory scratch;
    // The first manifest closes its application element at once, the second never closes it.
    // Neither has content to cut out, and neither may fail the library.
    for (const char* manifest : {"<manifest package=\"p.q\"><application android:label=\"x\"/></manifest>",
                                 "<manifest><application></manifest>"}) {
        write_archive(scratch / "l.aar", {{"AndroidManifest.xml", manifest}});
        Result<LibraryInputs> taken = take_in_libraries({scratch / "l.aar"}, scratch / "work", "com.example.game");
        ASSERT_TRUE(taken) << taken.error();
        EXPECT_EQ(taken->application_additions, "") << manifest;
        EXPECT_TRUE(taken->resource_folders.empty());
    }
}

TEST(AndroidLibraries, RefusedLibraries) {
    ScratchDirectory scratch;
    write_file(scratch / "broken.aar", "not a zip archive");
    write_file(scratch / "notes.txt", "text");
    // A long run of one letter, so the compressed data is far shorter than the 4000 bytes it
    // stands for.
    Result<ZipSections> sections = write_zip({{"classes.jar", std::string(4000, 'c')}});
    ASSERT_TRUE(sections);
    std::string damaged = joined_archive(*sections);
    // A local header is 30 bytes plus the 11 of "classes.jar". A first byte of 0xff selects the
    // reserved deflate block type, so inflating fails at once while the archive's directory stays
    // readable.
    damaged.replace(30 + 11, 8, std::string(8, '\xff')); // the deflated data after the local header
    write_file(scratch / "damaged.aar", damaged);
    struct Case {
        fs::path library;
        std::string message;
    };
    // A missing .jar is reported as not found, but a missing .aar as unreadable, because archives
    // are opened without a separate check that they exist.
    for (const Case& c : std::vector<Case>{
             {scratch / "notes.txt", "build.android_libraries accepts .jar and .aar files: "},
             {scratch / "missing.jar", "the Android library " + (scratch / "missing.jar").string() + " was not found"},
             {scratch / "missing.aar", "unable to read the Android library "},
             {scratch / "broken.aar", "unable to read the Android library "},
             {scratch / "damaged.aar", "unable to read the Android library "},
         }) {
        Result<LibraryInputs> taken = take_in_libraries({c.library}, scratch / "work", "com.example.game");
        ASSERT_FALSE(taken) << c.library;
        // Only the start is compared, since some messages go on with the path; the next check
        // makes sure the path is named.
        EXPECT_EQ(taken.error().substr(0, c.message.size()), c.message);
        EXPECT_NE(taken.error().find(c.library.string()), std::string::npos) << taken.error();
    }
}

} // namespace ZOQ::Compiler::Android
