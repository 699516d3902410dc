/*
 * Supplies the private key and certificate that sign a package. The debug pair lives as two DER
 * files in a folder shared by concurrent builds; it is made on first use under a file lock and
 * then read back. The release pair lives in a PKCS #12 keystore, either one named in the settings
 * or a new one made beside the script, whose password is stored in the settings before the file
 * gets its final name. Both ways build self-signed certificates with the same helper, write
 * through owner-only temporary files and renames, and end by filling a SigningIdentity after
 * checking that key and certificate belong together.
 */
#include "android_package/signing_identity.h"

#include "base/ascii_case.h"
#include "base/file_contents.h"
#include "base/file_failure.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

namespace {

// Leaves out I, O, l, 0 and 1, which are easily confused when a password is read or typed by hand.
// 57 characters remain.
constexpr char password_alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
// 30 years of 365 days: 946080000 seconds, which still fits a 32-bit long, the type
// X509_gmtime_adj takes.
constexpr long debug_validity_seconds = 10950L * 24 * 3600;
// 10000 days of 86400 seconds.
constexpr long release_validity_seconds = 864000000L;

struct NameFree {
    void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};
struct Pkcs12Free {
    void operator()(PKCS12* p12) const { PKCS12_free(p12); }
};

// Creates `path` for the owner alone (it must not exist) and writes `bytes`;
// a failed write removes it.
Result<void> write_private_file(const fs::path& path, const std::string& bytes) {
    // O_EXCL refuses a name that exists, even as a link, so callers remove a leftover temporary
    // file first. The mode is given at creation, so there is no moment at which others could open
    // the file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail("unable to create " + path.string());
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped. A result
    // of zero or less ends it with done short of the size, which counts as failure below.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    // The data is flushed to disk before success is reported, because callers then rename the file
    // over its final name.
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    // close stands first in the condition so that it runs even when the write has failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return fail("unable to write " + path.string());
    }
    return {};
}

// A temporary name beside `path`, for writing before an atomic rename.
fs::path temporary_beside(const fs::path& path) { return path.string() + ".tmp-" + std::to_string(::getpid()); }

// Given a null pointer, i2d_PrivateKey allocates the buffer itself, so it is copied and released
// with OPENSSL_free. A failed encoding gives an empty string.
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
    // The entries keep the order of the text. For "cn = My Game ,o=Studio" the comma is at 13, so
    // the first piece is "cn = My Game " and the next search starts at 14.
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
        // After the last piece start becomes size + 1, which ends the loop. A start equal to the
        // size is still allowed: it is the empty piece behind a trailing comma, skipped for lack
        // of "=".
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        size_t equals = piece.find('=');
        if (equals == std::string::npos) continue;
        std::string field = trim(piece.substr(0, equals));
        // OpenSSL looks field names up with case, and its short names such as CN, O and OU are
        // upper case.
        for (char& c : field) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::string value = trim(piece.substr(equals + 1));
        if (value.empty()) continue;
        // The first -1 has the length taken from the terminating zero, the second appends the
        // entry at the end as a component of its own.
        if (!X509_NAME_add_entry_by_txt(name.get(), field.c_str(), MBSTRING_UTF8,
                                        reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0))
            return nullptr;
        ++entries;
    }
    // A text without a usable entry gives null, as a failed allocation does, so callers have one
    // case to test.
    if (entries == 0) return nullptr;
    return name;
}

// Fills the certificate's own serial number with random bytes; bytes must not exceed the 32 of the
// buffer. Clearing the top bit keeps the number positive without an extra leading zero in DER, so
// 20 random bytes stay within the 20 octets that X.509 allows.
bool set_random_serial(X509* certificate, size_t bytes) {
    unsigned char serial[32];
    if (RAND_bytes(serial, int(bytes)) != 1) return false;
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, int(bytes), nullptr);
    bool ok = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    return ok;
}

// X509_add_ext stores a copy, so the extension made here is freed on success and failure alike.
bool add_extension(X509* certificate, X509V3_CTX& context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    bool ok = extension && X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    return ok;
}

// What differs between the debug and the release certificate. Key and name are borrowed: the
// caller keeps them alive during make_certificate and frees them afterwards.
struct CertificateRequest {
    EVP_PKEY* key;
    X509_NAME* name;
    size_t serial_bytes;
    long validity_seconds;
    bool certificate_authority; // subject and authority key ids, CA basic constraints
};

