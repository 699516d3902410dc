/*
 * Checks how settings are read, asked for and written back, and how package names and version
 * codes are judged. The file cases work in a scratch directory and compare the whole text after a
 * write, so line ends and the place of a new line count too. Scripted callbacks give the answers.
 */
#include "android_package/project_settings.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ZOQ::Compiler::Android {

// Section names are compared with case, so the pair under [Build] is not found. A full key above
// the first section and a short one inside [build] name the same setting, and the earlier line
// wins: Top, not Later.
TEST(ProjectSettings, ReadsKeysOfSectionBuildOnly) {
    ScratchDirectory scratch;
    write_file(scratch / "game.ini", "build.product_name = Top \r\n[build]\r\n  product_name=Later\r\n"
                                     "product_version = 2.0\r\n; comment\r\n[Build]\r\nproduct_identifier=x.y\r\n");
    ProjectSettingsFile settings = load_project_settings(scratch / "game.ini");
    EXPECT_EQ(settings.newline, "\r\n");
    EXPECT_EQ(read_project_setting(settings, "build.product_name"), "Top");
    EXPECT_EQ(read_project_setting(settings, "build.product_version"), "2.0");
    EXPECT_FALSE(read_project_setting(settings, "build.product_identifier"));

    // The new pair goes behind the last line of [build], here the comment, and before [Build]. It
    // takes the file's CRLF, and the other lines keep their bytes.
    ASSERT_TRUE(write_project_settings(settings, "build.android_icon", "icon.png"));
    EXPECT_EQ(read_file(scratch / "game.ini"), "build.product_name = Top \r\n[build]\r\n  product_name=Later\r\n"
                                               "product_version = 2.0\r\n; comment\r\nandroid_icon=icon.png\r\n"
                                               "[Build]\r\nproduct_identifier=x.y\r\n");
    struct stat status {};
    ::stat((scratch / "game.ini").c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Without a [build] section one is appended after an empty line.
    write_file(scratch / "other.ini", "[other]\nkey=1\n");
    ProjectSettingsFile other = load_project_settings(scratch / "other.ini");
    ASSERT_TRUE(write_project_settings(other, "build.product_name", "G"));
    EXPECT_EQ(read_file(scratch / "other.ini"), "[other]\nkey=1\n\n[build]\nproduct_name=G\n");
}

TEST(ProjectSettings, QuestionsAreAskedInOrderAndWrittenAtOnce) {
    ScratchDirectory scratch;
    ProjectSettingsFile settings = load_project_settings(scratch / "My Game 2.ini");
    std::vector<std::string> questions;
    // The blank first answer must lead to the same question again, so two answers serve the
    // package name and the third the product name. A fourth question would make at() throw.
    std::vector<std::string> answers = {"   ", "com.example.mygame2", "My Game"};
    AskSetting ask = [&](const std::string& question, const std::string& fallback, std::string& answer) {
        questions.push_back(question + " [" + fallback + "]");
        answer = answers.at(questions.size() - 1);
        return true;
    };
    AskIcon ask_icon = [](std::filesystem::path& answer) {
        answer = "art/icon.png";
        return true;
    };
    // Created after the load, so settings still holds no lines and the text read back comes from
    // the answers alone.
    write_file(scratch / "My Game 2.ini", "");
    Result<ApplicationIdentity> identity = application_identity(settings, "My Game 2", ask, ask_icon);
    ASSERT_TRUE(identity) << identity.error();
    EXPECT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0], "Package name of the Android application (for example com.example.mygame): "
                            "[com.example.mygame2]");
    EXPECT_EQ(read_file(scratch / "My Game 2.ini"),
              "[build]\nproduct_identifier=com.example.mygame2\nproduct_name=My Game\nandroid_icon=art/icon.png\n");
    EXPECT_EQ(identity->version_name, "1.0");

    ProjectSettingsFile unasked = load_project_settings(scratch / "none.ini");
    Result<ApplicationIdentity> missing = application_identity(unasked, "none", nullptr, nullptr);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "the Android project settings are missing in " + (scratch / "none.ini").string() +
                                   ": build.product_identifier, build.product_name, build.android_icon (compile "
                                   "interactively to answer them, or add them to the file)");

    write_file(scratch / "bad.ini", "[build]\nproduct_identifier=nodots\n");
    ProjectSettingsFile bad = load_project_settings(scratch / "bad.ini");
    // The stored name has no dot and must be refused without a new question: ask has used up its
    // three answers and would throw.
    Result<ApplicationIdentity> invalid = application_identity(bad, "bad", ask, ask_icon);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(),
              "build.product_identifier in " + (scratch / "bad.ini").string() + " is invalid: 'nodots'");
}

TEST(ProjectSettings, NamesAndVersionCodes) {
    EXPECT_EQ(default_package_name("My Game 2"), "com.example.mygame2");
    EXPECT_EQ(default_package_name("2048"), "com.example.app2048");
    EXPECT_TRUE(is_valid_package_name("com.example.my_game"));
    EXPECT_FALSE(is_valid_package_name("com.2example"));
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    // 4294967295 is the largest 32-bit value; one more is refused instead of wrapping to 0.
    // Reading stops at the first character that is no digit, so 12abc gives 12, while abc has no
    // digits and fails.
    for (const Case& c : std::vector<Case>{{"12abc", true, 12},
                                           {" +7", true, 7},
                                           {"0", true, 0},
                                           {"4294967295", true, 4294967295u},
                                           {"4294967296", false, 0},
                                           {"-5", false, 0},
                                           {"abc", false, 0}}) {
        Result<uint32_t> code = parse_version_code(c.text);
        EXPECT_EQ(bool(code), c.ok) << c.text;
        if (code && c.ok) {
            EXPECT_EQ(*code, c.value) << c.text;
        }
    }
}

} // namespace ZOQ::Compiler::Android
