#pragma once

#include <cstdint>
#include <string_view>

namespace ZOQ::Compiler {

// Identification of this build of the tool; compiled programs receive it too.
struct BuildInfo {
    std::string_view version;
    int32_t version_major = 0;
    int32_t version_minor = 0;
    int32_t version_patch = 0;
    std::string_view version_type; // release channel
    std::string_view commit_hash;  // 40 lower-case hexadecimal digits
    std::string_view build_time;   // "Friday, December 18, 2026 at 10:46:16 PM UTC"
    int32_t build_timestamp = 0;   // seconds since 1970-01-01 00:00 UTC
};

extern const BuildInfo build_info;

} // namespace ZOQ::Compiler
