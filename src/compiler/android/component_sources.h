#pragma once

// What the components installer can install: the packages of the vendor's
// SDK repository index and the JDK of the Adoptium catalogue.

#include "android/component_downloads.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ZOQ::Compiler::AndroidComponents {

struct RepositoryPackage {
    std::string path; // "platform-tools", "platforms;android-34"
    int32_t major = 0;
    int32_t minor = 0;
    int32_t micro = 0;
    bool stable = false;
    Download archive; // algorithm empty when the index names no digest type
    std::vector<std::string> licenses;
};

struct RepositoryIndex {
    std::map<std::string, std::string> licenses; // id to text
    std::vector<RepositoryPackage> packages;     // with an archive for this computer, in document order
};

// base_url ends with "/android/repository/".
Result<RepositoryIndex> read_repository_index(HttpsClient& client, const std::string& base_url);
Result<RepositoryIndex> parse_repository_index(const std::string& xml, const std::string& base_url);

// The stable platforms of level 28 and later by level.
Result<std::map<int32_t, RepositoryPackage>> choose_platforms(const RepositoryIndex& index);
std::optional<RepositoryPackage> find_platform_tools(const RepositoryIndex& index);
std::optional<RepositoryPackage> find_build_tools(const RepositoryIndex& index, int32_t api_level);
std::set<std::string> required_licenses(const RepositoryPackage& platform, const RepositoryPackage* build_tools,
                                        const RepositoryPackage* platform_tools);

int32_t platform_api_level(const RepositoryPackage& package);
// The leading decimal number; 0 when there is none or it does not fit.
int32_t parse_int_or_zero(const std::string& text);
// Not empty, not "." or "..", no "/".
bool is_plain_file_name(const std::string& name);

// catalogue_host: scheme and host of the catalogue service.
Result<Download> find_jdk(HttpsClient& client, const std::string& catalogue_host);
Result<Download> parse_jdk_catalogue(const std::string& json);

} // namespace ZOQ::Compiler::AndroidComponents
