#include "android_package/signing_identity.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

namespace {

constexpr char password_alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
constexpr long debug_validity_seconds = 10950L * 24 * 3600;
constexpr long release_validity_seconds = 864000000L;

struct NameFree {
    void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};
struct Pkcs12Free {
    void operator()(PKCS12* p12) const { PKCS12_free(p12); }
};

std::optional<std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Creates `path` for the owner alone (it must not exist) and writes `bytes`;
// a failed write removes it.
Result<void> write_private_file(const fs::path& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail("unable to create " + path.string());
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return fail("unable to write " + path.string());
    }
    return {};
}

// A temporary name beside `path`, for writing before an atomic rename.
fs::path temporary_beside(const fs::path& path) { return path.string() + ".tmp-" + std::to_string(::getpid()); }

std::string key_der(EVP_PKEY* key) {
    unsigned char* out = nullptr;
    int length = i2d_PrivateKey(key, &out);
    std::string bytes = length > 0 ? std::string(reinterpret_cast<char*>(out), size_t(length)) : std::string();
    OPENSSL_free(out);
    return bytes;
}

std::string certificate_der(X509* certificate) {
    unsigned char* out = nullptr;
    int length = i2d_X509(certificate, &out);
    std::string bytes = length > 0 ? std::string(reinterpret_cast<char*>(out), size_t(length)) : std::string();
    OPENSSL_free(out);
    return bytes;
}

// "cn = My Game ,o=Studio" → CN=My Game, O=Studio; pieces without "=" or with
// an empty value are skipped; a field the library does not know rejects the
// whole text.
std::unique_ptr<X509_NAME, NameFree> parse_distinguished_name(const std::string& text) {
    std::unique_ptr<X509_NAME, NameFree> name(X509_NAME_new());
    auto trim = [](std::string s) {
        size_t begin = s.find_first_not_of(" \t");
        size_t end = s.find_last_not_of(" \t");
        return begin == std::string::npos ? std::string() : s.substr(begin, end - begin + 1);
    };
    int entries = 0;
    size_t start = 0;
    while (name && start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        size_t equals = piece.find('=');
        if (equals == std::string::npos) continue;
        std::string field = trim(piece.substr(0, equals));
        for (char& c : field) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::string value = trim(piece.substr(equals + 1));
        if (value.empty()) continue;
        if (!X509_NAME_add_entry_by_txt(name.get(), field.c_str(), MBSTRING_UTF8,
                                        reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0))
            return nullptr;
        ++entries;
    }
    if (entries == 0) return nullptr;
    return name;
}

bool set_random_serial(X509* certificate, size_t bytes) {
    unsigned char serial[32];
    if (RAND_bytes(serial, int(bytes)) != 1) return false;
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, int(bytes), nullptr);
    bool ok = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    return ok;
}

bool add_extension(X509* certificate, X509V3_CTX& context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    bool ok = extension && X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    return ok;
}

struct CertificateRequest {
    EVP_PKEY* key;
    X509_NAME* name;
    size_t serial_bytes;
    long validity_seconds;
    bool certificate_authority; // subject and authority key ids, CA basic constraints
};

Result<std::unique_ptr<X509, CertificateFree>> make_certificate(const CertificateRequest& request) {
    std::unique_ptr<X509, CertificateFree> certificate(X509_new());
    if (!certificate || !X509_set_version(certificate.get(), 2) ||
        !set_random_serial(certificate.get(), request.serial_bytes) ||
        !X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0) ||
        !X509_gmtime_adj(X509_getm_notAfter(certificate.get()), request.validity_seconds) ||
        !X509_set_pubkey(certificate.get(), request.key) || !X509_set_subject_name(certificate.get(), request.name) ||
        !X509_set_issuer_name(certificate.get(), request.name))
        return fail("unable to generate the release signing key");
    if (request.certificate_authority) {
        X509V3_CTX context;
        X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
        if (!add_extension(certificate.get(), context, NID_subject_key_identifier, "hash") ||
            !add_extension(certificate.get(), context, NID_authority_key_identifier, "keyid:always") ||
            !add_extension(certificate.get(), context, NID_basic_constraints, "critical,CA:TRUE"))
            return fail("unable to generate the release signing key");
    }
    if (!X509_sign(certificate.get(), request.key, EVP_sha256())) return fail("unable to sign the release certificate");
    return certificate;
}

