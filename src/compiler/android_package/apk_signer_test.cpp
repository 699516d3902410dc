/*
 * Tests how signing keys are made, stored and loaded, and whether packages signed with them
 * verify. Key files, keystores and packages are created in a scratch directory for each test. The
 * checks that need keytool, apksigner or zipalign run only where these are installed, while the
 * rest use the library and OpenSSL alone. Many expectations compare the full error text, so
 * rewording a message means changing it here too.
 */
#include "android_package/android_package_test_support.h"
#include "android_package/apk_signer.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <sys/stat.h>

namespace ZOQ::Compiler::Android {

namespace {

// The status starts zeroed, so a path that cannot be read gives mode 0 and fails the comparisons
// with 0600 and 0700. The mask keeps only the permission bits.
mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

// The minimum of 28 matches the manifest's minSdkVersion. From Android 7.0 (24) on a v2 signature
// is enough, so apksigner does not ask for the older JAR signature.
CommandOutput verify_apk(const std::filesystem::path& apk) {
    return run_command("apksigner verify -v --min-sdk-version 28 " + apk.string());
}

} // namespace

// The second load must find the stored key instead of making another, which comparing the two keys
// shows. A different settings folder must give a different key.
TEST(SigningIdentity, DebugKeyIsMadeOncePerUserFolderOwnerOnly) {
    ScratchDirectory scratch;
    SigningIdentity first, second;
    ASSERT_TRUE(load_debug_key(scratch / "settings", first));
    ASSERT_TRUE(load_debug_key(scratch / "settings", second));
    EXPECT_EQ(EVP_PKEY_eq(first.private_key.get(), second.private_key.get()), 1);
    EXPECT_EQ(EVP_PKEY_get_bits(first.private_key.get()), 2048);
    EXPECT_EQ(mode_of(scratch / "settings" / debug_key_file_name), 0600u);
    EXPECT_EQ(mode_of(scratch / "settings"), 0700u);

    std::vector<std::string> warnings;
    auto warn = [&](const std::string& text) { warnings.push_back(text); };
    // Opens the file to other users on purpose: the first load afterwards must tighten the mode
    // and warn, and the second must find nothing left to report.
    std::filesystem::permissions(scratch / "settings" / debug_key_file_name, std::filesystem::perms(0644));
    SigningIdentity loose;
    ASSERT_TRUE(load_debug_key(scratch / "settings", loose, warn));
    ASSERT_TRUE(load_debug_key(scratch / "settings", loose, warn));
    EXPECT_EQ(mode_of(scratch / "settings" / debug_key_file_name), 0600u);
    ASSERT_EQ(warnings.size(), 1u) << "one warning, then the file is owner-only";
    EXPECT_EQ(warnings[0], "the Android debug key file " + (scratch / "settings" / debug_key_file_name).string() +
                               " could be read by other users; it is now owner-only");

    SigningIdentity other;
    ASSERT_TRUE(load_debug_key(scratch / "another user", other));
    // EVP_PKEY_eq returns 1 for equal keys and 0 or a negative value otherwise, so the test is for
    // "not 1".
    EXPECT_NE(EVP_PKEY_eq(first.private_key.get(), other.private_key.get()), 1);

    // Unreadable files must lead to an error that names the folder and the two files to remove,
    // not to a new key that silently takes their place.
    write_file(scratch / "broken" / debug_key_file_name, "not a key");
    write_file(scratch / "broken" / debug_certificate_file_name, "not a certificate");
    SigningIdentity broken;
    Result<void> loaded = load_debug_key(scratch / "broken", broken);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "the ZOQ Android debug key could not be loaded from " + (scratch / "broken").string() +
                                  " (remove android_debug_key.der and android_debug_certificate.der there to make a "
                                  "new one)");
}

TEST(SigningIdentity, DistinguishedNamesAndPasswords) {
    ScratchDirectory scratch;
    // The four cases are an unknown field beside a good one, text without an equals sign, an empty
    // string, and a field whose value is empty. Each must be refused before a keystore file
    // appears.
    for (const char* rejected : {"CN=Game, XX=1", "no fields", "", "CN="}) {
        Result<void> created = create_release_key(scratch / "refused.jks", "password", rejected);
        ASSERT_FALSE(created) << rejected;
        EXPECT_EQ(created.error(),
                  "build.android_signature_info is not a distinguished name (for example CN=My Game, O=My Company)");
        EXPECT_FALSE(std::filesystem::exists(scratch / "refused.jks"));
    }
    Result<std::string> password = make_keystore_password();
    ASSERT_TRUE(password);
    EXPECT_EQ(password->size(), 32u);
    // These characters are easily mistaken for one another when a password is copied by hand.
    EXPECT_EQ(password->find_first_of("IOl01"), std::string::npos);
}

