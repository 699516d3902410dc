// ZOQ SDK: cryptography library, compiled into every program.
#include "monocypher.h"

#include <string.h>

// Provides BLAKE2b hashing, ChaCha20 encryption, Poly1305 authentication and, built from the last
// two, XChaCha20-Poly1305 authenticated encryption. Hashing runs through a caller-owned context in
// the order init, any number of updates, then final, which wipes the context. Encryption derives a
// sub key from the key and the first 16 nonce bytes, then uses key stream block 0 for the
// authentication key and blocks from 1 on for the text. The only shared data are constant tables,
// so calls on separate buffers and contexts do not affect each other. Working copies of keys and
// state are cleared with crypto_wipe before the functions return.
#define ZOQ_MIN(a, b) ((a) < (b) ? (a) : (b))

// Assembles the value byte by byte, so it works for unaligned input and on hosts of either byte
// order. The casts come before the shifts because a plain uint8_t would be promoted to signed int,
// where a shift by 24 can reach the sign bit. Bytes 1, 2, 0, 0 give 0x201.
static uint32_t load32_le(const uint8_t* s) {
    return (uint32_t)s[0] | ((uint32_t)s[1] << 8) | ((uint32_t)s[2] << 16) | ((uint32_t)s[3] << 24);
}

static uint64_t load64_le(const uint8_t* s) {
    return (uint64_t)load32_le(s) | ((uint64_t)load32_le(s + 4) << 32);
}

static void store32_le(uint8_t* out, uint32_t in) {
    out[0] = (uint8_t)in;
    out[1] = (uint8_t)(in >> 8);
    out[2] = (uint8_t)(in >> 16);
    out[3] = (uint8_t)(in >> 24);
}

static void store64_le(uint8_t* out, uint64_t in) {
    store32_le(out, (uint32_t)in);
    store32_le(out + 4, (uint32_t)(in >> 32));
}

// n must be 1 to 31: with 0 the right shift would be by the full 32 bits, which C leaves
// undefined. The 64-bit version below has the same rule, with 1 to 63.
static uint32_t rotl32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
static uint64_t rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

static int neq0(uint64_t diff) {
    // -1 when diff is not zero, 0 otherwise, without a branch.
    uint64_t half = (diff >> 32) | ((uint32_t)diff);
    // For half = 0 the subtraction wraps to all ones, so bit 32 is set and the result is 1 - 1 =
    // 0. For any other 32-bit half, half - 1 stays below 2^32, bit 32 is clear and the result is 0
    // - 1 = -1.
    return (int)((1 & ((half - 1) >> 32)) - 1);
}

// Gathers the differences of 16 bytes into one word that is zero only when all bytes match. There
// is no early exit, so the time taken does not tell where the first difference lies.
static uint64_t x16(const uint8_t a[16], const uint8_t b[16]) {
    return (load64_le(a + 0) ^ load64_le(b + 0)) | (load64_le(a + 8) ^ load64_le(b + 8));
}

// Returns 0 for equal and -1 for different, as memcmp-style callers expect; a result used as a
// truth value therefore means "mismatch".
int crypto_verify16(const uint8_t a[16], const uint8_t b[16]) { return neq0(x16(a, b)); }
int crypto_verify32(const uint8_t a[32], const uint8_t b[32]) { return neq0(x16(a, b) | x16(a + 16, b + 16)); }

void crypto_wipe(void* secret, size_t size) {
    // Writing through a volatile pointer keeps the compiler from dropping the stores as dead,
    // which it may do with a memset on a buffer that is about to go out of scope.
    volatile uint8_t* bytes = (volatile uint8_t*)secret;
    for (size_t i = 0; i < size; i++)
        bytes[i] = 0;
}

// BLAKE2b

