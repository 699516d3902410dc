#pragma once

#include "android_package/xml_element.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler::Android {

struct ManifestSettings {
    uint32_t version_code = 1;
    std::string version_name;
    std::string package_name;
    std::string application_name;
    bool debug = false;
    bool has_icon = false;
    std::string permissions; // build.android_permissions: words split at commas and white space
};

// The generated manifest tree: SDK levels, features, the fixed and further
// permissions, the text-to-speech query and the launcher activity.
XmlElement generated_manifest(const ManifestSettings& settings);

} // namespace ZOQ::Compiler::Android