// Builds a self-signed certificate: the same name is subject and issuer, and the key signs its own
// public half. Version 2 means X.509 v3, since the field counts from zero; extensions need v3.
// Validity starts now and ends validity_seconds later.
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
        // The certificate is both issuer and subject in this context. The subject key id has to be
        // added first, because the authority key id is copied from the issuer, which is this same
        // certificate.
        X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
        if (!add_extension(certificate.get(), context, NID_subject_key_identifier, "hash") ||
            !add_extension(certificate.get(), context, NID_authority_key_identifier, "keyid:always") ||
            !add_extension(certificate.get(), context, NID_basic_constraints, "critical,CA:TRUE"))
            return fail("unable to generate the release signing key");
    }
    // Signing comes last, since the signature covers all fields and extensions set above.
    if (!X509_sign(certificate.get(), request.key, EVP_sha256())) return fail("unable to sign the release certificate");
    return certificate;
}

// Parses both DER texts and accepts them only if the certificate holds the public half of the key.
// The d2i functions move the pointer they are given, hence the local copies. The identity may
// already be changed when this fails.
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

// Makes a new debug pair in folder and replaces an existing one. load_debug_key_locked calls it
// with the lock held, so two builds do not mix the key of one with the certificate of the other.
Result<void> generate_debug_identity(const fs::path& folder) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_RSA_gen(2048));
    std::unique_ptr<X509_NAME, NameFree> name = parse_distinguished_name("CN=ZOQ Android Debug, O=ZOQ Engine, C=US");
    if (!key || !name) return fail("unable to generate the Android debug key");
    Result<std::unique_ptr<X509, CertificateFree>> certificate =
        make_certificate({key.get(), name.get(), 20, debug_validity_seconds, true});
    if (!certificate) return fail(certificate.error());
    std::error_code error;
    // The error is not looked at here; a folder that could not be made shows up as a failed write
    // below.
    fs::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
    // The certificate is renamed into place last: its presence marks a complete pair.
    fs::path key_path = folder / debug_key_file_name;
    fs::path certificate_path = folder / debug_certificate_file_name;
    fs::path key_temporary = temporary_beside(key_path);
    fs::path certificate_temporary = temporary_beside(certificate_path);
    // An earlier process with the same id may have left these names behind, and write_private_file
    // refuses a name that exists.
    fs::remove(key_temporary, error);
    fs::remove(certificate_temporary, error);
    Result<void> written = write_private_file(key_temporary, key_der(key.get()));
    if (written) written = write_private_file(certificate_temporary, certificate_der(certificate->get()));
    // If the process ends between the two renames, a key without its certificate remains. The next
    // load then finds no certificate and makes both anew.
    if (written && (std::rename(key_temporary.c_str(), key_path.c_str()) != 0 ||
                    std::rename(certificate_temporary.c_str(), certificate_path.c_str()) != 0))
        written = fail("unable to write the Android debug key into " + folder.string());
    // After successful renames these names are gone and the calls do nothing; after a failure they
    // clear what is left.
    fs::remove(key_temporary, error);
    fs::remove(certificate_temporary, error);
    return written;
}

// Makes owner-only a key file that others may read, with one warning.
void restrict_key_file(const fs::path& path, const std::string& what,
                       const std::function<void(const std::string&)>& warn) {
    struct stat status {};
    // 077 selects the bits of group and others: 0640 has 040 set and goes on, 0600 has none and
    // returns. A file that cannot be examined is left alone.
    if (::stat(path.c_str(), &status) != 0 || (status.st_mode & 077) == 0) return;
    // The mask keeps the owner's bits as they are, so 0644 becomes 0600 and 0400 would stay 0400.
    // The warning is given only when the change worked and a callback is set.
    if (::chmod(path.c_str(), status.st_mode & 0700) == 0 && warn)
        warn(what + " " + path.string() + " could be read by other users; it is now owner-only");
}

