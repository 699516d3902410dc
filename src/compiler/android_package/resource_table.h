#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::Compiler::Android {

// The id of the table's one resource, drawable/icon.
inline constexpr uint32_t icon_resource_id = 0x7f010000;

// "resources.arsc" with drawable/icon pointing at `icon_path` in the package.
std::string encode_resource_table(const std::string& package_name, const std::string& icon_path);

} // namespace ZOQ::Compiler::Android
