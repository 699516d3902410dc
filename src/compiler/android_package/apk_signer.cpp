/*
 * Signs an APK with signature scheme v2 and writes the finished archive. The three zip sections
 * are hashed in chunks, the digest and the certificate are signed with the RSA key, and the result
 * is wrapped in nested length-prefixed fields to form the signing block. sign_apk_v2 puts that
 * block before the central directory and corrects the directory offset. The digest must be taken
 * before this correction, because verifiers compute it with the offset pointing at the block's
 * start.
 */
#include "android_package/apk_signer.h"

#include "android_package/little_endian.h"
#include "base/file_failure.h"

#include <fstream>

#include <openssl/rsa.h>
#include <openssl/sha.h>

namespace ZOQ::Compiler::Android {

namespace {

constexpr size_t chunk_size = 1 << 20;
// Names the algorithm in both the digest and the signature element; the two must agree with each
// other and with the padding and hash set in rsa_sha256_signature.
constexpr uint32_t rsa_pkcs1_sha256 = 0x0103;
constexpr uint32_t v2_block_id = 0x7109871a;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The prefix is a 32-bit little-endian length that does not count itself: "ab" becomes 02 00 00 00
// 61 62, and an empty item becomes four zero bytes.
std::string length_prefixed(const std::string& item) {
    std::string out;
    append_u32_le(out, uint32_t(item.size()));
    return out + item;
}

std::string sha256(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

// SHA-256 over 0x5A, the chunk count and every 1 MiB chunk's own digest.
std::string content_digest(const ZipSections& sections) {
    std::string chunk_digests;
    uint32_t count = 0;
    std::string buffer;
    for (const std::string* section : {&sections.local_records, &sections.central_directory, &sections.end_record}) {
        // Chunks restart at each section and do not run across its end. A section of 2.5 MiB gives
        // three chunks, the last of 512 KiB; an empty section gives none.
        for (size_t at = 0; at < section->size(); at += chunk_size) {
            size_t length = std::min(chunk_size, section->size() - at);
            buffer.assign(1, char(0xa5));
            append_u32_le(buffer, uint32_t(length));
            buffer.append(*section, at, length);
            chunk_digests += sha256(buffer);
            ++count;
        }
    }
    std::string top(1, char(0x5a));
    append_u32_le(top, count);
    return sha256(top + chunk_digests);
}

// Given a null pointer, OpenSSL's i2d functions allocate the buffer themselves, so it is released
// here with OPENSSL_free. A failed encoding yields an empty string.
template <typename Encode>
std::string der_of(Encode encode) {
    unsigned char* out = nullptr;
    int length = encode(&out);
    std::string bytes = length > 0 ? std::string(reinterpret_cast<char*>(out), size_t(length)) : std::string();
    OPENSSL_free(out);
    return bytes;
}

Result<std::string> rsa_sha256_signature(const std::string& data, EVP_PKEY* key) {
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    // This context belongs to the digest context and must not be freed separately.
    EVP_PKEY_CTX* key_context = nullptr;
    size_t length = 0;
    if (!context || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA ||
        EVP_DigestSignInit(context.get(), &key_context, EVP_sha256(), nullptr, key) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(key_context, RSA_PKCS1_PADDING) <= 0 ||
        EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) != 1)
        return fail("unable to sign the Android package (the signing key must be RSA)");
    // The call above with a null buffer only asked for the largest size; the second call signs and
    // sets the actual length, to which the string is then cut.
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        return fail("unable to sign the Android package");
    signature.resize(length);
    return signature;
}

} // namespace

Result<std::string> apk_signing_block(const ZipSections& sections, const SigningIdentity& identity) {
    if (!identity.private_key || !identity.certificate)
        return fail("unable to sign the Android package (the signing key must be RSA)");
    std::string digest_element;
    append_u32_le(digest_element, rsa_pkcs1_sha256);
    digest_element += length_prefixed(content_digest(sections));
    std::string certificate = der_of([&](unsigned char** out) { return i2d_X509(identity.certificate.get(), out); });
    // The doubled prefixes are a sequence holding one element: the inner length is the element's,
    // the outer one the sequence's. The last field is an empty list of additional attributes.
    std::string signed_data = length_prefixed(length_prefixed(digest_element)) +
                              length_prefixed(length_prefixed(certificate)) + length_prefixed("");

    Result<std::string> signature = rsa_sha256_signature(signed_data, identity.private_key.get());
    if (!signature) return fail(signature.error());
    std::string signature_element;
    append_u32_le(signature_element, rsa_pkcs1_sha256);
    signature_element += length_prefixed(*signature);
    std::string public_key = der_of([&](unsigned char** out) { return i2d_PUBKEY(identity.private_key.get(), out); });
    // The signature covers signed_data without the length prefix that is added here.
    std::string signer = length_prefixed(signed_data) + length_prefixed(length_prefixed(signature_element)) +
                         length_prefixed(public_key);
    std::string value = length_prefixed(length_prefixed(signer));

    std::string pair;
    // The pair's size counts its 4-byte id and the value, but not the size field itself.
    append_u64_le(pair, value.size() + 4);
    append_u32_le(pair, v2_block_id);
    pair += value;
    std::string block;
    // The size leaves out this first field but counts the repeated one (8 bytes) and the closing
    // magic (16), hence 24. A pair of 100 bytes gives a size of 124 and a block of 132 bytes.
    append_u64_le(block, pair.size() + 24);
    block += pair;
    append_u64_le(block, pair.size() + 24);
    return block + "APK Sig Block 42";
}

// Takes the sections by value, so the caller's copy keeps its old offset and can be signed again.
// The block is complete and the size checked before the file is opened, so a failure up to there
// leaves an existing file untouched.
Result<void> sign_apk_v2(const std::filesystem::path& apk_path, ZipSections sections, const SigningIdentity& identity) {
    Result<std::string> block = apk_signing_block(sections, identity);
    if (!block) return fail(block.error());
    uint64_t directory_offset = sections.local_records.size() + block->size();
    if (directory_offset + sections.central_directory.size() + sections.end_record.size() >= (uint64_t(1) << 32))
        return fail("the signed Android package exceeds the 4 GB zip limit");
    std::string offset;
    append_u32_le(offset, uint32_t(directory_offset));
    // Bytes 16 to 19 of the zip end record hold the offset of the central directory, which has
    // moved back by the block's size.
    sections.end_record.replace(16, 4, offset);
    std::ofstream out(apk_path, std::ios::binary | std::ios::trunc);
    out << sections.local_records << *block << sections.central_directory << sections.end_record;
    // Closing first flushes the buffered data, so the check below also catches a write that fails
    // at the very end.
    out.close();
    if (!out) return fail(file_failure("unable to write", apk_path));
    return {};
}

} // namespace ZOQ::Compiler::Android