// The caller must hold the lock, because the test for the certificate and the making of a new pair
// have to be one step. A new pair is read back from disk like an old one, so both go through the
// same checks.
Result<void> load_debug_key_locked(const fs::path& folder, SigningIdentity& identity,
                                   const std::function<void(const std::string&)>& warn) {
    fs::path key_path = folder / debug_key_file_name;
    fs::path certificate_path = folder / debug_certificate_file_name;
    std::error_code error;
    // Testing the certificate is enough, since it is put in place after the key.
    if (!fs::exists(certificate_path, error)) {
        Result<void> generated = generate_debug_identity(folder);
        if (!generated) return generated;
    }
    const std::string damaged = "the ZOQ Android debug key could not be loaded from " + folder.string() + " (remove " +
                                debug_key_file_name + " and " + debug_certificate_file_name +
                                " there to make a new one)";
    Result<std::string> key = read_file_contents(key_path, "unable to read the Android debug key");
    if (!key) return fail(key.error());
    Result<std::string> certificate =
        read_file_contents(certificate_path, "unable to read the Android debug certificate");
    if (!certificate) return fail(certificate.error());
    restrict_key_file(key_path, "the Android debug key file", warn);
    restrict_key_file(certificate_path, "the Android debug key file", warn);
    // The decoder's general message is replaced by one that names the folder and the files to
    // remove. A damaged pair is not replaced automatically.
    if (!decode_debug_identity(*key, *certificate, identity)) return fail(damaged);
    return {};
}

} // namespace

// Entry point for debug signing. The folder has to exist before the lock file can be created in
// it, so it is made first; if that fails, opening the lock reports it.
Result<void> load_debug_key(const fs::path& folder, SigningIdentity& identity,
                            const std::function<void(const std::string&)>& warn) {
    std::error_code error;
    fs::create_directories(folder, error);
    // One lock per user: concurrent first builds make one key and share it.
    int lock = ::open((folder / debug_lock_file_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return fail(file_failure("unable to lock the Android debug key in", folder));
    // Waits until no other build holds the lock; a signal that interrupts the wait starts it
    // again.
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {}
    Result<void> loaded = load_debug_key_locked(folder, identity, warn);
    ::close(lock);
    return loaded;
}

// Gives 32 characters, one for each random byte. The -1 leaves out the terminating zero of the
// alphabet: with 57 characters byte 60 gives index 3, the letter D.
Result<std::string> make_keystore_password() {
    unsigned char random[32];
    if (RAND_bytes(random, sizeof random) != 1) return fail("unable to generate the release keystore password");
    std::string password;
    for (unsigned char byte : random) password.push_back(password_alphabet[byte % (sizeof password_alphabet - 1)]);
    return password;
}

// Makes a key and a certificate for distinguished_name and stores both at path, encrypted with the
// password. The path must not exist yet. The name is parsed first, so a bad setting is reported
// before the slow key generation.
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
    // The -1 tells PKCS12_create to leave out its own MAC; the next call adds one with SHA-256 and
    // 100000 rounds. PKCS12_create also gives key and certificate the same localKeyID, by which
    // certificate_of pairs them when the file is loaded.
    std::unique_ptr<PKCS12, Pkcs12Free> p12(PKCS12_create(password.c_str(), release_key_alias, key.get(),
                                                          certificate->get(), nullptr, NID_aes_256_cbc, NID_aes_256_cbc,
                                                          100000, -1, 0));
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

namespace {

// A private key found in a keystore, with the two attributes that can lead to its certificate.
struct KeystoreKey {
    std::unique_ptr<EVP_PKEY, KeyFree> key;
    std::string alias;
    std::string key_id; // localKeyID, empty when absent
};

struct KeystoreCertificate {
    std::unique_ptr<X509, CertificateFree> certificate;
    std::string alias;
    std::string key_id;
};

struct KeystoreEntries {
    std::vector<KeystoreKey> keys;
    std::vector<KeystoreCertificate> certificates;
};

// PKCS12_get_friendlyname returns a new string, freed here, or null for a bag without a name,
// which becomes an empty alias.
std::string bag_alias(const PKCS12_SAFEBAG* bag) {
    char* name = PKCS12_get_friendlyname(const_cast<PKCS12_SAFEBAG*>(bag));
    std::string alias = name ? name : "";
    OPENSSL_free(name);
    return alias;
}

// The attribute still belongs to the bag, so its bytes are copied and nothing is freed. The id is
// binary data and not text.
std::string bag_key_id(const PKCS12_SAFEBAG* bag) {
    const ASN1_TYPE* id = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID);
    if (!id || id->type != V_ASN1_OCTET_STRING) return {};
    const ASN1_OCTET_STRING* octets = id->value.octet_string;
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(octets)),
                       size_t(ASN1_STRING_length(octets)));
}

