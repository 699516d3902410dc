/*
 * Runs build_package end to end on a small project in a scratch directory and judges the outcome
 * from outside: by the entries and order of the archive, by error texts, by files left in the work
 * folder, and by apksigner, jarsigner and aapt where they are used. AndroidProject lays out the
 * sources and fills a request that works as it stands; the tests then rewrite game.ini, add files
 * or set SDK and JDK folders. Several tests call build_package more than once on the same request,
 * so later calls meet the work folder, outputs and settings of earlier ones. Refusals that need no
 * tools are checked before the skip for absent tools, so they run on any machine.
 */
#include "android/java_test_support.h"
#include "android_package/android_package_test_support.h"
#include "android_package/build_package.h"
#include "android_package/elf_needed.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

namespace {

// A project with a libmain.so that needs libhelper.so (and nothing else).
struct AndroidProject {
    ScratchDirectory scratch;
    PackageRequest request;
    // Collects what build_package passes to notify, over all builds made with this project; the
    // release test relies on that running total.
    std::vector<std::string> notices;

    AndroidProject() {
        write_file(scratch / "game/game.zoq", "void main() {}\n");
        // The icon's name and extension are in mixed case on purpose: the package must hold it as
        // res/drawable/icon.jpg. The version code 12 comes back in the badging check of the custom
        // manifest test, which repeats it in its own settings.
        write_file(scratch / "game/game.ini",
                   "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=art/Icon.JPEG\n"
                   "product_version_code=12\n");
        write_file(scratch / "game/art/Icon.JPEG", "\xff\xd8\xff jpeg bytes");
        write_file(scratch / "target/java/classes.dex", "dex\n035 engine");
        write_file(scratch / "build/helper.c", "int helper(void) { return 1; }\n");
        write_file(scratch / "build/main.c", "int helper(void);\nint run(void) { return helper(); }\n");
        std::string lib = (scratch / "lib_android/arm64-v8a").string();
        fs::create_directories(lib);
        // The helper is built first because main links against it through -L and -lhelper. The
        // soname is what the linker records as needed in libmain.so, and -nostdlib keeps the C
        // library out of that list, so it holds libhelper.so alone. The libraries are for whatever
        // target cc has by default; arm64-v8a is only the folder name here.
        CommandOutput built = run_command("cd " + (scratch / "build").string() + " && cc -shared -nostdlib -fPIC " +
                                          "-Wl,-soname,libhelper.so -o " + lib + "/libhelper.so helper.c && " +
                                          "cc -shared -nostdlib -fPIC -o libmain.so main.c -L" + lib + " -lhelper");
        // An ASSERT macro returns from the function, which a constructor does not allow, so a
        // failed compile is recorded and the set-up goes on.
        EXPECT_EQ(built.status, 0) << built.text;
        write_file(scratch / "packs/sounds.dat", "pack");
        request.script_path = scratch / "game/game.zoq";
        request.native_libraries = {{"arm64-v8a", scratch / "build/libmain.so"}};
        request.target_dir = scratch / "target";
        request.library_dir = scratch / "lib_android";
        request.apk_path = scratch / "out/game.apk";
        request.work_dir = scratch / "staging/android-work";
        request.user_settings_dir = scratch / "settings";
        // The same asset name is given twice, the second time with a source that does not exist.
        // The build succeeds only if the first entry wins and the repeat is dropped without its
        // file being needed.
        request.assets = {{"zoq_embedded/sounds", scratch / "packs/sounds.dat"},
                          {"zoq_embedded/sounds", scratch / "missing"}};
        request.generated_assets = {{"zoq_embedded/index", "sounds\n"}};
        // The callback holds a pointer to this object. A copy or move of AndroidProject would keep
        // writing to the notices of the source object, so keep it as a plain local variable in the
        // test.
        request.notify = [this](const std::string& text) { notices.push_back(text); };
        // Only the folder of the APK is made in advance; the work and settings folders are left to
        // build_package. The SDK and JDK folders stay empty in the request until a test sets them.
        fs::create_directories(scratch / "out");
    }
};

// Without apksigner this returns quietly, so a pass then says nothing about the signature. The
// minimum version 28 equals the --min-api value expected for d8; from that level on, apksigner
// does not demand the old JAR-style signature.
void expect_verified(const fs::path& apk) {
    if (!tool_available("apksigner")) return;
    CommandOutput verified = run_command("apksigner verify --min-sdk-version 28 " + apk.string());
    EXPECT_EQ(verified.status, 0) << verified.text;
}

// Stands in for d8: records its arguments beside its output folder and
// writes two dex files.
Result<void> make_stub_d8(const fs::path& build_tools, const fs::path& scratch_folder) {
    // Package and class name are those of the real d8 entry point, so the same launch command
    // reaches the stub. The record goes beside the output folder: with --output work/dex it is
    // work/d8-arguments.txt, one argument per line and no newline at the end, which the exact and
    // ends_with comparisons depend on. Files.write creates no folders, so the caller must have
    // made the output folder.
    write_file(scratch_folder / "com/android/tools/r8/D8.java",
               "package com.android.tools.r8;\nimport java.nio.file.*;\npublic class D8 {\n"
               "  public static void main(String[] a) throws Exception {\n"
               "    Path out = Paths.get(a[java.util.Arrays.asList(a).indexOf(\"--output\") + 1]);\n"
               "    Files.write(out.resolveSibling(\"d8-arguments.txt\"), String.join(\"\\n\", a).getBytes());\n"
               "    Files.write(out.resolve(\"classes.dex\"), \"dex one\".getBytes());\n"
               "    Files.write(out.resolve(\"classes2.dex\"), \"dex two\".getBytes()); } }\n");
    fs::create_directories(build_tools / "lib");
    // The archive is made from inside the scratch folder so that its entries begin with com/, as
    // class lookup requires.
    CommandOutput built =
        run_command("cd " + scratch_folder.string() + " && javac com/android/tools/r8/D8.java && jar cf " +
                    (build_tools / "lib/d8.jar").string() + " com");
    // Tool failures go back as an error holding the tool's own text, since ASSERT macros cannot be
    // used in a function that returns a value; callers assert on the result.
    if (built.status != 0) return fail(built.text);
    return {};
}

} // namespace