Result<void> decode_debug_identity(const std::string& key, const std::string& certificate, SigningIdentity& identity) {
    const unsigned char* key_bytes = reinterpret_cast<const unsigned char*>(key.data());
    const unsigned char* certificate_bytes = reinterpret_cast<const unsigned char*>(certificate.data());
    identity.private_key.reset(d2i_AutoPrivateKey(nullptr, &key_bytes, long(key.size())));
    identity.certificate.reset(d2i_X509(nullptr, &certificate_bytes, long(certificate.size())));
    if (!identity.private_key || !identity.certificate ||
        X509_check_private_key(identity.certificate.get(), identity.private_key.get()) != 1)
        return fail("the ZOQ Android debug key could not be loaded");
    return {};
}

Result<void> generate_debug_identity(const fs::path& folder) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_RSA_gen(2048));
    std::unique_ptr<X509_NAME, NameFree> name = parse_distinguished_name("CN=ZOQ Android Debug, O=ZOQ Engine, C=US");
    if (!key || !name) return fail("unable to generate the Android debug key");
    Result<std::unique_ptr<X509, CertificateFree>> certificate =
        make_certificate({key.get(), name.get(), 20, debug_validity_seconds, true});
    if (!certificate) return fail(certificate.error());
    std::error_code error;
    fs::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
    // The certificate is renamed into place last: its presence marks a complete pair.
    fs::path key_path = folder / debug_key_file_name;
    fs::path certificate_path = folder / debug_certificate_file_name;
    fs::path key_temporary = temporary_beside(key_path);
    fs::path certificate_temporary = temporary_beside(certificate_path);
    fs::remove(key_temporary, error);
    fs::remove(certificate_temporary, error);
    Result<void> written = write_private_file(key_temporary, key_der(key.get()));
    if (written) written = write_private_file(certificate_temporary, certificate_der(certificate->get()));
    if (written && (std::rename(key_temporary.c_str(), key_path.c_str()) != 0 ||
                    std::rename(certificate_temporary.c_str(), certificate_path.c_str()) != 0))
        written = fail("unable to write the Android debug key into " + folder.string());
    fs::remove(key_temporary, error);
    fs::remove(certificate_temporary, error);
    return written;
}

} // namespace

Result<void> load_debug_key(const fs::path& folder, SigningIdentity& identity) {
    fs::path key_path = folder / debug_key_file_name;
    fs::path certificate_path = folder / debug_certificate_file_name;
    std::error_code error;
    if (!fs::exists(certificate_path, error)) {
        Result<void> generated = generate_debug_identity(folder);
        if (!generated) return generated;
    }
    std::optional<std::string> key = read_bytes(key_path);
    std::optional<std::string> certificate = read_bytes(certificate_path);
    if (!key || !certificate) return fail("the ZOQ Android debug key could not be loaded from " + folder.string());
    return decode_debug_identity(*key, *certificate, identity);
}

Result<std::string> make_keystore_password() {
    unsigned char random[32];
    if (RAND_bytes(random, sizeof random) != 1) return fail("unable to generate the release keystore password");
    std::string password;
    for (unsigned char byte : random) password.push_back(password_alphabet[byte % (sizeof password_alphabet - 1)]);
    return password;
}

