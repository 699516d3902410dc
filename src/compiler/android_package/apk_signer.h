#pragma once

#include "android_package/signing_identity.h"
#include "android_package/zip_archive.h"

#include <filesystem>

namespace ZOQ::Compiler::Android {

// Writes the archive with an APK Signature Scheme v2 block (RSA, SHA-256)
// between its entries and its central directory.
Result<void> sign_apk_v2(const std::filesystem::path& apk_path, ZipSections sections, const SigningIdentity& identity);

// The signing block for `sections` as they stand (before the offset change).
Result<std::string> apk_signing_block(const ZipSections& sections, const SigningIdentity& identity);

} // namespace ZOQ::Compiler::Android
