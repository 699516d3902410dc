/* Encrypted assets: XChaCha20-Poly1305 under the BLAKE2b-256 hash of the key text. An encrypted
   asset is its random nonce (24 bytes), its tag (16 bytes) and the cipher text. */
#include "zoq_runtime.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "monocypher.h"

enum { NONCE_SIZE = 24, TAG_SIZE = 16, HEAD_SIZE = NONCE_SIZE + TAG_SIZE };

/* The sizes differ by the 40-byte head: 100 bytes of plain data become 140, and decrypting 140
   gives 100 back. On success the malloc'd result passes to the caller; on failure `out` stays
   untouched. */
int zoq_runtime_asset_crypt(const char* data, size_t size, const char* key, size_t key_size, int encrypt,
                            struct zoq_bind_text_result* out) {
    if (!encrypt && size < HEAD_SIZE) return zoq_runtime_fail("the encrypted asset is cut short");
    /* Keeps size + HEAD_SIZE from wrapping around to a small allocation. */
    if (encrypt && size > SIZE_MAX - HEAD_SIZE) return zoq_runtime_fail("out of memory");
    const size_t result_size = encrypt ? size + HEAD_SIZE : size - HEAD_SIZE;
    /* An empty asset is valid, and malloc(0) may return NULL, which would read as running out of
       memory. */
    uint8_t* result = malloc(result_size ? result_size : 1);
    if (!result) return zoq_runtime_fail("out of memory");
    uint8_t hash[32];
    crypto_blake2b(hash, sizeof hash, (const uint8_t*)key, key_size);
    int status = 0;
    if (encrypt) {
        if (zoq_runtime_random_bytes(result, NONCE_SIZE) != 0) {
            status = zoq_runtime_fail("the system's random source failed");
        } else {
            crypto_aead_lock(result + HEAD_SIZE, result + NONCE_SIZE, hash, result, NULL, 0, (const uint8_t*)data,
                             size);
        }
    } else {
        const uint8_t* head = (const uint8_t*)data;
        /* The tag is checked before anything is decrypted. A wrong key and altered bytes fail
           alike, hence the shared message. */
        if (crypto_aead_unlock(result, head + NONCE_SIZE, hash, head, NULL, 0, head + HEAD_SIZE, result_size) != 0)
            status = zoq_runtime_fail("the encrypted asset is damaged, or the key is wrong");
    }
    /* Runs before either return, so the key hash does not linger on the stack. */
    crypto_wipe(hash, sizeof hash);
    if (status != 0) {
        free(result);
        return status;
    }
    out->data = (char*)result;
    out->size = result_size;
    return 0;
}