TEST(ApkSigner, DebugAndReleasePackagesVerify) {
    ScratchDirectory scratch;
    Result<std::string> password = make_keystore_password();
    ASSERT_TRUE(password);
    std::filesystem::path keystore = scratch / "game.jks";
    // The name is untidy on purpose: lower-case keys, spaces around the equals sign and the comma,
    // an empty field and an OU without a value. The subject checked below must come out as CN and
    // O only, with the space inside "My Game" kept.
    ASSERT_TRUE(create_release_key(keystore, *password, "cn = My Game ,o=Studio,,OU="));
    EXPECT_EQ(mode_of(keystore), 0600u);
    // The password is the right one here, so the refusal comes from the file being there already.
    Result<void> again = create_release_key(keystore, *password, "CN=Other");
    EXPECT_FALSE(again) << "an existing keystore is never replaced";

    SigningIdentity release, wrong, debug;
    ASSERT_TRUE(load_release_keystore(keystore, *password, release));
    EXPECT_EQ(EVP_PKEY_get_bits(release.private_key.get()), 3072);
    char subject[256];
    X509_NAME_oneline(X509_get_subject_name(release.certificate.get()), subject, sizeof subject);
    EXPECT_STREQ(subject, "/CN=My Game/O=Studio");
    Result<void> refused = load_release_keystore(keystore, "wrong", wrong);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("(wrong build.android_signature_password?)"), std::string::npos);
    ASSERT_TRUE(load_debug_key(scratch / "settings", debug));

    Result<ZipSections> sections = write_zip(sample_package_entries(false));
    ASSERT_TRUE(sections);
    // Both packages are signed from the same sections, which works because sign_apk_v2 changes
    // only its own copy.
    ASSERT_TRUE(sign_apk_v2(scratch / "release.apk", *sections, release));
    ASSERT_TRUE(sign_apk_v2(scratch / "debug.apk", *sections, debug));
    // An archive without entries still has an end record to hash, so a block must come out,
    // closing with the 16-byte magic.
    Result<ZipSections> empty = write_zip({});
    ASSERT_TRUE(empty);
    Result<std::string> empty_block = apk_signing_block(*empty, debug);
    ASSERT_TRUE(empty_block);
    EXPECT_EQ(empty_block->substr(empty_block->size() - 16), "APK Sig Block 42");

    if (tool_available("keytool")) {
        CommandOutput listed =
            run_command("keytool -list -storetype PKCS12 -keystore " + keystore.string() + " -storepass " + *password);
        EXPECT_EQ(listed.status, 0) << listed.text;
        EXPECT_NE(listed.text.find("game,"), std::string::npos) << listed.text;
    }
    // The skip comes this late so that the checks above run on machines without apksigner too.
    if (!tool_available("apksigner")) GTEST_SKIP() << "apksigner is not installed";
    for (const char* apk : {"release.apk", "debug.apk"}) {
        CommandOutput verified = verify_apk(scratch / apk);
        EXPECT_EQ(verified.status, 0) << apk << "\n" << verified.text;
        // A zero exit status alone would not show which scheme was accepted, so the v2 line is
        // looked for as well.
        EXPECT_NE(verified.text.find("Verified using v2 scheme (APK Signature Scheme v2): true"), std::string::npos)
            << verified.text;
    }
    if (tool_available("zipalign")) {
        // Checks without changing the file: -c only verifies, 4 is the alignment in bytes for
        // uncompressed entries, and -p also asks for page alignment of uncompressed .so files.
        CommandOutput aligned = run_command("zipalign -c -p 4 " + (scratch / "release.apk").string());
        EXPECT_EQ(aligned.status, 0) << aligned.text;
    }
}

// Keystores made by keytool: the entry named "game" signs, whatever else the
// keystore holds; without it the keystore is refused.
TEST(SigningIdentity, ReleaseKeystoreEntryIsChosenByAlias) {
    if (!tool_available("keytool")) GTEST_SKIP() << "keytool is not installed";
    ScratchDirectory scratch;
    // Repeated calls with the same keystore name add further keys to the one file, which is how
    // two.p12 comes to hold three.
    auto add_key = [&](const std::string& keystore, const std::string& alias, const std::string& name) {
        CommandOutput made =
            run_command("keytool -genkeypair -keyalg RSA -keysize 2048 -validity 30 -storetype PKCS12 "
                        "-storepass secret12 -keystore " +
                        (scratch / keystore).string() + " -alias " + alias + " -dname 'CN=" + name + "'");
        ASSERT_EQ(made.status, 0) << made.text;
    };
    // The wanted key is added between two others, so code that simply took the first or the last
    // entry would fail here.
    add_key("two.p12", "other", "Other Key");
    add_key("two.p12", "game", "Game Key");
    add_key("two.p12", "third", "Third Key");
    add_key("key0.p12", "key0", "Default Alias");

    SigningIdentity chosen;
    ASSERT_TRUE(load_release_keystore(scratch / "two.p12", "secret12", chosen));
    char subject[256];
    X509_NAME_oneline(X509_get_subject_name(chosen.certificate.get()), subject, sizeof subject);
    EXPECT_STREQ(subject, "/CN=Game Key");
    // Certificate and private key must come from the same entry; a key paired with another entry's
    // certificate would not match.
    EXPECT_EQ(X509_check_private_key(chosen.certificate.get(), chosen.private_key.get()), 1);

    // One row for each way to be refused: a keystore without the alias, whose message lists the
    // alias it does hold, a wrong password, and a path that is a directory and therefore cannot be
    // read as a file.
    struct Refusal {
        std::filesystem::path keystore;
        std::string password;
        std::string message;
    } refusals[] = {
        {scratch / "key0.p12", "secret12",
         "the release keystore " + (scratch / "key0.p12").string() +
             " holds no key with the alias \"game\", the alias that signs the packages (it holds key0); rename the "
             "key with keytool -changealias -alias <old alias> -destalias game"},
        {scratch / "two.p12", "wrong",
         "unable to open the release keystore " + (scratch / "two.p12").string() +
             " (wrong build.android_signature_password?)"},
        {scratch.path(), "secret12",
         "unable to read the release keystore " + scratch.path().string() + ": Is a directory"},
    };
    for (const Refusal& refusal : refusals) {
        // A fresh identity for each row keeps one case from seeing what another loaded.
        SigningIdentity identity;
        Result<void> loaded = load_release_keystore(refusal.keystore, refusal.password, identity);
        ASSERT_FALSE(loaded) << refusal.keystore;
        EXPECT_EQ(loaded.error(), refusal.message);
    }
}