TEST(ElfNeeded, ReadsNeededNamesAndSurvivesDamage) {
    AndroidProject project;
    std::string library = read_file(project.scratch / "build/libmain.so");
    // Comparing the whole list also shows that no other library, such as the C library, is
    // reported.
    EXPECT_EQ(elf_needed_libraries(library), std::vector<std::string>{"libhelper.so"});
    EXPECT_TRUE(elf_needed_libraries("not an elf file").empty());
    // In a 64-bit ELF file the header takes 64 bytes and a program header 56. Cutting at 100 bytes
    // keeps a valid header but only 36 bytes of what follows, so the tables it points to are
    // incomplete; the reader must give an empty list instead of reading past the end.
    EXPECT_TRUE(elf_needed_libraries(library.substr(0, 100)).empty());
}

// The request has no SDK or JDK folder here, so the manifest, resource table and signature must be
// made without them.
TEST(BuildPackage, DebugPackageNeedsNoComponents) {
    AndroidProject project;
    project.request.debug = true;
    std::vector<fs::path> outputs;
    Result<void> built = build_package(project.request, outputs);
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(outputs, std::vector<fs::path>{project.request.apk_path});
    expect_verified(project.request.apk_path);
    // unzip -Z1 prints bare entry names in archive order, so this one comparison fixes both
    // content and order. libhelper.so is there because libmain.so needs it, and the asset that was
    // requested twice appears once.
    CommandOutput listed = run_command("unzip -Z1 " + project.request.apk_path.string());
    EXPECT_EQ(listed.text, "AndroidManifest.xml\nresources.arsc\nres/drawable/icon.jpg\nclasses.dex\n"
                           "lib/arm64-v8a/libhelper.so\nlib/arm64-v8a/libmain.so\nassets/zoq_embedded/sounds\n"
                           "assets/zoq_embedded/index\n");
    // A debug build must leave the project folder without a key store; the release test finds one
    // under this very name.
    EXPECT_FALSE(fs::exists(project.scratch / "game/game.jks"));

    // The dependency was found a moment ago; with it gone the build must fail and name both the
    // library and the ABI folder searched, not leave it out of the package.
    fs::remove(project.scratch / "lib_android/arm64-v8a/libhelper.so");
    Result<void> missing = build_package(project.request, outputs);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "the Android library libhelper.so that the program needs is missing in " +
                                   (project.scratch / "lib_android/arm64-v8a").string());
}