// Collects keys and certificates from a list of bags and calls itself for bags nested in bags, all
// into the same entries. The entries own what they hold, so the caller may free the bags
// afterwards. Other kinds of bag are passed over.
void add_bags(const STACK_OF(PKCS12_SAFEBAG) * bags, const std::string& password, KeystoreEntries& entries) {
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_pkcs8ShroudedKeyBag: {
            PKCS8_PRIV_KEY_INFO* info = PKCS12_decrypt_skey(bag, password.c_str(), int(password.size()));
            // A key that does not decrypt is skipped; load_release_keystore reports a wrong
            // password if no key is left at all.
            if (!info) break;
            entries.keys.push_back(
                {std::unique_ptr<EVP_PKEY, KeyFree>(EVP_PKCS82PKEY(info)), bag_alias(bag), bag_key_id(bag)});
            PKCS8_PRIV_KEY_INFO_free(info);
            break;
        }
        case NID_keyBag:
            entries.keys.push_back({std::unique_ptr<EVP_PKEY, KeyFree>(EVP_PKCS82PKEY(PKCS12_SAFEBAG_get0_p8inf(bag))),
                                    bag_alias(bag), bag_key_id(bag)});
            break;
        case NID_certBag:
            if (PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate)
                entries.certificates.push_back({std::unique_ptr<X509, CertificateFree>(PKCS12_SAFEBAG_get1_cert(bag)),
                                                bag_alias(bag), bag_key_id(bag)});
            break;
        case NID_safeContentsBag:
            add_bags(PKCS12_SAFEBAG_get0_safes(bag), password, entries);
            break;
        default:
            break;
        }
    }
    // Conversions that failed left null pointers. Removing them here lets later code use each key
    // and certificate without a test.
    std::erase_if(entries.keys, [](const KeystoreKey& key) { return !key.key; });
    std::erase_if(entries.certificates, [](const KeystoreCertificate& entry) { return !entry.certificate; });
}

// Every key and certificate of the keystore with its alias; false when the
// password does not open it.
bool read_keystore_entries(PKCS12* p12, const std::string& password, KeystoreEntries& entries) {
    // The MAC shows whether the password is right before anything is decrypted. PKCS #12 files
    // encode an empty password in two ways, as an empty string or as no password, so both are
    // tried. A file without a MAC fails here too.
    if (!PKCS12_verify_mac(p12, password.c_str(), int(password.size())) &&
        !(password.empty() && PKCS12_verify_mac(p12, nullptr, 0)))
        return false;
    STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12);
    if (!safes) return false;
    for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
        PKCS7* safe = sk_PKCS7_value(safes, i);
        STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
        int type = OBJ_obj2nid(safe->type);
        // Contents are either plain or encrypted with the password. For other types, or when
        // decryption fails, bags stays null and the loop moves on.
        if (type == NID_pkcs7_data)
            bags = PKCS12_unpack_p7data(safe);
        else if (type == NID_pkcs7_encrypted)
            bags = PKCS12_unpack_p7encdata(safe, password.c_str(), int(password.size()));
        if (bags) add_bags(bags, password, entries);
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    return true;
}

// The certificate of `key`: the one with its key id, else with its alias,
// else any that matches the key.
X509* certificate_of(const KeystoreKey& key, const KeystoreEntries& entries) {
    // A candidate has to satisfy the given test and also hold the public half of the key, so a
    // wrong id or alias cannot pair strangers. The result is a copy that the caller owns, or null.
    auto pick = [&](auto matches) -> X509* {
        for (const KeystoreCertificate& entry : entries.certificates)
            if (matches(entry) && X509_check_private_key(entry.certificate.get(), key.key.get()) == 1)
                return X509_dup(entry.certificate.get());
        return nullptr;
    };
    // An empty id is excluded, as otherwise a key and a certificate that both lack one would count
    // as equal.
    if (X509* found = pick([&](const KeystoreCertificate& e) { return !key.key_id.empty() && e.key_id == key.key_id; }))
        return found;
    if (X509* found =
            pick([&](const KeystoreCertificate& e) { return lower_ascii(e.alias) == lower_ascii(key.alias); }))
        return found;
    return pick([](const KeystoreCertificate&) { return true; });
}

} // namespace