static const uint64_t blake2b_iv[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

// Message word order for each of the 12 rounds. BLAKE2b defines ten permutations, so the last two
// rows repeat the first two and the round loop needs no modulo.
static const uint8_t blake2b_sigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

// Mixes the 128 bytes in ctx->input into ctx->hash. The byte counter must already include this
// block, so callers run blake2b_count first.
static void blake2b_compress(crypto_blake2b_ctx* ctx, int is_last) {
    uint64_t m[16];
    uint64_t v[16];
    for (int i = 0; i < 16; i++)
        m[i] = load64_le(ctx->input + 8 * i);
    for (int i = 0; i < 8; i++) {
        v[i] = ctx->hash[i];
        v[i + 8] = blake2b_iv[i];
    }
    v[12] ^= ctx->input_offset[0];
    v[13] ^= ctx->input_offset[1];
    // Inverting this word sets the last block apart from all earlier ones, so it must happen
    // exactly once per hash.
    if (is_last)
        v[14] = ~v[14];
#define ZOQ_B2B_G(a, b, c, d, x, y)                                                                                  \
    a += b + x;                                                                                                        \
    d = rotr64(d ^ a, 32);                                                                                             \
    c += d;                                                                                                            \
    b = rotr64(b ^ c, 24);                                                                                             \
    a += b + y;                                                                                                        \
    d = rotr64(d ^ a, 16);                                                                                             \
    c += d;                                                                                                            \
    b = rotr64(b ^ c, 63)
    for (int round = 0; round < 12; round++) {
        const uint8_t* s = blake2b_sigma[round];
        // The first four calls mix the columns of the 4x4 state and the next four its diagonals,
        // so a change in one word spreads to all the others over the rounds.
        ZOQ_B2B_G(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
        ZOQ_B2B_G(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
        ZOQ_B2B_G(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
        ZOQ_B2B_G(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
        ZOQ_B2B_G(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
        ZOQ_B2B_G(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
        ZOQ_B2B_G(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
        ZOQ_B2B_G(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
    }
#undef ZOQ_B2B_G
    // Folding both halves of v into the old hash chains this block to the ones before it.
    for (int i = 0; i < 8; i++)
        ctx->hash[i] ^= v[i] ^ v[i + 8];
    crypto_wipe(m, sizeof m);
    crypto_wipe(v, sizeof v);
}

static void blake2b_count(crypto_blake2b_ctx* ctx, size_t bytes) {
    ctx->input_offset[0] += bytes;
    // An unsigned sum smaller than what was added has wrapped, so the carry goes to the upper word
    // of the 128-bit counter.
    if (ctx->input_offset[0] < bytes)
        ctx->input_offset[1]++;
}

// Starts a hash of 1 to 64 bytes with an optional key of up to 64 bytes. The sizes are not checked
// here, and final copies hash_size bytes out of a 64-byte buffer, so callers must keep to these
// limits.
void crypto_blake2b_keyed_init(crypto_blake2b_ctx* ctx, size_t hash_size, const uint8_t* key, size_t key_size) {
    for (int i = 0; i < 8; i++)
        ctx->hash[i] = blake2b_iv[i];
    // Both sizes are part of the starting state, so a shorter hash is not a prefix of a longer
    // one. A 64-byte hash with a 32-byte key gives 0x01012040 here.
    ctx->hash[0] ^= 0x01010000 ^ (key_size << 8) ^ hash_size;
    ctx->input_offset[0] = 0;
    ctx->input_offset[1] = 0;
    ctx->input_idx = 0;
    ctx->hash_size = hash_size;
    memset(ctx->input, 0, sizeof ctx->input);
    if (key_size > 0) {
        memcpy(ctx->input, key, key_size);
        // The key, padded with zeros, counts as a full first block. It stays in the buffer until
        // update brings more input, or goes through final as the last block if the message is
        // empty.
        ctx->input_idx = 128;
    }
}

void crypto_blake2b_init(crypto_blake2b_ctx* ctx, size_t hash_size) { crypto_blake2b_keyed_init(ctx, hash_size, 0, 0); }

void crypto_blake2b_update(crypto_blake2b_ctx* ctx, const uint8_t* message, size_t message_size) {
    while (message_size > 0) {
        // A full buffer is compressed only once more input follows: the last
        // block must go through final.
        if (ctx->input_idx == 128) {
            blake2b_count(ctx, 128);
            blake2b_compress(ctx, 0);
            ctx->input_idx = 0;
        }
        // Takes what fits in the buffer. A 300-byte message in one call is taken as 128, 128 and
        // 44 bytes, with two compressions here and the last 44 bytes left for final.
        size_t chunk = ZOQ_MIN(message_size, 128 - ctx->input_idx);
        memcpy(ctx->input + ctx->input_idx, message, chunk);
        ctx->input_idx += chunk;
        message += chunk;
        message_size -= chunk;
    }
}

void crypto_blake2b_final(crypto_blake2b_ctx* ctx, uint8_t* hash) {
    // Adds only the real bytes, not the padding: after 300 bytes the counter goes from 256 to 300.
    blake2b_count(ctx, ctx->input_idx);
    // The buffer can still hold bytes of the previous block past input_idx, and these must not
    // enter the hash.
    memset(ctx->input + ctx->input_idx, 0, 128 - ctx->input_idx);
    blake2b_compress(ctx, 1);
    uint8_t full[64];
    for (int i = 0; i < 8; i++)
        store64_le(full + 8 * i, ctx->hash[i]);
    memcpy(hash, full, ctx->hash_size);
    crypto_wipe(full, sizeof full);
    // Clears hash_size too, so the context needs a new init before it is used again.
    crypto_wipe(ctx, sizeof *ctx);
}

void crypto_blake2b_keyed(uint8_t* hash, size_t hash_size, const uint8_t* key, size_t key_size,
                          const uint8_t* message, size_t message_size) {
    crypto_blake2b_ctx ctx;
    crypto_blake2b_keyed_init(&ctx, hash_size, key, key_size);
    crypto_blake2b_update(&ctx, message, message_size);
    crypto_blake2b_final(&ctx, hash);
}

void crypto_blake2b(uint8_t* hash, size_t hash_size, const uint8_t* message, size_t message_size) {
    crypto_blake2b_keyed(hash, hash_size, 0, 0, message, message_size);
}

// ChaCha20

#define ZOQ_QUARTER(a, b, c, d)                                                                                      \
    a += b;                                                                                                            \
    d = rotl32(d ^ a, 16);                                                                                             \
    c += d;                                                                                                            \
    b = rotl32(b ^ c, 12);                                                                                             \
    a += b;                                                                                                            \
    d = rotl32(d ^ a, 8);                                                                                              \
    c += d;                                                                                                            \
    b = rotl32(b ^ c, 7)

// Runs the 20 ChaCha rounds as ten pairs, each a pass over columns and then over diagonals. It
// works on a copy, so out and in may be the same array. The input is not added to the result;
// chacha20_stream does that itself, and crypto_chacha20_h leaves it out.
static void chacha20_rounds(uint32_t out[16], const uint32_t in[16]) {
    uint32_t x[16];
    memcpy(x, in, sizeof x);
    for (int i = 0; i < 10; i++) {
        ZOQ_QUARTER(x[0], x[4], x[8], x[12]);
        ZOQ_QUARTER(x[1], x[5], x[9], x[13]);
        ZOQ_QUARTER(x[2], x[6], x[10], x[14]);
        ZOQ_QUARTER(x[3], x[7], x[11], x[15]);
        ZOQ_QUARTER(x[0], x[5], x[10], x[15]);
        ZOQ_QUARTER(x[1], x[6], x[11], x[12]);
        ZOQ_QUARTER(x[2], x[7], x[8], x[13]);
        ZOQ_QUARTER(x[3], x[4], x[9], x[14]);
    }
    memcpy(out, x, sizeof x);
    crypto_wipe(x, sizeof x);
}

// Fills words 0 to 3 with the ChaCha constants and 4 to 11 with the key. Words 12 to 15 stay
// uninitialised, and the caller must set them before running the rounds.
static void chacha20_init(uint32_t state[16], const uint8_t key[32]) {
    state[0] = 0x61707865;
    state[1] = 0x3320646e;
    state[2] = 0x79622d32;
    state[3] = 0x6b206574;
    for (int i = 0; i < 8; i++)
        state[4 + i] = load32_le(key + 4 * i);
}

// Derives a 32-byte sub key from a key and 16 bytes of input, which is how the 24-byte nonce
// variants absorb the first part of their nonce.
void crypto_chacha20_h(uint8_t out[32], const uint8_t key[32], const uint8_t in[16]) {
    uint32_t state[16];
    chacha20_init(state, key);
    for (int i = 0; i < 4; i++)
        state[12 + i] = load32_le(in + 4 * i);
    chacha20_rounds(state, state);
    for (int i = 0; i < 4; i++) {
        // Only words 0 to 3 and 12 to 15 are output, without adding the input state, as HChaCha20
        // defines it.
        store32_le(out + 4 * i, state[i]);
        store32_le(out + 16 + 4 * i, state[12 + i]);
    }
    crypto_wipe(state, sizeof state);
}

// The stream over a state whose words 12 and 13 hold the 64-bit block counter
// and 14 and 15 the nonce; returns the counter after the last block used.
static uint64_t chacha20_stream(uint8_t* cipher_text, const uint8_t* plain_text, size_t text_size,
                                uint32_t state[16], uint64_t ctr) {
    uint32_t block[16];
    uint8_t stream[64];
    while (text_size > 0) {
        state[12] = (uint32_t)ctr;
        state[13] = (uint32_t)(ctr >> 32);
        chacha20_rounds(block, state);
        // Adding the input state makes the block function one-way: the rounds alone could be run
        // backwards to the key.
        for (int i = 0; i < 16; i++)
            store32_le(stream + 4 * i, block[i] + state[i]);
        size_t chunk = ZOQ_MIN(text_size, (size_t)64);
        // With a null plain_text the output is the raw key stream. Each byte is read before it is
        // written, so text can be processed in place.
        for (size_t i = 0; i < chunk; i++)
            cipher_text[i] = (uint8_t)((plain_text ? plain_text[i] : 0) ^ stream[i]);
        cipher_text += chunk;
        if (plain_text)
            plain_text += chunk;
        text_size -= chunk;
        // A partial block uses up a whole counter value: 100 bytes from counter 0 return 2.
        // Continuing with the returned counter therefore matches one long call only if the earlier
        // size was a multiple of 64.
        ctr++;
    }
    crypto_wipe(block, sizeof block);
    crypto_wipe(stream, sizeof stream);
    // The stream clears the caller's state, key included, which is why the functions that call it
    // do not wipe it themselves.
    crypto_wipe(state, 16 * sizeof(uint32_t));
    return ctr;
}

// The variant with an 8-byte nonce and a 64-bit counter. The same call encrypts and decrypts,
// since both XOR with the same key stream. A key, nonce and counter range must not be used for two
// texts, or the XOR of the texts shows.
uint64_t crypto_chacha20_djb(uint8_t* cipher_text, const uint8_t* plain_text, size_t text_size,
                             const uint8_t key[32], const uint8_t nonce[8], uint64_t ctr) {
    uint32_t state[16];
    chacha20_init(state, key);
    state[14] = load32_le(nonce);
    state[15] = load32_le(nonce + 4);
    return chacha20_stream(cipher_text, plain_text, text_size, state, ctr);
}

uint32_t crypto_chacha20_ietf(uint8_t* cipher_text, const uint8_t* plain_text, size_t text_size,
                              const uint8_t key[32], const uint8_t nonce[12], uint32_t ctr) {
    // The nonce's first word stands where the 64-bit counter's upper half is.
    uint32_t state[16];
    uint32_t high = load32_le(nonce);
    // The stream splits this again into word 12 (ctr) and word 13 (high). The blocks must not run
    // past counter 2^32 - 1, as the carry would change the nonce word.
    uint64_t big = ((uint64_t)high << 32) | ctr;
    chacha20_init(state, key);
    state[14] = load32_le(nonce + 4);
    state[15] = load32_le(nonce + 8);
    uint64_t end = chacha20_stream(cipher_text, plain_text, text_size, state, big);
    return (uint32_t)end;
}

uint64_t crypto_chacha20_x(uint8_t* cipher_text, const uint8_t* plain_text, size_t text_size,
                           const uint8_t key[32], const uint8_t nonce[24], uint64_t ctr) {
    uint8_t sub_key[32];
    // The first 16 nonce bytes go into the sub key and the last 8 serve as the stream's nonce, so
    // all 24 bytes affect the key stream.
    crypto_chacha20_h(sub_key, key, nonce);
    ctr = crypto_chacha20_djb(cipher_text, plain_text, text_size, sub_key, nonce + 16, ctr);
    crypto_wipe(sub_key, sizeof sub_key);
    return ctr;
}

// Poly1305 over 26-bit limbs

typedef struct {
    // The multiplier, clamped by init, in five limbs of 26 bits, lowest first.
    uint32_t r[5];
    // The running sum modulo 2^130 - 5. Between blocks it is only partly reduced, and h[1] may
    // slightly exceed 26 bits.
    uint32_t h[5];
    // The second half of the key, added to the result at the very end.
    uint32_t pad[4];
    uint8_t buffer[16];
    // Bytes waiting in buffer; 0 to 15 whenever update has returned.
    size_t used;
} poly1305_state;

static void poly1305_init(poly1305_state* st, const uint8_t key[32]) {
    st->r[0] = load32_le(key + 0) & 0x3ffffff;
    // Limb 1 starts at bit 26: byte 3 begins at bit 24, and the shift drops 2 more. The other
    // limbs follow the same pattern, and the masks also clear the bits that Poly1305 requires to
    // be zero in r.
    st->r[1] = (load32_le(key + 3) >> 2) & 0x3ffff03;
    st->r[2] = (load32_le(key + 6) >> 4) & 0x3ffc0ff;
    st->r[3] = (load32_le(key + 9) >> 6) & 0x3f03fff;
    st->r[4] = (load32_le(key + 12) >> 8) & 0x00fffff;
    for (int i = 0; i < 5; i++)
        st->h[i] = 0;
    for (int i = 0; i < 4; i++)
        st->pad[i] = load32_le(key + 16 + 4 * i);
    st->used = 0;
}

// Computes h = (h + block) * r modulo 2^130 - 5. high_bit is 1 << 24 for a full block, which in
// limb 4 (starting at bit 104) stands for 2^128, and 0 for a padded last block that carries its
// own marker.
static void poly1305_block(poly1305_state* st, const uint8_t m[16], uint32_t high_bit) {
    const uint32_t r0 = st->r[0], r1 = st->r[1], r2 = st->r[2], r3 = st->r[3], r4 = st->r[4];
    // Products that land at 2^130 or above wrap round to the low limbs times 5, because 2^130
    // equals 5 modulo 2^130 - 5.
    const uint32_t s1 = r1 * 5, s2 = r2 * 5, s3 = r3 * 5, s4 = r4 * 5;
    uint32_t h0 = st->h[0] + (load32_le(m + 0) & 0x3ffffff);
    uint32_t h1 = st->h[1] + ((load32_le(m + 3) >> 2) & 0x3ffffff);
    uint32_t h2 = st->h[2] + ((load32_le(m + 6) >> 4) & 0x3ffffff);
    uint32_t h3 = st->h[3] + ((load32_le(m + 9) >> 6) & 0x3ffffff);
    uint32_t h4 = st->h[4] + ((load32_le(m + 12) >> 8) | high_bit);
    uint64_t d0 = (uint64_t)h0 * r0 + (uint64_t)h1 * s4 + (uint64_t)h2 * s3 + (uint64_t)h3 * s2 + (uint64_t)h4 * s1;
    uint64_t d1 = (uint64_t)h0 * r1 + (uint64_t)h1 * r0 + (uint64_t)h2 * s4 + (uint64_t)h3 * s3 + (uint64_t)h4 * s2;
    uint64_t d2 = (uint64_t)h0 * r2 + (uint64_t)h1 * r1 + (uint64_t)h2 * r0 + (uint64_t)h3 * s4 + (uint64_t)h4 * s3;
    uint64_t d3 = (uint64_t)h0 * r3 + (uint64_t)h1 * r2 + (uint64_t)h2 * r1 + (uint64_t)h3 * r0 + (uint64_t)h4 * s4;
    uint64_t d4 = (uint64_t)h0 * r4 + (uint64_t)h1 * r3 + (uint64_t)h2 * r2 + (uint64_t)h3 * r1 + (uint64_t)h4 * r0;
    // Carries pass from limb to limb so that the next block's products still fit in 64 bits.
    uint32_t c = (uint32_t)(d0 >> 26);
    h0 = (uint32_t)d0 & 0x3ffffff;
    d1 += c;
    c = (uint32_t)(d1 >> 26);
    h1 = (uint32_t)d1 & 0x3ffffff;
    d2 += c;
    c = (uint32_t)(d2 >> 26);
    h2 = (uint32_t)d2 & 0x3ffffff;
    d3 += c;
    c = (uint32_t)(d3 >> 26);
    h3 = (uint32_t)d3 & 0x3ffffff;
    d4 += c;
    c = (uint32_t)(d4 >> 26);
    h4 = (uint32_t)d4 & 0x3ffffff;
    // The carry out of limb 4 has weight 2^130, so it returns to limb 0 times 5.
    h0 += c * 5;
    c = h0 >> 26;
    h0 &= 0x3ffffff;
    h1 += c;
    st->h[0] = h0;
    st->h[1] = h1;
    st->h[2] = h2;
    st->h[3] = h3;
    st->h[4] = h4;
}

static void poly1305_update(poly1305_state* st, const uint8_t* message, size_t size) {
    while (size > 0) {
        size_t chunk = ZOQ_MIN(size, 16 - st->used);
        memcpy(st->buffer + st->used, message, chunk);
        st->used += chunk;
        message += chunk;
        size -= chunk;
        // Full blocks are processed at once, so final sees a non-empty buffer only when the last
        // block is short.
        if (st->used == 16) {
            poly1305_block(st, st->buffer, 1u << 24);
            st->used = 0;
        }
    }
}

static void poly1305_final(poly1305_state* st, uint8_t mac[16]) {
    if (st->used > 0) {
        // The 1 byte marks where the message ends, so trailing zeros in the message still change
        // the result. With 4 bytes left, buffer[4] is 1 and 11 zeros follow.
        st->buffer[st->used] = 1;
        memset(st->buffer + st->used + 1, 0, 15 - st->used);
        poly1305_block(st, st->buffer, 0);
    }
    uint32_t h0 = st->h[0], h1 = st->h[1], h2 = st->h[2], h3 = st->h[3], h4 = st->h[4];
    // Finishes the carries left open by the last block, starting at h1 because h0 is already
    // within 26 bits.
    uint32_t c = h1 >> 26;
    h1 &= 0x3ffffff;
    h2 += c;
    c = h2 >> 26;
    h2 &= 0x3ffffff;
    h3 += c;
    c = h3 >> 26;
    h3 &= 0x3ffffff;
    h4 += c;
    c = h4 >> 26;
    h4 &= 0x3ffffff;
    h0 += c * 5;
    c = h0 >> 26;
    h0 &= 0x3ffffff;
    h1 += c;

    // h - p, kept when it does not go below zero.
    uint32_t g0 = h0 + 5;
    c = g0 >> 26;
    g0 &= 0x3ffffff;
    uint32_t g1 = h1 + c;
    c = g1 >> 26;
    g1 &= 0x3ffffff;
    uint32_t g2 = h2 + c;
    c = g2 >> 26;
    g2 &= 0x3ffffff;
    uint32_t g3 = h3 + c;
    c = g3 >> 26;
    g3 &= 0x3ffffff;
    // Adding 5 and taking away 2^130 gives h - p. If h is below p this wraps and sets the top bit.
    uint32_t g4 = h4 + c - (1u << 26);
    // All ones when h - p is not negative, otherwise 0. The mask picks g or h without a branch, so
    // timing does not depend on the secret value.
    uint32_t keep_g = (g4 >> 31) - 1;
    h0 = (h0 & ~keep_g) | (g0 & keep_g);
    h1 = (h1 & ~keep_g) | (g1 & keep_g);
    h2 = (h2 & ~keep_g) | (g2 & keep_g);
    h3 = (h3 & ~keep_g) | (g3 & keep_g);
    h4 = (h4 & ~keep_g) | (g4 & keep_g);

    // Repacks the 26-bit limbs into four 32-bit words; bits from 2^128 up fall away, since the tag
    // is taken modulo 2^128.
    uint32_t w0 = h0 | (h1 << 26);
    uint32_t w1 = (h1 >> 6) | (h2 << 20);
    uint32_t w2 = (h2 >> 12) | (h3 << 14);
    uint32_t w3 = (h3 >> 18) | (h4 << 8);
    uint64_t f = (uint64_t)w0 + st->pad[0];
    store32_le(mac + 0, (uint32_t)f);
    // The upper half of f is the carry from the previous word; the carry out of the last word is
    // dropped.
    f = (uint64_t)w1 + st->pad[1] + (f >> 32);
    store32_le(mac + 4, (uint32_t)f);
    f = (uint64_t)w2 + st->pad[2] + (f >> 32);
    store32_le(mac + 8, (uint32_t)f);
    f = (uint64_t)w3 + st->pad[3] + (f >> 32);
    store32_le(mac + 12, (uint32_t)f);
    crypto_wipe(st, sizeof *st);
}

// The key is for one message only: two tags of different messages under the same key can reveal
// it.
void crypto_poly1305(uint8_t mac[16], const uint8_t* message, size_t message_size, const uint8_t key[32]) {
    poly1305_state st;
    poly1305_init(&st, key);
    poly1305_update(&st, message, message_size);
    poly1305_final(&st, mac);
}

// XChaCha20-Poly1305

static const uint8_t zero_pad[16] = {0};

static void aead_mac(uint8_t mac[16], const uint8_t sub_key[32], const uint8_t nonce[24], const uint8_t* ad,
                     size_t ad_size, const uint8_t* cipher_text, size_t text_size) {
    uint8_t auth_key[64];
    // A null text yields raw key stream. This is block 0, whose first 32 bytes become the one-time
    // Poly1305 key; the text uses blocks from 1, so the two never overlap.
    crypto_chacha20_djb(auth_key, 0, sizeof auth_key, sub_key, nonce + 16, 0);
    poly1305_state st;
    poly1305_init(&st, auth_key);
    poly1305_update(&st, ad, ad_size);
    // Fills up to a multiple of 16: 20 bytes get 12 zeros, 32 bytes get none.
    poly1305_update(&st, zero_pad, (16 - ad_size % 16) % 16);
    poly1305_update(&st, cipher_text, text_size);
    poly1305_update(&st, zero_pad, (16 - text_size % 16) % 16);
    uint8_t sizes[16];
    // With both lengths in the tag, bytes cannot be moved between the additional data and the
    // text, or passed off as padding, without changing it.
    store64_le(sizes, (uint64_t)ad_size);
    store64_le(sizes + 8, (uint64_t)text_size);
    poly1305_update(&st, sizes, sizeof sizes);
    poly1305_final(&st, mac);
    crypto_wipe(auth_key, sizeof auth_key);
}

// Encrypts and authenticates a text; ad is authenticated but not encrypted. A nonce must not be
// used twice with the same key.
void crypto_aead_lock(uint8_t* cipher_text, uint8_t mac[16], const uint8_t key[32], const uint8_t nonce[24],
                      const uint8_t* ad, size_t ad_size, const uint8_t* plain_text, size_t text_size) {
    uint8_t sub_key[32];
    crypto_chacha20_h(sub_key, key, nonce);
    crypto_chacha20_djb(cipher_text, plain_text, text_size, sub_key, nonce + 16, 1);
    // Runs after the encryption because the tag covers the cipher text, which also lets
    // cipher_text and plain_text be the same buffer.
    aead_mac(mac, sub_key, nonce, ad, ad_size, cipher_text, text_size);
    crypto_wipe(sub_key, sizeof sub_key);
}

// Returns 0 on success and -1 when the tag does not match. Callers must check it, as plain_text is
// left unwritten on a mismatch.
int crypto_aead_unlock(uint8_t* plain_text, const uint8_t mac[16], const uint8_t key[32], const uint8_t nonce[24],
                       const uint8_t* ad, size_t ad_size, const uint8_t* cipher_text, size_t text_size) {
    uint8_t sub_key[32];
    uint8_t real_mac[16];
    crypto_chacha20_h(sub_key, key, nonce);
    // The tag is computed before decrypting, so in-place use still authenticates the cipher text
    // rather than the decrypted bytes.
    aead_mac(real_mac, sub_key, nonce, ad, ad_size, cipher_text, text_size);
    int mismatch = crypto_verify16(mac, real_mac);
    if (!mismatch)
        crypto_chacha20_djb(plain_text, cipher_text, text_size, sub_key, nonce + 16, 1);
    crypto_wipe(sub_key, sizeof sub_key);
    crypto_wipe(real_mac, sizeof real_mac);
    return mismatch;
}
