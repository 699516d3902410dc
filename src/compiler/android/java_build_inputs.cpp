/*
 * Builds the class path of a script from an SDK folder and the script's .ini file, and appends the
 * generated Java wrappers to the preprocessed text. The platform jar goes in front of the
 * libraries, so find_class meets the platform's copy of a class first. Appending also records one
 * line origin per generated line, numbered from 1 within a section of its own.
 */
#include "android/java_build_inputs.h"

#include "android/java_declarations.h"

#include <fstream>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

std::string strip(const std::string& text) {
    const char* white = " \t\n\v\f\r";
    const size_t start = text.find_first_not_of(white);
    return start == std::string::npos ? std::string() : text.substr(start, text.find_last_not_of(white) - start + 1);
}

// The API level of a platform folder name: the number after "android-", or -1.
int64_t platform_level(const std::string& name) {
    // At most nine digits pass, so level cannot overflow. android-34 gives 34, while
    // android-34-ext8 gives -1 at the second hyphen.
    if (name.rfind("android-", 0) != 0 || name.size() == 8 || name.size() > 17) return -1;
    int64_t level = 0;
    for (size_t i = 8; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        level = level * 10 + (name[i] - '0');
    }
    return level;
}

std::optional<fs::path> platform_jar(const fs::path& sdk) {
    std::optional<fs::path> best;
    int64_t best_level = -1;
    std::error_code error;
    for (fs::directory_iterator entry(sdk / "platforms", error), end; !error && entry != end; entry.increment(error)) {
        const fs::path jar = entry->path() / "android.jar";
        const int64_t level = platform_level(entry->path().filename().string());
        std::error_code ignored;
        // Levels compare as numbers, so 34 beats 9; a folder without a level has -1 and cannot
        // exceed the starting value.
        if (level > best_level && fs::is_regular_file(jar, ignored)) {
            best = jar;
            best_level = level;
        }
    }
    return best;
}

void add_libraries(const fs::path& script_path, std::vector<fs::path>& class_path) {
    const fs::path script = fs::absolute(script_path);
    std::ifstream file(script.parent_path() / (script.stem().string() + ".ini"), std::ios::binary);
    std::string line, section;
    while (std::getline(file, line)) {
        line = strip(line);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // android_libraries under [build] and a plain build.android_libraries before any section
        // give the same key.
        const std::string key = (section.empty() ? "" : section + ".") + strip(line.substr(0, equals));
        if (key != "build.android_libraries") continue;
        std::string value = line.substr(equals + 1);
        for (char& c : value)
            if (c == ';') c = ',';
        // For "a.jar,,b.aar" the items are 0 to 5, an empty one at 6 that is skipped, and 7 to 12;
        // start then becomes 13, past the size of 12, and the loop ends.
        for (size_t start = 0; start <= value.size();) {
            const size_t end = std::min(value.find(',', start), value.size());
            const std::string item = strip(value.substr(start, end - start));
            if (!item.empty())
                class_path.push_back(fs::path(item).is_absolute() ? fs::path(item) : script.parent_path() / item);
            start = end + 1;
        }
    }
}

} // namespace

std::vector<fs::path> java_class_path(const fs::path& tool_folder, const fs::path& script_path) {
    std::error_code ignored;
    fs::path sdk = tool_folder / "android" / "sdk";
    if (!fs::is_directory(sdk, ignored)) sdk = tool_folder.parent_path() / "tools" / "android-sdk";
    std::vector<fs::path> class_path;
    if (std::optional<fs::path> jar = platform_jar(sdk)) class_path.push_back(*jar);
    add_libraries(script_path, class_path);
    return class_path;
}

void append_java_declarations(PreprocessResult& result, const fs::path& script_path,
                              const std::vector<fs::path>& class_path, bool keep) {
    Result<std::string> text = generate_java_declarations(result.text, class_path);
    if (!text) {
        push_diagnostic(result, script_path.string(), 0, 0, text.error());
        return;
    }
    if (text->empty()) return;
    // The wrappers must start on a line of their own, or their first line would run on from the
    // script's last one.
    if (!result.text.empty() && result.text.back() != '\n') result.text += '\n';
    result.text += *text;
    if (keep) {
        const fs::path script = fs::absolute(script_path);
        std::ofstream(script.parent_path() / (script.stem().string() + ".java-declarations.zoq"), std::ios::binary)
            << *text;
    }
    const SharedName section("<java declarations>");
    int32_t line = 0;
    for (char c : *text)
        if (c == '\n') result.line_origins.push_back({section, ++line});
}

} // namespace ZOQ::Compiler