TEST(ApkSigner, RefusesKeysThatAreNotRsa) {
    ScratchDirectory scratch;
    SigningIdentity debug;
    ASSERT_TRUE(load_debug_key(scratch / "settings", debug));
    // Only the key is exchanged and the RSA certificate stays, so the refusal comes from the check
    // of the key's type.
    debug.private_key.reset(EVP_EC_gen("P-256"));
    Result<ZipSections> sections = write_zip({{"a.txt", "a"}});
    ASSERT_TRUE(sections);
    Result<void> signed_apk = sign_apk_v2(scratch / "ec.apk", *sections, debug);
    ASSERT_FALSE(signed_apk);
    EXPECT_EQ(signed_apk.error(), "unable to sign the Android package (the signing key must be RSA)");
    // Signing fails before the output is opened, so not even an empty file may be left.
    EXPECT_FALSE(std::filesystem::exists(scratch / "ec.apk"));
}

} // namespace ZOQ::Compiler::Android

namespace ZOQ::Compiler::Android {

// Follows a project's first release build through a failure, a success, a second build and a
// keystore that the settings do not name. The callback stands in for writing the project settings:
// it keeps the pairs in memory in the order they arrive and can be told to refuse the password.
TEST(SigningIdentity, FirstReleaseBuildRecordsTheKeystoreBeforeNamingIt) {
    ScratchDirectory scratch;
    std::vector<std::pair<std::string, std::string>> settings;
    bool refuse_password = false;
    ReleaseKeyRequest request{scratch / "game.zoq",
                              scratch / "game.ini",
                              "",
                              "",
                              "",
                              "My Game",
                              [&](const std::string& key, const std::string& value) -> Result<void> {
                                  if (refuse_password && key == "build.android_signature_password")
                                      return fail("unable to write the project settings game.ini");
                                  settings.emplace_back(key, value);
                                  return {};
                              },
                              {}};
    // The first attempt fails exactly at recording the password. A keystore left behind then could
    // not be opened by anyone, so the folder must stay empty.
    refuse_password = true;
    SigningIdentity refused;
    Result<ReleaseKeystore> failed = open_release_identity(request, refused);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "unable to write the project settings game.ini");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 0)
        << "no keystore is left whose password was not recorded";

    refuse_password = false;
    // Drops whatever the refused attempt had recorded, so that the positions checked below count
    // from the successful one.
    settings.clear();
    SigningIdentity identity;
    Result<ReleaseKeystore> created = open_release_identity(request, identity);
    ASSERT_TRUE(created) << created.error();
    EXPECT_TRUE(created->created);
    // The order matters as well as the values: the subject made from the product name, then the
    // keystore's file name, then the password.
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0], (std::pair<std::string, std::string>{"build.android_signature_info", "CN=My Game"}));
    EXPECT_EQ(settings[1], (std::pair<std::string, std::string>{"build.android_signature_cert", "game.jks"}));
    // The setting holds the password behind the prefix "pass:", while the returned result holds it
    // bare.
    EXPECT_EQ(settings[2].second, "pass:" + created->password);

    // The recorded values are fed back as a later build would read them from the settings, prefix
    // included. The same certificate must come back, with created false.
    request.keystore_setting = "game.jks";
    request.password = settings[2].second;
    SigningIdentity reopened;
    Result<ReleaseKeystore> opened = open_release_identity(request, reopened);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_FALSE(opened->created);
    EXPECT_EQ(X509_cmp(reopened.certificate.get(), identity.certificate.get()), 0);

    // With the name gone but the file still there, the build must stop and name both files rather
    // than use the keystore or make another.
    request.keystore_setting.clear();
    Result<ReleaseKeystore> unnamed = open_release_identity(request, reopened);
    ASSERT_FALSE(unnamed);
    EXPECT_EQ(unnamed.error(), "the keystore " + (scratch / "game.jks").string() +
                                   " exists but build.android_signature_cert does not name it in " +
                                   (scratch / "game.ini").string());
}

} // namespace ZOQ::Compiler::Android