Result<void> create_release_key(const fs::path& path, const std::string& password,
                                const std::string& distinguished_name) {
    std::unique_ptr<X509_NAME, NameFree> name = parse_distinguished_name(distinguished_name);
    if (!name)
        return fail("build.android_signature_info is not a distinguished name (for example CN=My Game, O=My "
                    "Company)");
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_RSA_gen(3072));
    if (!key) return fail("unable to generate the release signing key");
    Result<std::unique_ptr<X509, CertificateFree>> certificate =
        make_certificate({key.get(), name.get(), 16, release_validity_seconds, false});
    if (!certificate) return fail(certificate.error());
    std::unique_ptr<PKCS12, Pkcs12Free> p12(PKCS12_create(password.c_str(), "game", key.get(), certificate->get(),
                                                          nullptr, NID_aes_256_cbc, NID_aes_256_cbc, 100000, -1, 0));
    if (!p12) return fail("unable to create the release keystore");
    if (!PKCS12_set_mac(p12.get(), password.c_str(), -1, nullptr, 0, 100000, EVP_sha256()))
        return fail("unable to protect the release keystore with its password");
    unsigned char* der = nullptr;
    int length = i2d_PKCS12(p12.get(), &der);
    if (length <= 0) return fail("unable to encode the release keystore");
    std::string bytes(reinterpret_cast<char*>(der), size_t(length));
    OPENSSL_free(der);
    Result<void> written = write_private_file(path, bytes);
    if (!written) return fail("unable to write the release keystore " + path.string());
    return {};
}

Result<void> load_release_keystore(const fs::path& path, const std::string& password, SigningIdentity& identity) {
    std::optional<std::string> bytes = read_bytes(path);
    if (!bytes) return fail("unable to read the release keystore " + path.string());
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(bytes->data());
    std::unique_ptr<PKCS12, Pkcs12Free> p12(d2i_PKCS12(nullptr, &cursor, long(bytes->size())));
    if (!p12) return fail("the release keystore " + path.string() + " is not a PKCS #12 keystore");
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    int parsed = PKCS12_parse(p12.get(), password.c_str(), &key, &certificate, nullptr);
    identity.private_key.reset(key);
    identity.certificate.reset(certificate);
    if (!parsed || !key || !certificate)
        return fail("unable to open the release keystore " + path.string() +
                    " (wrong build.android_signature_password?)");
    return {};
}

} // namespace ZOQ::Compiler::Android

namespace ZOQ::Compiler::Android {

Result<ReleaseKeystore> open_release_identity(const ReleaseKeyRequest& request, SigningIdentity& identity) {
    fs::path folder = request.script_path.parent_path();
    std::string password = request.password.rfind("pass:", 0) == 0 ? request.password.substr(5) : request.password;
    if (!request.keystore_setting.empty()) {
        fs::path path = fs::path(request.keystore_setting).is_absolute() ? fs::path(request.keystore_setting)
                                                                         : folder / request.keystore_setting;
        Result<void> loaded = load_release_keystore(path, password, identity);
        if (!loaded) return fail(loaded.error());
        return ReleaseKeystore{path, password, false};
    }
    fs::path file_name = request.script_path.stem().string() + ".jks";
    fs::path path = folder / file_name;
    std::error_code error;
    if (fs::exists(fs::symlink_status(path, error)))
        return fail("the keystore " + path.string() + " exists but build.android_signature_cert does not name it in " +
                    request.settings_path.string());
    Result<std::string> new_password = make_keystore_password();
    if (!new_password) return fail(new_password.error());
    std::string name = request.signature_info;
    if (name.empty()) {
        name = "CN=" + request.product_name;
        Result<void> written = request.write_setting("build.android_signature_info", name);
        if (!written) return fail(written.error());
    }
    // The keystore takes its name only once the settings hold its password.
    fs::path temporary = temporary_beside(path);
    fs::remove(temporary, error);
    Result<void> created = create_release_key(temporary, *new_password, name);
    if (!created) return fail(created.error());
    Result<void> written = request.write_setting("build.android_signature_cert", file_name.string());
    if (written) written = request.write_setting("build.android_signature_password", "pass:" + *new_password);
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0)
        written = fail("unable to write the release keystore " + path.string());
    if (!written) {
        fs::remove(temporary, error);
        return fail(written.error());
    }
    Result<void> loaded = load_release_keystore(path, *new_password, identity);
    if (!loaded) return fail(loaded.error());
    return ReleaseKeystore{path, *new_password, true};
}

} // namespace ZOQ::Compiler::Android
