/*
 * Loads, queries and rewrites a line-based settings file, and builds the Android application's
 * identity from it. The file is kept as a list of lines, so comments and unrelated entries survive
 * a rewrite. application_identity looks up each required setting, asks through the callbacks when
 * it is absent, and stores each accepted answer at once. Settings that stay unanswered are
 * collected and reported together.
 */
#include "android_package/project_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

namespace {

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

bool is_section(const std::string& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

} // namespace

ProjectSettingsFile load_project_settings(const fs::path& path) {
    ProjectSettingsFile settings{path, {}, "\n"};
    // A file that cannot be opened reads as empty text and gives no lines rather than an error.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One CRLF anywhere makes the whole file use CRLF on the next write, since the line ends are
    // stripped below.
    if (text.find("\r\n") != std::string::npos) settings.newline = "\r\n";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        settings.lines.push_back(line);
        // A final line feed adds no empty line: "a\nb\n" gives two lines.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return settings;
}

// Matches a name inside a section as section.name, so product_name under [build] answers to
// build.product_name. The first match wins, and only the first equals sign splits a line: "a=b=c"
// has the value "b=c".
std::optional<std::string> read_project_setting(const ProjectSettingsFile& settings, const std::string& key) {
    std::string section;
    for (const std::string& raw : settings.lines) {
        std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (is_section(line)) {
            section = trimmed(line.substr(1, line.size() - 2));
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string name = trimmed(line.substr(0, equals));
        if ((section.empty() ? name : section + "." + name) == key) return trimmed(line.substr(equals + 1));
    }
    return std::nullopt;
}

std::string setting_or_default(const ProjectSettingsFile& settings, const std::string& key,
                               const std::string& fallback) {
    return read_project_setting(settings, key).value_or(fallback);
}

// Adds a line without looking for an existing one, so call it only for a key that
// read_project_setting did not find; an earlier entry would hide the new one. The lines change in
// memory before the file is written, and stay changed if writing fails.
Result<void> write_project_settings(ProjectSettingsFile& settings, const std::string& key, const std::string& value) {
    std::vector<std::string>& lines = settings.lines;
    // Drops the six characters of "build.", which the key must start with, because the line goes
    // under the [build] heading.
    std::string line = key.substr(6) + "=" + value;
    auto section =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return trimmed(l) == "[build]"; });
    if (section != lines.end()) {
        auto insert_after = section;
        // Finds the last non-blank line of the section, so the new entry lands above any blank
        // lines that separate it from the next heading.
        for (auto it = section + 1; it != lines.end() && !(!it->empty() && (*it)[0] == '['); ++it)
            if (!trimmed(*it).empty()) insert_after = it;
        lines.insert(insert_after + 1, line);
    } else {
        if (!lines.empty() && !trimmed(lines.back()).empty()) lines.push_back("");
        lines.push_back("[build]");
        lines.push_back(line);
    }
    std::string text;
    for (const std::string& l : lines) text += l + settings.newline;
    // The file may hold the keystore password: owner-only on every rewrite.
    std::string failure = "unable to write the project settings " + settings.path.string();
    int fd = ::open(settings.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail(failure);
    // The mode passed to open applies only when the file is created; this restricts an existing
    // file too, before any content is written.
    bool ok = ::fchmod(fd, 0600) == 0;
    // write may accept only part of the data, so the loop resumes at done until all is written or
    // a call makes no progress.
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    // close comes first in the condition so that the descriptor is released even after a failed
    // write.
    ok = ::close(fd) == 0 && ok;
    if (!ok) return fail(failure);
    return {};
}

// An empty setting stays an empty path; joining it would yield the script folder itself.
fs::path resolve_path_setting(const fs::path& script_folder, const std::string& value) {
    if (value.empty()) return {};
    fs::path path(value);
    return path.is_absolute() ? path : script_folder / path;
}

// Requires at least two dot-separated parts, each starting with a letter: com.example passes,
// while game and com.2d do not.
bool is_valid_package_name(const std::string& name) {
    static const std::regex pattern("^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_]*)+$");
    return std::regex_match(name, pattern);
}

// Keeps letters and digits in lower case, and puts "app" in front when the result is empty or
// starts with a digit: "My Game 2" gives com.example.mygame2, "2048" gives com.example.app2048.
std::string default_package_name(const std::string& script_stem) {
    std::string word;
    for (char c : script_stem)
        if (std::isalnum(static_cast<unsigned char>(c)))
            word.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) word = "app" + word;
    return "com.example." + word;
}

