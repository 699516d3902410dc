/*
 * Checks Monocypher's hashing, encryption and authentication in three ways: against fixed vectors,
 * against libsodium on the same inputs, and by altering sealed messages that must then be refused.
 * Small helpers build the byte strings, and random inputs come from generators with fixed seeds,
 * so a failure repeats on the next run. Every test that calls libsodium initialises it first. The
 * tests share only constants and can run in any order.
 */
#include "monocypher.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads two digits per byte, so "004a" gives the bytes 0 and 74. A single digit left at the end is
// ignored, and a pair that does not start as a number makes stoi throw.
Bytes hex(const std::string& text) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Values rise by one from first and wrap after 255: counting(3, 0xFF) gives 255, 0, 1.
Bytes counting(size_t size, uint8_t first) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; i++) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// Keeps the low eight bits of each draw. The output of mt19937 is fixed by the C++ standard, so a
// seed gives the same bytes on every platform, provided the order of the calls does not change.
Bytes random_bytes(std::mt19937& generator, size_t size) {
    Bytes bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator());
    return bytes;
}

// At 114 bytes the text needs two ChaCha20 blocks, one full and one of 50 bytes, so the step to
// the next block is tested too.
const std::string sunscreen = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
                              "future, sunscreen would be it.";

TEST(Monocypher, PublishedVectors) {
    Bytes digest(64);
    // The temporary vector lives until the end of the full expression, so its data pointer stays
    // valid throughout the call.
    crypto_blake2b(digest.data(), 64, text_bytes("abc").data(), 3);
    EXPECT_EQ(digest, hex("ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533"
                          "cc9518d38aa8dbf1925ab92386edd4009923"));
    // An empty message may be given as a null pointer with length 0.
    crypto_blake2b(digest.data(), 64, nullptr, 0);
    EXPECT_EQ(digest, hex("786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444934e"
                          "b04b903a685b1448b755d56f701afe9be2ce"));

    const Bytes key = counting(32, 0);
    const Bytes plain = text_bytes(sunscreen);
    Bytes cipher(plain.size());
    // The last argument is the number of the first key stream block, so encryption starts at block
    // 1 and not at 0.
    crypto_chacha20_ietf(cipher.data(), plain.data(), plain.size(), key.data(), hex("000000000000004a00000000").data(),
                         1);
    EXPECT_EQ(cipher,
              hex("6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0bf91b65c5524733ab8f593dabcd62"
                  "b3571639d624e65152ab8f530c359f0861d807ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7"
                  "7937365af90bbf74a35be6b40b8eedf2785e42874d"));

    Bytes mac(16);
    const Bytes forum = text_bytes("Cryptographic Forum Research Group");
    crypto_poly1305(mac.data(), forum.data(), forum.size(),
                    hex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b").data());
    EXPECT_EQ(mac, hex("a8061dc1305136c6c22b8baf0c0127a9"));

    Bytes sub_key(32);
    // Derives a 32-byte key from a key and 16 bytes of input, the step by which XChaCha20 takes in
    // the first part of its longer nonce.
    crypto_chacha20_h(sub_key.data(), key.data(), hex("000000090000004a0000000031415927").data());
    EXPECT_EQ(sub_key, hex("82413b4227b27bfed30e42508a877d73a0f9e4d58a74a853c12ec41326d3ecdc"));

    const Bytes aead_key = counting(32, 0x80);
    const Bytes nonce = counting(24, 0x40);
    const Bytes ad = hex("50515253c0c1c2c3c4c5c6c7");
    // Reuses both buffers from above: the ciphertext is exactly as long as the text, and the tag
    // is returned separately.
    crypto_aead_lock(cipher.data(), mac.data(), aead_key.data(), nonce.data(), ad.data(), ad.size(), plain.data(),
                     plain.size());
    EXPECT_EQ(cipher,
              hex("bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda"
                  "7e39ae64c6708c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565"
                  "d3fff921f9664c97637da9768812f615c68b13b52e"));
    EXPECT_EQ(mac, hex("c0875924c1c7987947deafd8780acf49"));
}

// Sizes around the block boundaries of BLAKE2b (128), ChaCha20 (64) and Poly1305 (16).
const size_t sizes[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 255, 256, 1000};

TEST(Monocypher, Blake2bMatchesLibsodium) {
    // libsodium returns 1 when it is already initialised, as happens when another test ran first
    // in this process, so only a negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    std::mt19937 generator(7);
    for (size_t size : sizes)
        for (size_t key_size : {0, 1, 32, 64})
            for (size_t hash_size : {1, 32, 64}) {
                const Bytes message = random_bytes(generator, size);
                // Size 0 covers the hash without a key, and 64 is the longest key BLAKE2b takes.
                const Bytes key = random_bytes(generator, key_size);
                Bytes ours(hash_size), theirs(hash_size);
                crypto_blake2b_keyed(ours.data(), hash_size, key.data(), key_size, message.data(), size);
                // The two libraries order their parameters differently: libsodium takes the
                // message before the key, Monocypher the key first.
                crypto_generichash_blake2b(theirs.data(), hash_size, message.data(), size,
                                           key_size ? key.data() : nullptr, key_size);
                EXPECT_EQ(ours, theirs) << size << " bytes, key " << key_size << ", hash " << hash_size;

                // Fed in two pieces at every split point of interest: the same digest.
                for (size_t split : {size_t{0}, size / 3, size}) {
                    // Each split needs a fresh context, as the final call ends its use. Splits at
                    // 0 and at size make one of the updates empty, and size / 3 usually leaves a
                    // partly filled block between the calls: 1000 splits into 333 and 667.
                    crypto_blake2b_ctx ctx;
                    crypto_blake2b_keyed_init(&ctx, hash_size, key.data(), key_size);
                    crypto_blake2b_update(&ctx, message.data(), split);
                    crypto_blake2b_update(&ctx, message.data() + split, size - split);
                    Bytes pieces(hash_size);
                    crypto_blake2b_final(&ctx, pieces.data());
                    EXPECT_EQ(pieces, theirs) << size << " split at " << split;
                }
            }
}

TEST(Monocypher, StreamAndAuthenticatorMatchLibsodium) {
    ASSERT_GE(sodium_init(), 0);
    std::mt19937 generator(11);
    for (size_t size : sizes) {
        const Bytes key = random_bytes(generator, 32);
        const Bytes message = random_bytes(generator, size);
        Bytes ours(16), theirs(16);
        crypto_poly1305(ours.data(), message.data(), size, key.data());
        crypto_onetimeauth_poly1305(theirs.data(), message.data(), size, key.data());
        EXPECT_EQ(ours, theirs) << size;

        const Bytes nonce = random_bytes(generator, 24);
        Bytes cipher(size), expected(size);
        // Both calls start at block 3, which shows that the counters agree beyond the default
        // start. Monocypher takes the counter last, libsodium before the key.
        crypto_chacha20_x(cipher.data(), message.data(), size, key.data(), nonce.data(), 3);
        crypto_stream_xchacha20_xor_ic(expected.data(), message.data(), size, nonce.data(), 3, key.data());
        EXPECT_EQ(cipher, expected) << size;
    }
}

// Seals with one library and opens with the other, in both directions, so an error that sealing
// and opening share within one library cannot go unnoticed.
TEST(Monocypher, AeadOpensWithLibsodiumAndBack) {
    ASSERT_GE(sodium_init(), 0);
    std::mt19937 generator(13);
    for (size_t size : sizes)
        for (size_t ad_size : {0, 5, 16, 40}) {
            const Bytes key = random_bytes(generator, 32);
            const Bytes nonce = random_bytes(generator, 24);
            const Bytes ad = random_bytes(generator, ad_size);
            const Bytes plain = random_bytes(generator, size);

            Bytes cipher(size), mac(16);
            crypto_aead_lock(cipher.data(), mac.data(), key.data(), nonce.data(), ad.data(), ad_size, plain.data(),
                             size);
            Bytes opened(size);
            // The result is 0 only if the tag matches, so this confirms the tag as well as the
            // ciphertext. The null argument is a parameter that this construction does not use.
            ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt_detached(opened.data(), nullptr, cipher.data(), size,
                                                                          mac.data(), ad.data(), ad_size, nonce.data(),
                                                                          key.data()),
                      0)
                << size << " bytes, ad " << ad_size;
            EXPECT_EQ(opened, plain);

            Bytes their_cipher(size), their_mac(16);
            unsigned long long mac_size = 0;
            crypto_aead_xchacha20poly1305_ietf_encrypt_detached(their_cipher.data(), their_mac.data(), &mac_size,
                                                                plain.data(), size, ad.data(), ad_size, nullptr,
                                                                nonce.data(), key.data());
            Bytes ours_opened(size);
            EXPECT_EQ(crypto_aead_unlock(ours_opened.data(), their_mac.data(), key.data(), nonce.data(), ad.data(),
                                         ad_size, their_cipher.data(), size),
                      0);
            EXPECT_EQ(ours_opened, plain);
        }
}