TEST(BuildPackage, ReleaseWritesApkAndBundleWithTheProjectKey) {
    AndroidProject project;
    project.request.jdk_dir = jdk_folder();
    if (project.request.jdk_dir.empty() || !fs::exists(debian_aapt2)) GTEST_SKIP() << "javac or aapt2 is not installed";
    project.request.sdk_dir = project.scratch / "sdk";
    Result<void> sdk = make_bundle_sdk(project.request.sdk_dir, project.scratch / "stub");
    ASSERT_TRUE(sdk) << sdk.error();

    // The first pass creates game.jks and writes the signature settings to game.ini; the second
    // must read them back and reuse the key. A fresh outputs list in each pass makes the expected
    // count two: the APK and the bundle.
    for (int build = 0; build < 2; ++build) {
        std::vector<fs::path> outputs;
        Result<void> built = build_package(project.request, outputs);
        ASSERT_TRUE(built) << built.error();
        EXPECT_EQ(outputs.size(), 2u);
        expect_verified(project.request.apk_path);
    }
    EXPECT_EQ(project.notices.size(), 1u) << "only the first release build creates the key";
    ASSERT_TRUE(fs::exists(project.scratch / "game/game.jks"));
    std::string settings = read_file(project.scratch / "game/game.ini");
    // The subject CN=Game is derived from product_name, and the certificate is stored as a bare
    // file name, relative to the script's folder. The match stops at "pass:" because the password
    // itself is not known to the test.
    EXPECT_NE(settings.find("android_signature_info=CN=Game\nandroid_signature_cert=game.jks\n"
                            "android_signature_password=pass:"),
              std::string::npos)
        << settings;
    // The offset 5 skips the characters of "pass:", and the next 32 are taken as the password text
    // to look for. If "pass:" were absent, npos + 5 would wrap to 4 and unrelated text would be
    // compared, but the check above would already have failed.
    for (const std::string& notice : project.notices)
        EXPECT_EQ(notice.find(settings.substr(settings.find("pass:") + 5, 32)), std::string::npos)
            << "the password is never shown";
    // A bundle carries a JAR signature, hence jarsigner. It also ends normally for an unsigned
    // archive and merely says so, which is why the text is matched and not the exit status.
    CommandOutput verified = run_command(project.request.jdk_dir.string() + "/bin/jarsigner -verify " +
                                         (project.scratch / "out/game.aab").string());
    EXPECT_NE(verified.text.find("jar verified."), std::string::npos) << verified.text;

    // This replaces the whole file, including the signature settings written by the builds above.
    // The archive extra.aar is not created anywhere, so the next build must stop on it.
    write_file(project.scratch / "game/game.ini", "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\n"
                                                  "android_icon=\nandroid_libraries=extra.aar\n");
    std::vector<fs::path> outputs;
    Result<void> refused = build_package(project.request, outputs);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "unable to read the Android library " + (project.scratch / "game/extra.aar").string());
}