Result<uint32_t> parse_version_code(const std::string& text) {
    size_t at = text.find_first_not_of(" \t\n\r\f\v");
    if (at != std::string::npos && text[at] == '+') ++at;
    uint64_t value = 0;
    size_t digits = 0;
    for (; at != std::string::npos && at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
         ++at, ++digits) {
        value = value * 10 + uint64_t(text[at] - '0');
        // Checking after each digit keeps the 64-bit value far from overflow, however long the
        // text is: 4294967295 passes, 4294967296 fails.
        if (value > 0xffffffffu) return fail("build.product_version_code must be a positive integer");
    }
    if (digits == 0) return fail("build.product_version_code must be a positive integer");
    return uint32_t(value);
}

namespace {

// The check applies to stored values and typed answers alike; the fallback is only offered to the
// ask callback and is not used on its own.
struct Question {
    const char* key;
    std::string prompt;
    std::string fallback;
    std::function<bool(const std::string&)> check;
};

// A stored value wins, and an invalid one is an error rather than a reason to ask. Rejected
// answers are asked again until ask returns false. Without an answer the key goes into missing and
// an empty string is returned as success, so the caller must inspect missing before using the
// result.
Result<std::string> ask_project_setting(ProjectSettingsFile& settings, const Question& question, const AskSetting& ask,
                                        std::vector<std::string>& missing) {
    if (std::optional<std::string> value = read_project_setting(settings, question.key)) {
        if (!question.check(*value))
            return fail(std::string(question.key) + " in " + settings.path.string() + " is invalid: '" + *value + "'");
        return *value;
    }
    std::string answer;
    while (ask && ask(question.prompt, question.fallback, answer)) {
        answer = trimmed(answer);
        if (!question.check(answer)) continue;
        Result<void> written = write_project_settings(settings, question.key, answer);
        if (!written) return fail(written.error());
        return answer;
    }
    missing.push_back(question.key);
    return std::string();
}

} // namespace

Result<ApplicationIdentity> application_identity(ProjectSettingsFile& settings, const std::string& script_stem,
                                                 const AskSetting& ask, const AskIcon& ask_icon) {
    ApplicationIdentity identity;
    std::vector<std::string> missing;
    Result<std::string> package = ask_project_setting(
        settings,
        {"build.product_identifier", "Package name of the Android application (for example com.example.mygame):",
         default_package_name(script_stem), is_valid_package_name},
        ask, missing);
    if (!package) return fail(package.error());
    Result<std::string> label =
        ask_project_setting(settings,
                            {"build.product_name", "Name of the application shown to users:", script_stem,
                             [](const std::string& value) { return !value.empty(); }},
                            ask, missing);
    if (!label) return fail(label.error());
    identity.package_name = *package;
    identity.application_name = *label;
    // A stored icon is taken without a check; otherwise the answer is saved, or the key joins the
    // missing ones.
    if (std::optional<std::string> icon = read_project_setting(settings, "build.android_icon")) {
        identity.icon = *icon;
    } else if (fs::path answer; ask_icon && ask_icon(answer)) {
        identity.icon = answer.generic_string();
        Result<void> written = write_project_settings(settings, "build.android_icon", identity.icon);
        if (!written) return fail(written.error());
    } else {
        missing.push_back("build.android_icon");
    }
    // The identity may hold empty fields up to this point, so this test must precede any
    // successful return.
    if (!missing.empty()) {
        std::string keys;
        for (const std::string& key : missing) keys += (keys.empty() ? "" : ", ") + key;
        return fail("the Android project settings are missing in " + settings.path.string() + ": " + keys +
                    " (compile interactively to answer them, or add them to the file)");
    }
    identity.version_name = setting_or_default(settings, "build.product_version", "1.0");
    // The empty fallback makes an absent code and a blank one take the same path.
    std::string code = setting_or_default(settings, "build.product_version_code", "");
    if (code.empty()) {
        // Uses minutes since the epoch, so a build in a later minute gets a higher code:
        // 1700000000 seconds give 28333333.
        identity.version_code = uint32_t(uint32_t(std::time(nullptr)) / 60);
    } else {
        Result<uint32_t> parsed = parse_version_code(code);
        if (!parsed) return fail(parsed.error());
        identity.version_code = *parsed;
    }
    return identity;
}

} // namespace ZOQ::Compiler::Android