// Opens the keystore, picks the key whose alias is release_key_alias and finds its certificate.
// The identity is touched only after the password and the alias have been accepted.
Result<void> load_release_keystore(const fs::path& path, const std::string& password, SigningIdentity& identity) {
    Result<std::string> bytes = read_file_contents(path, "unable to read the release keystore");
    if (!bytes) return fail(bytes.error());
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(bytes->data());
    std::unique_ptr<PKCS12, Pkcs12Free> p12(d2i_PKCS12(nullptr, &cursor, long(bytes->size())));
    if (!p12) return fail("the release keystore " + path.string() + " is not a PKCS #12 keystore");
    const std::string wrong_password =
        "unable to open the release keystore " + path.string() + " (wrong build.android_signature_password?)";
    KeystoreEntries entries;
    if (!read_keystore_entries(p12.get(), password, entries)) return fail(wrong_password);
    const KeystoreKey* chosen = nullptr;
    std::string aliases;
    for (const KeystoreKey& key : entries.keys) {
        // Only the stored alias is lowered, so release_key_alias itself must be lower case to
        // match. If several keys match, the last is taken.
        if (lower_ascii(key.alias) == release_key_alias) chosen = &key;
        aliases += (aliases.empty() ? "" : ", ") + (key.alias.empty() ? std::string("(no alias)") : key.alias);
    }
    // Bags that could not be decrypted were dropped without an error, so an empty list is reported
    // as a wrong password.
    if (entries.keys.empty() || entries.certificates.empty()) return fail(wrong_password);
    if (!chosen)
        return fail("the release keystore " + path.string() + " holds no key with the alias \"" + release_key_alias +
                    "\", the alias that signs the packages (it holds " + aliases +
                    "); rename the key with keytool -changealias -alias <old alias> -destalias " + release_key_alias);
    // Copied because entries, which owns the chosen key, is destroyed on return.
    identity.private_key.reset(EVP_PKEY_dup(chosen->key.get()));
    identity.certificate.reset(certificate_of(*chosen, entries));
    if (!identity.private_key || !identity.certificate)
        return fail("the release keystore " + path.string() + " holds no certificate for its key \"" +
                    release_key_alias + "\"");
    return {};
}

} // namespace ZOQ::Compiler::Android

namespace ZOQ::Compiler::Android {

// Loads the keystore named in the settings or, when none is named, makes one beside the script,
// records it in the settings and loads it. The final flag of the result is true for a new
// keystore.
Result<ReleaseKeystore> open_release_identity(const ReleaseKeyRequest& request, SigningIdentity& identity) {
    fs::path folder = request.script_path.parent_path();
    // The prefix is optional: "pass:abc" and "abc" both give abc.
    std::string password = request.password.rfind("pass:", 0) == 0 ? request.password.substr(5) : request.password;
    if (!request.keystore_setting.empty()) {
        fs::path path = fs::path(request.keystore_setting).is_absolute() ? fs::path(request.keystore_setting)
                                                                         : folder / request.keystore_setting;
        Result<void> loaded = load_release_keystore(path, password, identity);
        if (!loaded) return fail(loaded.error());
        restrict_key_file(path, "the release keystore", request.warn);
        return ReleaseKeystore{path, password, false};
    }
    // A script game.src gets game.jks in its own folder.
    fs::path file_name = request.script_path.stem().string() + ".jks";
    fs::path path = folder / file_name;
    std::error_code error;
    // symlink_status does not follow links, so even a link to nowhere counts as existing. Stopping
    // here keeps the rename below from replacing a keystore that may hold the only copy of a
    // release key.
    if (fs::exists(fs::symlink_status(path, error)))
        return fail("the keystore " + path.string() + " exists but build.android_signature_cert does not name it in " +
                    request.settings_path.string());
    Result<std::string> new_password = make_keystore_password();
    if (!new_password) return fail(new_password.error());
    std::string name = request.signature_info;
    // Without signature info the product name becomes the common name, My Game giving CN=My Game,
    // and is stored so that the settings show what the certificate contains.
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
    // Only the file name is stored; the branch above resolves it against the script's folder on
    // the next build.
    Result<void> written = request.write_setting("build.android_signature_cert", file_name.string());
    if (written) written = request.write_setting("build.android_signature_password", "pass:" + *new_password);
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0)
        written = fail("unable to write the release keystore " + path.string());
    if (!written) {
        fs::remove(temporary, error);
        return fail(written.error());
    }
    // Reading the file back fills the identity and proves that the stored password opens it.
    Result<void> loaded = load_release_keystore(path, *new_password, identity);
    if (!loaded) return fail(loaded.error());
    return ReleaseKeystore{path, *new_password, true};
}

} // namespace ZOQ::Compiler::Android
