// ZOQ SDK: cryptography library header.
// BLAKE2b hashing, ChaCha20 and Poly1305, and XChaCha20-Poly1305 authenticated
// encryption (the RFC 8439 construction with a 24-byte nonce).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Constant-time comparison: 0 when equal, -1 otherwise.
int crypto_verify16(const uint8_t a[16], const uint8_t b[16]);
int crypto_verify32(const uint8_t a[32], const uint8_t b[32]);

// Overwrites a secret with zeros in a way the compiler keeps.
void crypto_wipe(void* secret, size_t size);

// BLAKE2b with a digest of 1 to 64 bytes and a key of 0 to 64 bytes.
typedef struct {
    uint64_t hash[8];
    uint64_t input_offset[2];
    uint8_t input[128];
    size_t input_idx;
    size_t hash_size;
} crypto_blake2b_ctx;

void crypto_blake2b(uint8_t* hash, size_t hash_size, const uint8_t* message, size_t message_size);
void crypto_blake2b_keyed(uint8_t* hash, size_t hash_size, const uint8_t* key, size_t key_size,
                          const uint8_t* message, size_t message_size);
void crypto_blake2b_init(crypto_blake2b_ctx* ctx, size_t hash_size);
void crypto_blake2b_keyed_init(crypto_blake2b_ctx* ctx, size_t hash_size, const uint8_t* key, size_t key_size);
void crypto_blake2b_update(crypto_blake2b_ctx* ctx, const uint8_t* message, size_t message_size);
void crypto_blake2b_final(crypto_blake2b_ctx* ctx, uint8_t* hash);

// ChaCha20 stream: XORs the key stream into the text (a null plain_text gives
// the key stream itself) and returns the next block counter.
void crypto_chacha20_h(uint8_t out[32], const uint8_t key[32], const uint8_t in[16]);
uint64_t crypto_chacha20_djb(uint8_t* cipher_text, const uint8_t* plain_text, size_t text_size,
                             const uint8_t key[32], const uint8_t nonce[8], uint64_t ctr);
uint32_t crypto_chacha20_ietf(uint8_t* cipher_text, const uint8_t* plain_text, size_t text_size,
                              const uint8_t key[32], const uint8_t nonce[12], uint32_t ctr);
uint64_t crypto_chacha20_x(uint8_t* cipher_text, const uint8_t* plain_text, size_t text_size,
                           const uint8_t key[32], const uint8_t nonce[24], uint64_t ctr);

// One-time authenticator.
void crypto_poly1305(uint8_t mac[16], const uint8_t* message, size_t message_size, const uint8_t key[32]);

// XChaCha20-Poly1305 with detached tag. unlock returns -1 and leaves the
// plain text untouched when the tag does not match.
void crypto_aead_lock(uint8_t* cipher_text, uint8_t mac[16], const uint8_t key[32], const uint8_t nonce[24],
                      const uint8_t* ad, size_t ad_size, const uint8_t* plain_text, size_t text_size);
int crypto_aead_unlock(uint8_t* plain_text, const uint8_t mac[16], const uint8_t key[32], const uint8_t nonce[24],
                       const uint8_t* ad, size_t ad_size, const uint8_t* cipher_text, size_t text_size);

#ifdef __cplusplus
}
#endif
