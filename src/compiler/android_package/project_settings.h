#pragma once

// The script's ".ini" as the package builder reads and extends it: the
// settings of section build, and the questions asked for missing ones.

#include "base/result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ZOQ::Compiler::Android {

struct ProjectSettingsFile {
    std::filesystem::path path;
    std::vector<std::string> lines; // without line ends
    std::string newline = "\n";     // "\r\n" when the file used it
};

// An absent or unreadable file gives no lines.
ProjectSettingsFile load_project_settings(const std::filesystem::path& path);

// The first pair with this key ("build.product_name" also from
// "product_name" under [build]).
std::optional<std::string> read_project_setting(const ProjectSettingsFile& settings, const std::string& key);
std::string setting_or_default(const ProjectSettingsFile& settings, const std::string& key,
                               const std::string& fallback);

// Adds "name=value" to section build (created when missing) and rewrites the
// file, owner-only. The key must begin with "build.".
Result<void> write_project_settings(ProjectSettingsFile& settings, const std::string& key, const std::string& value);

// A path setting: empty gives none, relative ones are in the script's folder.
std::filesystem::path resolve_path_setting(const std::filesystem::path& script_folder, const std::string& value);

using AskSetting = std::function<bool(const std::string& question, const std::string& fallback, std::string& answer)>;
using AskIcon = std::function<bool(std::filesystem::path& answer)>;

struct ApplicationIdentity {
    std::string package_name;
    std::string application_name;
    std::string icon; // the setting; empty: no icon
    std::string version_name;
    uint32_t version_code = 0;
};

bool is_valid_package_name(const std::string& name);
std::string default_package_name(const std::string& script_stem);
// strtoul-like in base 10 (trailing text ignored); a sign or a value beyond
// 32 bits is refused.
Result<uint32_t> parse_version_code(const std::string& text);

// Reads the package name, label and icon, asking for missing ones (each
// answer written at once); fails naming every key that could not be asked.
Result<ApplicationIdentity> application_identity(ProjectSettingsFile& settings, const std::string& script_stem,
                                                 const AskSetting& ask, const AskIcon& ask_icon);

} // namespace ZOQ::Compiler::Android
