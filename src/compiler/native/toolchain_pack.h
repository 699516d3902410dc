#pragma once

#include "base/result.h"

#include "native/toolchain_manifest.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ZOQ::Compiler {

// "ZOQ-TOOLCHAIN-1\n", then one xz stream of records: a path ended by a zero
// byte, a little-endian u64 size, then that many content bytes.
inline constexpr std::string_view toolchain_pack_magic = "ZOQ-TOOLCHAIN-1\n";

// A pack in memory and its content identifier (content_hash of all its bytes).
struct ToolchainPack {
    std::string_view bytes;
    std::string identifier;
};

// The pack linked into this executable; empty bytes when there is none.
const ToolchainPack& embedded_toolchain_pack();
bool has_embedded_toolchain();

// Unpacks every record below destination; files, when given, receives the
// manifest entries of the files written (a path once, its last record).
Result<void> extract_toolchain_archive(std::string_view pack, const std::filesystem::path& destination,
                                       std::vector<ManifestEntry>* files = nullptr);

// Installs the embedded pack below root as "toolchain-<identifier>" (once,
// across processes) with its manifest; returns that folder. An installation
// that the first check in this process finds damaged is installed again,
// with one line on standard error saying so.
Result<std::filesystem::path> install_toolchain(const std::filesystem::path& root);
Result<std::filesystem::path> install_toolchain_pack(const ToolchainPack& pack, const std::filesystem::path& root);

// Merges a target component file (same record format) into an installed
// toolchain folder, once per component content; returns the content identifier.
Result<std::string> extract_target_component(const std::filesystem::path& toolchain, const std::filesystem::path& file);

} // namespace ZOQ::Compiler
