#pragma once

// The key pairs that sign Android packages: the per-user debug identity and
// the project's release keystore (PKCS #12, key alias "game").

#include "base/result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace ZOQ::Compiler::Android {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

struct SigningIdentity {
    std::unique_ptr<EVP_PKEY, KeyFree> private_key;
    std::unique_ptr<X509, CertificateFree> certificate;
};

inline constexpr char debug_key_file_name[] = "android_debug_key.der";
inline constexpr char debug_certificate_file_name[] = "android_debug_certificate.der";
inline constexpr char debug_lock_file_name[] = "android_debug_key.lock";
// The keystore entry that signs the APK and the App Bundle.
inline constexpr char release_key_alias[] = "game";

// The debug identity kept in `folder` (the user's settings folder): made on
// first use (2048-bit RSA, self-signed "ZOQ Android Debug" certificate for
// thirty years), owner-only, and read back on every later build. A lock file
// beside it makes concurrent first builds share one key; key files that
// others may read are made owner-only, with a warning through `warn`.
Result<void> load_debug_key(const std::filesystem::path& folder, SigningIdentity& identity,
                            const std::function<void(const std::string&)>& warn = {});

// 32 characters of an alphabet without look-alike letters.
Result<std::string> make_keystore_password();

// Writes a new keystore at `path` (which must not exist) with a 3072-bit key
// and a certificate named by `distinguished_name` ("CN=My Game, O=Studio").
// Nothing is left at `path` when it fails.
Result<void> create_release_key(const std::filesystem::path& path, const std::string& password,
                                const std::string& distinguished_name);

// Opens the keystore and takes the key whose alias is release_key_alias (in
// any case) with its certificate; a keystore without that alias is refused.
Result<void> load_release_keystore(const std::filesystem::path& path, const std::string& password,
                                   SigningIdentity& identity);

// What a release build knows of its keystore from the project settings.
struct ReleaseKeyRequest {
    std::filesystem::path script_path;
    std::filesystem::path settings_path; // the script's ".ini"
    std::string keystore_setting;        // build.android_signature_cert
    std::string password;                // build.android_signature_password, "pass:" optional
    std::string signature_info;          // build.android_signature_info
    std::string product_name;            // build.product_name
    std::function<Result<void>(const std::string& key, const std::string& value)> write_setting;
    std::function<void(const std::string&)> warn; // a keystore others may read is made owner-only
};

struct ReleaseKeystore {
    std::filesystem::path path;
    std::string password; // for the bundle signer; never printed
    bool created = false; // the caller tells the user to back it up
};

// Opens the keystore the settings name, or makes the project's first one:
// a new key under a temporary name, then its file name and password into
// the settings, then the rename, so that no keystore exists whose password
// is lost.
Result<ReleaseKeystore> open_release_identity(const ReleaseKeyRequest& request, SigningIdentity& identity);

} // namespace ZOQ::Compiler::Android