// A custom manifest and a resource folder go through Debian's aapt2, linked
// against the platform's framework resources.
TEST(BuildPackage, CustomManifestAndResourcesAreLinkedByAapt2) {
    const fs::path framework = "/usr/share/android-framework-res/framework-res.apk";
    AndroidProject project;
    project.request.debug = true;
    project.request.sdk_dir = project.scratch / "sdk";
    project.request.jdk_dir = jdk_folder();
    std::vector<fs::path> outputs;
    write_file(project.scratch / "game/game.ini", "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\n"
                                                  "android_icon=art/Icon.JPEG\nproduct_version_code=12\n"
                                                  "android_manifest=custom.xml\nandroid_resources=res\n");
    // The SDK folder is named in the request but does not exist yet, so a custom manifest must be
    // refused with a hint at the components. This needs no tools and therefore comes before the
    // skip.
    Result<void> missing = build_package(project.request, outputs);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("need the Android components"), std::string::npos) << missing.error();
    if (!fs::exists(framework) || !fs::exists(debian_aapt2) || project.request.jdk_dir.empty())
        GTEST_SKIP() << "aapt2, the framework resources or the JDK is not installed";
    // The folders follow the layout of an Android SDK. The framework package can take the place of
    // android.jar because linking needs only its compiled resources, not classes.
    fs::create_directories(project.scratch / "sdk/build-tools/35.0.0");
    fs::copy_file(debian_aapt2, project.scratch / "sdk/build-tools/35.0.0/aapt2");
    fs::create_directories(project.scratch / "sdk/platforms/android-35");
    fs::copy_file(framework, project.scratch / "sdk/platforms/android-35/android.jar");
    // The package org.other and version code 1 differ from the project's settings on purpose. The
    // badging below must show com.example.game and 12, which proves that the settings override the
    // custom manifest.
    write_file(project.scratch / "game/custom.xml",
               "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"org.other\" "
               "android:versionCode=\"1\">\n  <application android:label=\"@string/title\"/>\n</manifest>\n");
    write_file(project.scratch / "game/res/values/strings.xml",
               "<resources><string name=\"title\">Linked Title</string></resources>\n");
    // The explicit length and the count constructor are needed for the zero bytes, which would end
    // a plain C string. The icon becomes 4 + 64 = 68 bytes long.
    write_file(project.scratch / "game/art/Icon.JPEG", std::string("\xff\xd8\xff\xe0", 4) + std::string(64, '\0'));

    Result<void> built = build_package(project.request, outputs);
    ASSERT_TRUE(built) << built.error();
    expect_verified(project.request.apk_path);
    CommandOutput badging = run_command("aapt dump badging " + project.request.apk_path.string());
    EXPECT_NE(badging.text.find("package: name='com.example.game' versionCode='12'"), std::string::npos)
        << badging.text;
    // The label is a reference to @string/title, so this text appears only if the project's
    // resource folder was compiled and linked in.
    EXPECT_NE(badging.text.find("application-label:'Linked Title'"), std::string::npos) << badging.text;
    CommandOutput listed = run_command("unzip -Z1 " + project.request.apk_path.string());
    // Compares everything ahead of classes.dex. The icon comes before resources.arsc here, while
    // the debug package made without aapt2 has them the other way round, so the two expected lists
    // cannot be shared.
    EXPECT_EQ(listed.text.substr(0, listed.text.find("classes.dex")),
              "AndroidManifest.xml\nres/drawable/icon.jpg\nresources.arsc\n")
        << listed.text;
}