TEST(Monocypher, AeadRefusesAnyChangedByte) {
    // With 70 bytes the last cipher byte lies in the second 64-byte block, so the changes below
    // reach both blocks.
    const Bytes key = counting(32, 1), nonce = counting(24, 2), ad = counting(9, 3), plain = counting(70, 4);
    Bytes cipher(plain.size()), mac(16);
    crypto_aead_lock(cipher.data(), mac.data(), key.data(), nonce.data(), ad.data(), ad.size(), plain.data(),
                     plain.size());

    // A complete set of inputs for opening, of which exactly one byte differs from the sealed
    // message.
    struct Change {
        const char* what;
        Bytes cipher, mac, ad, nonce;
    };
    // Takes its bytes by value, so the originals stay intact for the other rows and for the final
    // check.
    auto flipped = [](Bytes bytes, size_t at) {
        bytes[at] ^= 0x01;
        return bytes;
    };
    const Change changes[] = {
        {"first cipher byte", flipped(cipher, 0), mac, ad, nonce},
        {"last cipher byte", flipped(cipher, cipher.size() - 1), mac, ad, nonce},
        {"tag", cipher, flipped(mac, 15), ad, nonce},
        {"associated data", cipher, mac, flipped(ad, 4), nonce},
        {"nonce tail", cipher, mac, ad, flipped(nonce, 23)},
    };
    for (const Change& change : changes) {
        // Filled with a pattern instead of zeros, so that even zeros written by a refused call
        // would show.
        Bytes out(plain.size(), 0xAA);
        EXPECT_EQ(crypto_aead_unlock(out.data(), change.mac.data(), key.data(), change.nonce.data(), change.ad.data(),
                                     change.ad.size(), change.cipher.data(), change.cipher.size()),
                  -1)
            << change.what;
        EXPECT_EQ(out, Bytes(plain.size(), 0xAA)) << change.what << ": nothing is written";
    }
    // The unaltered message must still open, which proves that the refusals above came from the
    // changed byte and not from wrong arguments.
    Bytes out(plain.size());
    EXPECT_EQ(crypto_aead_unlock(out.data(), mac.data(), key.data(), nonce.data(), ad.data(), ad.size(), cipher.data(),
                                 cipher.size()),
              0);
    EXPECT_EQ(out, plain);

    // The bytes run from 9 to 41, so none is zero beforehand, and the length of 33 leaves one byte
    // beyond the last whole 8-byte word.
    Bytes secret = counting(33, 9);
    crypto_wipe(secret.data(), secret.size());
    EXPECT_EQ(secret, Bytes(33, 0));
}

} // namespace