TEST(BuildPackage, AdditionsJoinTheGeneratedManifest) {
    const fs::path framework = "/usr/share/android-framework-res/framework-res.apk";
    AndroidProject project;
    project.request.debug = true;
    project.request.sdk_dir = project.scratch / "sdk";
    project.request.jdk_dir = jdk_folder();
    write_file(project.scratch / "game/game.ini", "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\n"
                                                  "android_icon=\nandroid_manifest_additions=more.xml\n"
                                                  "android_application_additions=app.xml\n");
    // The element before the open comment is valid. Pasted in as it stands, the comment would
    // swallow the rest of the manifest, closing tag included, so the addition must be refused with
    // its setting and file named.
    write_file(project.scratch / "game/more.xml", "<uses-permission android:name=\"android.permission.CAMERA\"/>\n"
                                                  "<!-- never closed\n");
    // The tools namespace and its attribute are there to be removed: the expected element keeps
    // only the android attributes.
    write_file(project.scratch / "game/app.xml",
               "<meta-data android:name=\"engine\" android:value=\"zoq\" xmlns:tools=\"t\" tools:replace=\"x\"/>\n");
    std::vector<fs::path> outputs;
    Result<void> broken = build_package(project.request, outputs);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), "build.android_manifest_additions " + (project.scratch / "game/more.xml").string() +
                                  " holds an unterminated comment");
    if (!fs::exists(framework) || !fs::exists(debian_aapt2) || project.request.jdk_dir.empty())
        GTEST_SKIP() << "aapt2, the framework resources or the JDK is not installed";
    fs::create_directories(project.scratch / "sdk/build-tools/35.0.0");
    fs::copy_file(debian_aapt2, project.scratch / "sdk/build-tools/35.0.0/aapt2");
    fs::create_directories(project.scratch / "sdk/platforms/android-35");
    fs::copy_file(framework, project.scratch / "sdk/platforms/android-35/android.jar");
    write_file(project.scratch / "game/more.xml", "<uses-permission android:name=\"android.permission.CAMERA\"/>\n");
    Result<void> built = build_package(project.request, outputs);
    // The generated manifest is read before the build result is asserted. It is written to the
    // work folder ahead of linking, so its text can be checked even where aapt2 then rejects it.
    std::string text = read_file(project.request.work_dir / "AndroidManifest.xml");
    // Manifest additions belong between the end of the application element and the end of the
    // manifest; application additions, checked next, go just inside the application's closing tag.
    EXPECT_NE(
        text.find("  </application>\n\n<uses-permission android:name=\"android.permission.CAMERA\"/>\n</manifest>\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("<meta-data android:name=\"engine\" android:value=\"zoq\"/>\n  </application>"),
              std::string::npos)
        << text;
    // Debian's aapt2 predates the <queries> element that every generated manifest has.
    if (!built && built.error().find("unexpected element <queries>") != std::string::npos)
        GTEST_SKIP() << "this aapt2 does not know <queries>";
    ASSERT_TRUE(built) << built.error();
    expect_verified(project.request.apk_path);
    CommandOutput tree = run_command("aapt dump xmltree " + project.request.apk_path.string() + " AndroidManifest.xml");
    EXPECT_NE(tree.text.find("\"android.permission.CAMERA\""), std::string::npos) << tree.text;
    EXPECT_NE(tree.text.find("E: meta-data"), std::string::npos) << tree.text;
    EXPECT_NE(tree.text.find("\"com.davirovod.ZOQActivity\""), std::string::npos) << tree.text;
    // Looks at the linked manifest as well, so neither the namespace declaration nor the attribute
    // may survive into the package.
    EXPECT_EQ(tree.text.find("tools"), std::string::npos) << tree.text;
}

// A .jar library goes through d8 (a stub that records its arguments and
// writes two dex files).
TEST(BuildPackage, JarLibrariesAreDexedByD8) {
    AndroidProject project;
    project.request.debug = true;
    project.request.sdk_dir = project.scratch / "sdk";
    project.request.jdk_dir = jdk_folder();
    // Both separators and a blank entry are tried at once: "libs/extra.jar; ,missing.jar" must
    // yield libs/extra.jar and missing.jar, with the lone space between them ignored.
    write_file(project.scratch / "game/game.ini", "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\n"
                                                  "android_icon=\nandroid_libraries=libs/extra.jar; ,missing.jar\n");
    write_file(project.scratch / "game/libs/extra.jar", "jar");
    std::vector<fs::path> outputs;
    // The SDK folder does not exist at this point, so the absent library must be reported ahead of
    // any absent component.
    Result<void> missing = build_package(project.request, outputs);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "the Android library " + (project.scratch / "game/missing.jar").string() + " was not found");
    if (project.request.jdk_dir.empty() || !fs::exists(debian_aapt2)) GTEST_SKIP() << "javac or aapt2 is not installed";
    write_file(project.scratch / "game/game.ini", "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\n"
                                                  "android_icon=\nandroid_libraries=libs/extra.jar\n");
    // An empty file is enough for aapt2, as this project has no custom manifest or resources to
    // link; android.jar is only passed on by path, and the stub d8 does not open it.
    write_file(project.scratch / "sdk/build-tools/35.0.0/aapt2", "");
    write_file(project.scratch / "sdk/platforms/android-35/android.jar", "platform");
    Result<void> d8 = make_stub_d8(project.scratch / "sdk/build-tools/35.0.0", project.scratch / "d8");
    ASSERT_TRUE(d8) << d8.error();

    Result<void> packaged = build_package(project.request, outputs);
    ASSERT_TRUE(packaged) << packaged.error();
    const fs::path& work = project.request.work_dir;
    // The exact order matters: options first, then the engine's classes, then the libraries.
    // Everything goes through a single d8 run, whose output in work/dex replaces the engine's dex
    // file in the package.
    EXPECT_EQ(read_file(work / "d8-arguments.txt"),
              "--debug\n--min-api\n28\n--lib\n" + (project.scratch / "sdk/platforms/android-35/android.jar").string() +
                  "\n--output\n" + (work / "dex").string() + "\n" + (work / "zoq-classes.dex").string() + "\n" +
                  (project.scratch / "game/libs/extra.jar").string());
    // The engine's dex file must reach d8 unchanged under its new name.
    EXPECT_EQ(read_file(work / "zoq-classes.dex"), "dex\n035 engine");
    CommandOutput listed = run_command("unzip -Z1 " + project.request.apk_path.string());
    // With no icon there is no resource table, so the dex files follow the manifest directly. Both
    // files written by the stub must be packaged, not just the first.
    EXPECT_NE(listed.text.find("AndroidManifest.xml\nclasses.dex\nclasses2.dex\nlib/"), std::string::npos)
        << listed.text;
    expect_verified(project.request.apk_path);
}

// An Android archive with classes, resources, native files and assets, the
// project's resource folder, a custom manifest and generated subclasses: real
// aapt2 and javac, the stub d8. The platform is Debian's framework resources
// with the stub classes added; the stub classes also serve as zoq-api.jar.
TEST(BuildPackage, AndroidArchivesAndSubclassesGoThroughTheTools) {
    const fs::path framework = "/usr/share/android-framework-res/framework-res.apk";
    AndroidProject project;
    project.request.debug = true;
    project.request.sdk_dir = project.scratch / "sdk";
    project.request.jdk_dir = jdk_folder();
    if (!fs::exists(framework) || !fs::exists(debian_aapt2) || project.request.jdk_dir.empty())
        GTEST_SKIP() << "aapt2, the framework resources or the JDK is not installed";
    ASSERT_FALSE(stub_android_jar().empty()) << "the stub android.jar does not build";
    const fs::path sdk = project.scratch / "sdk";
    fs::create_directories(sdk / "build-tools/35.0.0");
    fs::copy_file(debian_aapt2, sdk / "build-tools/35.0.0/aapt2");
    const fs::path platform = sdk / "platforms/android-35/android.jar";
    fs::create_directories(platform.parent_path());
    fs::copy_file(framework, platform);
    // The stub classes are unpacked and then added to the copied framework package, which leaves
    // the installed one untouched. The merged file serves aapt2 with resources and javac with
    // classes.
    CommandOutput merged = run_command(
        "mkdir -p " + (project.scratch / "stub").string() + " && cd " + (project.scratch / "stub").string() +
        " && jar xf " + stub_android_jar().string() + " && jar uf " + platform.string() + " android com");
    ASSERT_EQ(merged.status, 0) << merged.text;
    fs::copy_file(stub_android_jar(), project.scratch / "target/java/zoq-api.jar");
    Result<void> d8 = make_stub_d8(sdk / "build-tools/35.0.0", project.scratch / "d8");
    ASSERT_TRUE(d8) << d8.error();

    write_file(project.scratch / "game/game.ini",
               "[build]\nproduct_identifier=com.example.game\nproduct_name=Game\nandroid_icon=\n"
               "android_manifest=custom.xml\nandroid_resources=res\nandroid_libraries=libs/extra.jar;libs/lib.aar\n"
               "android_subclasses=subclasses.txt\n");
    write_file(project.scratch / "game/custom.xml",
               "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"com.example.game\">\n"
               "  <application android:label=\"@string/title\"/>\n</manifest>\n");
    // The title refers to library_title, which only the Android archive below defines. Linking
    // works only if project and library resources are joined, and the label "Library Title" in the
    // badging confirms it.
    write_file(project.scratch / "game/res/values/strings.xml",
               "<resources><string name=\"title\">@string/library_title</string></resources>\n");
    // A manifest is all this JAR holds. The same bytes serve as extra.jar and as the archive's
    // classes.jar, which is enough because the stub d8 only records paths.
    Result<ZipSections> jar = write_zip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"}});
    ASSERT_TRUE(jar);
    write_file(project.scratch / "game/libs/extra.jar", joined_archive(*jar));
    write_file(project.scratch / "game/subclasses.txt", "com.example.Tap extends android.view.View\n");
    // Each part has its own destination: the package name com.lib.x decides where the R classes
    // go, the asset is copied, and the strings are linked. Of the two native libraries only the
    // arm64-v8a one may be packaged, because that is the only ABI in the request.
    Result<ZipSections> aar = write_zip(
        {{"AndroidManifest.xml", "<manifest package=\"com.lib.x\"><uses-permission android:name=\"X\"/></manifest>"},
         {"assets/lib.txt", "from the library"},
         {"classes.jar", joined_archive(*jar)},
         {"jni/arm64-v8a/libfoo.so", "foo"},
         {"jni/x86/libbar.so", "bar"},
         {"res/values/strings.xml", "<resources><string name=\"library_title\">Library Title</string></resources>\n"}});
    ASSERT_TRUE(aar);
    write_file(project.scratch / "game/libs/lib.aar", joined_archive(*aar));

    std::vector<fs::path> outputs;
    Result<void> built = build_package(project.request, outputs);
    ASSERT_TRUE(built) << built.error();
    expect_verified(project.request.apk_path);
    const fs::path& work = project.request.work_dir;
    std::string arguments = read_file(work / "d8-arguments.txt");
    // The text ends in the bare r-classes folder, so it matches whichever R class file comes first
    // there; the next check looks for one such class by name.
    std::string inputs = (work / "zoq-classes.dex").string() + "\n" +
                         (project.scratch / "game/libs/extra.jar").string() + "\n" +
                         (work / "aar1/jars/classes.jar").string() + "\n" + (work / "r-classes").string();
    EXPECT_NE(arguments.find(inputs), std::string::npos) << arguments;
    EXPECT_NE(arguments.find((work / "r-classes/com/lib/x/R$string.class").string()), std::string::npos) << arguments;
    // The compiled subclasses come last, after the R classes, and the recorded list has no final
    // newline, so the end of the text can be compared.
    EXPECT_TRUE(arguments.ends_with((work / "subclass-classes/com/example/Tap.class").string())) << arguments;
    CommandOutput listed = run_command("unzip -Z1 " + project.request.apk_path.string());
    // Fixes the order of the sources: the library's assets, the engine's native libraries, those
    // of the archive, then the project's assets. libfoo.so is included although libmain.so does
    // not need it.
    EXPECT_NE(listed.text.find("classes2.dex\nassets/lib.txt\nlib/arm64-v8a/libhelper.so\nlib/arm64-v8a/libmain.so\n"
                               "lib/arm64-v8a/libfoo.so\nassets/zoq_embedded/sounds\n"),
              std::string::npos)
        << listed.text;
    EXPECT_EQ(listed.text.find("libbar.so"), std::string::npos) << listed.text;
    CommandOutput badging = run_command("aapt dump badging " + project.request.apk_path.string());
    EXPECT_NE(badging.text.find("application-label:'Library Title'"), std::string::npos) << badging.text;

    // The interface method is not overridden: the generated class does not compile.
    write_file(project.scratch / "game/subclasses.txt",
               "com.example.Tap extends android.view.View implements android.view.View$OnClickListener\n");
    // OnClickListener, written with its binary name after the $, has an abstract onClick, so javac
    // must reject the class. The outputs list still holds the earlier APK path and is not looked
    // at again.
    Result<void> refused = build_package(project.request, outputs);
    ASSERT_FALSE(refused);
    // rfind with position 0 can match only at the start, so this is a prefix test: for a message
    // that begins with the phrase it gives 0, otherwise npos. The compiler's own words after it
    // may vary.
    EXPECT_EQ(refused.error().rfind("javac could not compile the generated subclasses: ", 0), 0u) << refused.error();
}

} // namespace ZOQ::Compiler::Android
