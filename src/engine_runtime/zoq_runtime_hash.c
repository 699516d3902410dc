/* Engine API entry points for message digests (MD5, SHA-1, SHA-2), Adler-32, HOTP one-time
   passwords and Base32 text. */
#include "zoq_runtime.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* One digest in progress: a 64- or 128-byte block buffer and the state words. */
struct digest {
    /* Wide enough for all six algorithms. MD5, SHA-1, SHA-224 and SHA-256 use the low 32 bits of a
       word; MD5 needs four words and SHA-1 five. */
    uint64_t state[8];
    unsigned char block[128];
    /* used counts the bytes waiting in block. It stays below block_size between calls, because
       digest_add compresses a full block at once. */
    size_t block_size, used;
    /* Bytes added so far; digest_finish turns them into the bit count that closes the message. */
    uint64_t length;
    /* Mixes one block of block_size bytes into state. */
    void (*compress)(struct digest*, const unsigned char*);
};

/* k must lie between 1 and 31: with 0 the other shift would be by 32, which C leaves undefined. */
static uint32_t rotl32(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
static uint32_t rotr32(uint32_t x, int k) { return (x >> k) | (x << (32 - k)); }
static uint64_t rotr64(uint64_t x, int k) { return (x >> k) | (x << (64 - k)); }
/* Works byte by byte, so neither the processor's byte order nor the alignment of p matters. The
   casts come first, since a byte of 0x80 or more shifted by 24 as an int would overflow. */
static uint32_t load_be32(const unsigned char* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
static uint64_t load_be64(const unsigned char* p) { return (uint64_t)load_be32(p) << 32 | load_be32(p + 4); }

/* Reads 64 bytes, runs 64 steps on four working words and adds them to the state. The fourth word
   is called e because d is the digest. */
static void md5_compress(struct digest* d, const unsigned char* block) {
    static const uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    /* Four shifts for each round of 16 steps: step 18 takes entry 1 * 4 + 2 = 6, a shift of 14. */
    static const int shift[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
    uint32_t m[16], a = (uint32_t)d->state[0], b = (uint32_t)d->state[1], c = (uint32_t)d->state[2],
                    e = (uint32_t)d->state[3];
    /* MD5 takes the low byte first, so load_be32 does not fit here. */
    for (int i = 0; i < 16; i++)
        m[i] = (uint32_t)block[4 * i] | (uint32_t)block[4 * i + 1] << 8 | (uint32_t)block[4 * i + 2] << 16 |
               (uint32_t)block[4 * i + 3] << 24;
    for (int i = 0; i < 64; i++) {
        uint32_t f;
        /* The message word for this step. Each round visits all 16 in its own order: step 17 takes
           (5 * 17 + 1) % 16 = 6. */
        int g;
        if (i < 16)
            f = (b & c) | (~b & e), g = i;
        else if (i < 32)
            f = (e & b) | (~e & c), g = (5 * i + 1) % 16;
        else if (i < 48)
            f = b ^ c ^ e, g = (3 * i + 5) % 16;
        else
            f = c ^ (b | ~e), g = (7 * i) % 16;
        /* Needs the old a and b, so it is worked out before the words move on. The unsigned sums
           wrap at 32 bits, as the algorithm requires. */
        const uint32_t next = b + rotl32(a + f + k[i] + m[g], shift[i / 16 * 4 + i % 4]);
        a = e;
        e = c;
        c = b;
        b = next;
    }
    /* The sum is made in 64 bits; the cast drops the carry. */
    d->state[0] = (uint32_t)(d->state[0] + a);
    d->state[1] = (uint32_t)(d->state[1] + b);
    d->state[2] = (uint32_t)(d->state[2] + c);
    d->state[3] = (uint32_t)(d->state[3] + e);
}

/* Here the working words are a, b, c, e and f, as d is the digest. */
static void sha1_compress(struct digest* d, const unsigned char* block) {
    uint32_t w[80], h[5];
    for (int i = 0; i < 5; i++) h[i] = (uint32_t)d->state[i];
    for (int i = 0; i < 16; i++) w[i] = load_be32(block + 4 * i);
    for (int i = 16; i < 80; i++) w[i] = rotl32(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], e = h[3], f = h[4];
    for (int i = 0; i < 80; i++) {
        /* Holds the round's function together with its constant; f in the next sum is the fifth
           working word. */
        const uint32_t mix = i < 20   ? ((b & c) | (~b & e)) + 0x5A827999
                             : i < 40 ? (b ^ c ^ e) + 0x6ED9EBA1
                             : i < 60 ? ((b & c) | (b & e) | (c & e)) + 0x8F1BBCDC
                                      : (b ^ c ^ e) + 0xCA62C1D6;
        const uint32_t next = rotl32(a, 5) + mix + f + w[i];
        f = e;
        e = c;
        c = rotl32(b, 30);
        b = a;
        a = next;
    }
    const uint32_t out[5] = {a, b, c, e, f};
    /* h still holds the words from before this block, and adding them chains the blocks together. */
    for (int i = 0; i < 5; i++) d->state[i] = (uint32_t)(h[i] + out[i]);
}

static const uint32_t sha256_k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

/* Serves SHA-224 and SHA-256. v[0] to v[7] are the eight working words. */
static void sha256_compress(struct digest* d, const unsigned char* block) {
    uint32_t w[64], v[8];
    for (int i = 0; i < 16; i++) w[i] = load_be32(block + 4 * i);
    /* Each word is built from earlier ones, back to w[i - 16], so they must be filled in rising
       order. */
    for (int i = 16; i < 64; i++) {
        const uint32_t s0 = rotr32(w[i - 15], 7) ^ rotr32(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr32(w[i - 2], 17) ^ rotr32(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    for (int i = 0; i < 8; i++) v[i] = (uint32_t)d->state[i];
    for (int i = 0; i < 64; i++) {
        const uint32_t t1 = v[7] + (rotr32(v[4], 6) ^ rotr32(v[4], 11) ^ rotr32(v[4], 25)) +
                            ((v[4] & v[5]) ^ (~v[4] & v[6])) + sha256_k[i] + w[i];
        const uint32_t t2 =
            (rotr32(v[0], 2) ^ rotr32(v[0], 13) ^ rotr32(v[0], 22)) + ((v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]));
        /* t1 and t2 are taken before this move, which overwrites the old v[7]. Afterwards v[4] is
           the former v[3], which gets t1 added, and v[0] is set anew. The ranges overlap, hence
           memmove. */
        memmove(v + 1, v, 7 * sizeof *v);
        v[4] += t1;
        v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; i++) d->state[i] = (uint32_t)(d->state[i] + v[i]);
}

static const uint64_t sha512_k[80] = {
    0x428a2f98d728ae22ull, 0x7137449123ef65cdull, 0xb5c0fbcfec4d3b2full, 0xe9b5dba58189dbbcull, 0x3956c25bf348b538ull,
    0x59f111f1b605d019ull, 0x923f82a4af194f9bull, 0xab1c5ed5da6d8118ull, 0xd807aa98a3030242ull, 0x12835b0145706fbeull,
    0x243185be4ee4b28cull, 0x550c7dc3d5ffb4e2ull, 0x72be5d74f27b896full, 0x80deb1fe3b1696b1ull, 0x9bdc06a725c71235ull,
    0xc19bf174cf692694ull, 0xe49b69c19ef14ad2ull, 0xefbe4786384f25e3ull, 0x0fc19dc68b8cd5b5ull, 0x240ca1cc77ac9c65ull,
    0x2de92c6f592b0275ull, 0x4a7484aa6ea6e483ull, 0x5cb0a9dcbd41fbd4ull, 0x76f988da831153b5ull, 0x983e5152ee66dfabull,
    0xa831c66d2db43210ull, 0xb00327c898fb213full, 0xbf597fc7beef0ee4ull, 0xc6e00bf33da88fc2ull, 0xd5a79147930aa725ull,
    0x06ca6351e003826full, 0x142929670a0e6e70ull, 0x27b70a8546d22ffcull, 0x2e1b21385c26c926ull, 0x4d2c6dfc5ac42aedull,
    0x53380d139d95b3dfull, 0x650a73548baf63deull, 0x766a0abb3c77b2a8ull, 0x81c2c92e47edaee6ull, 0x92722c851482353bull,
    0xa2bfe8a14cf10364ull, 0xa81a664bbc423001ull, 0xc24b8b70d0f89791ull, 0xc76c51a30654be30ull, 0xd192e819d6ef5218ull,
    0xd69906245565a910ull, 0xf40e35855771202aull, 0x106aa07032bbd1b8ull, 0x19a4c116b8d2d0c8ull, 0x1e376c085141ab53ull,
    0x2748774cdf8eeb99ull, 0x34b0bcb5e19b48a8ull, 0x391c0cb3c5c95a63ull, 0x4ed8aa4ae3418acbull, 0x5b9cca4f7763e373ull,
    0x682e6ff3d6b2b8a3ull, 0x748f82ee5defb2fcull, 0x78a5636f43172f60ull, 0x84c87814a1f0ab72ull, 0x8cc702081a6439ecull,
    0x90befffa23631e28ull, 0xa4506cebde82bde9ull, 0xbef9a3f7b2c67915ull, 0xc67178f2e372532bull, 0xca273eceea26619cull,
    0xd186b8c721c0c207ull, 0xeada7dd6cde0eb1eull, 0xf57d4f7fee6ed178ull, 0x06f067aa72176fbaull, 0x0a637dc5a2c898a6ull,
    0x113f9804bef90daeull, 0x1b710b35131c471bull, 0x28db77f523047d84ull, 0x32caab7b40c72493ull, 0x3c9ebe0a15c9bebcull,
    0x431d67c49c100d4cull, 0x4cc5d4becb3e42b6ull, 0x597f299cfc657e2aull, 0x5fcb6fab3ad6faecull, 0x6c44198c4a475817ull};

/* Follows sha256_compress with 64-bit words, 128-byte blocks, 80 steps and other rotations; serves
   SHA-384 and SHA-512. */
static void sha512_compress(struct digest* d, const unsigned char* block) {
    uint64_t w[80], v[8];
    for (int i = 0; i < 16; i++) w[i] = load_be64(block + 8 * i);
    for (int i = 16; i < 80; i++) {
        const uint64_t s0 = rotr64(w[i - 15], 1) ^ rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
        const uint64_t s1 = rotr64(w[i - 2], 19) ^ rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    /* The state words have full width here, so they are copied whole and their sums wrap without
       casts. */
    memcpy(v, d->state, sizeof v);
    for (int i = 0; i < 80; i++) {
        const uint64_t t1 = v[7] + (rotr64(v[4], 14) ^ rotr64(v[4], 18) ^ rotr64(v[4], 41)) +
                            ((v[4] & v[5]) ^ (~v[4] & v[6])) + sha512_k[i] + w[i];
        const uint64_t t2 =
            (rotr64(v[0], 28) ^ rotr64(v[0], 34) ^ rotr64(v[0], 39)) + ((v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]));
        memmove(v + 1, v, 7 * sizeof *v);
        v[4] += t1;
        v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; i++) d->state[i] += v[i];
}

/* These values index both algorithms and the table in digest_start, so all three must keep one
   order. */
enum algorithm { md5, sha1, sha224, sha256, sha384, sha512 };

/* SHA-224 and SHA-384 run the same steps as SHA-256 and SHA-512, but start from other words and
   give out fewer bytes. Words not listed for MD5 and SHA-1 are zero. */
static const struct {
    size_t block_size, size;
    uint64_t initial[8];
} algorithms[] = {
    {64, 16, {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}},
    {64, 20, {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}},
    {64, 28, {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4}},
    {64, 32, {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}},
    {128,
     48,
     {0xcbbb9d5dc1059ed8ull, 0x629a292a367cd507ull, 0x9159015a3070dd17ull, 0x152fecd8f70e5939ull, 0x67332667ffc00b31ull,
      0x8eb44a8768581511ull, 0xdb0c2e0d64f98fa7ull, 0x47b5481dbefa4fa4ull}},
    {128,
     64,
     {0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull, 0xa54ff53a5f1d36f1ull, 0x510e527fade682d1ull,
      0x9b05688c2b3e6c1full, 0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull}},
};

/* Must run before digest_add, and again before a digest is reused, since digest_finish leaves the
   padding mixed into the state. */
static void digest_start(struct digest* d, enum algorithm a) {
    static void (*const compress[])(struct digest*, const unsigned char*) = {
        md5_compress, sha1_compress, sha256_compress, sha256_compress, sha512_compress, sha512_compress};
    memcpy(d->state, algorithms[a].initial, sizeof d->state);
    d->block_size = algorithms[a].block_size;
    d->used = 0;
    d->length = 0;
    d->compress = compress[a];
}

/* The data may come in pieces of any length with the same outcome. For 100 bytes and an empty
   64-byte block, 64 are compressed and 36 wait. */
static void digest_add(struct digest* d, const unsigned char* data, size_t size) {
    d->length += size;
    while (size > 0) {
        const size_t take = d->block_size - d->used < size ? d->block_size - d->used : size;
        memcpy(d->block + d->used, data, take);
        d->used += take;
        data += take;
        size -= take;
        if (d->used == d->block_size) {
            d->compress(d, d->block);
            d->used = 0;
        }
    }
}

/* Pads, and writes the digest's bytes (big-endian words; MD5 little-endian) to out. */
static void digest_finish(struct digest* d, enum algorithm a, unsigned char* out) {
    /* Taken before the padding goes in, because digest_add raises length for that too. */
    const uint64_t bits = d->length * 8;
    /* The closing length field has 16 bytes for 128-byte blocks and 8 for the others. */
    const size_t length_size = d->block_size == 128 ? 16 : 8;
    /* Padding opens with the byte 0x80 and goes on with zeros. At most 128 bytes of it and 16 of
       length are needed, which is 144. */
    unsigned char pad[144] = {0x80};
    /* Makes waiting bytes, padding and length end on a block boundary. With 3 bytes waiting in a
       64-byte block it is 64 - 11 = 53, and 3 + 53 + 8 = 64. With 56 waiting there is no room for
       the 0x80, so 64 bytes carry the message into another block. */
    size_t pad_size = d->block_size - (d->used + length_size) % d->block_size;
    if (pad_size == 0) pad_size = d->block_size;
    /* Puts the bit count big-endian in the last 8 bytes; the upper half of a 16-byte field stays
       zero. */
    for (int i = 0; i < 8; i++) pad[pad_size + length_size - 1 - i] = (unsigned char)(a == md5 ? 0 : bits >> (8 * i));
    /* MD5 wants the low byte first: 3 bytes are 24 bits, stored as 24 and seven zeros. */
    if (a == md5)
        for (int i = 0; i < 8; i++) pad[pad_size + i] = (unsigned char)(bits >> (8 * i));
    const uint64_t length = d->length;
    digest_add(d, pad, pad_size + length_size);
    d->length = length;
    const size_t word = d->block_size == 128 ? 8 : 4;
    /* In SHA-256, byte 5 comes from state[1] shifted right by 8 * (4 - 1 - 1) = 16. Stopping at
       the digest's size is what shortens SHA-224 and SHA-384. */
    for (size_t i = 0; i < algorithms[a].size; i++)
        out[i] = (unsigned char)(a == md5 ? d->state[i / 4] >> (8 * (i % 4))
                                          : d->state[i / word] >> (8 * (word - 1 - i % word)));
}

/* Gives the raw bytes, or two lower-case hex digits for each: a SHA-256 digest becomes 32 or 64
   characters. */
static int text_result(void* result, const unsigned char* bytes, size_t size, bool binary) {
    static const char digits[] = "0123456789abcdef";
    struct zoq_bind_text_result* text = result;
    text->size = binary ? size : 2 * size;
    text->data = malloc(text->size + 1);
    if (!text->data) return zoq_runtime_fail("out of memory");
    for (size_t i = 0; i < size; i++) {
        if (binary)
            text->data[i] = (char)bytes[i];
        else
            text->data[2 * i] = digits[bytes[i] >> 4], text->data[2 * i + 1] = digits[bytes[i] & 15];
    }
    return 0;
}

/* args[0] is the data, and a true args[1] asks for raw bytes instead of hex. */
static int hash_entry(enum algorithm a, void* const* args, void* result) {
    const struct zoq_bind_text* data = args[0];
    struct digest d;
    unsigned char out[64];
    digest_start(&d, a);
    digest_add(&d, (const unsigned char*)data->data, data->size);
    digest_finish(&d, a, out);
    return text_result(result, out, algorithms[a].size, *(const bool*)args[1]);
}

/* Each entry point stands at the start of a line, where the stub generator finds it. */
ZOQ_RUNTIME_ENTRY(zoq_string_hash_md5) { return (void)zoq_count, hash_entry(md5, zoq_args, zoq_result); }
ZOQ_RUNTIME_ENTRY(zoq_string_hash_sha1) { return (void)zoq_count, hash_entry(sha1, zoq_args, zoq_result); }
ZOQ_RUNTIME_ENTRY(zoq_string_hash_sha224) { return (void)zoq_count, hash_entry(sha224, zoq_args, zoq_result); }
ZOQ_RUNTIME_ENTRY(zoq_string_hash_sha256) { return (void)zoq_count, hash_entry(sha256, zoq_args, zoq_result); }
ZOQ_RUNTIME_ENTRY(zoq_string_hash_sha384) { return (void)zoq_count, hash_entry(sha384, zoq_args, zoq_result); }
ZOQ_RUNTIME_ENTRY(zoq_string_hash_sha512) { return (void)zoq_count, hash_entry(sha512, zoq_args, zoq_result); }

ZOQ_RUNTIME_ENTRY(zoq_adler32) {
    (void)zoq_count;
    /* The sum starts from 1, which is also the result for empty data. adler32_z takes a size_t
       length, where adler32 takes a uInt. */
    const struct zoq_bind_text* data = zoq_args[0];
    *(uint32_t*)zoq_result = (uint32_t)adler32_z(1, (const Bytef*)data->data, data->size);
    return 0;
}

/* RFC 4226: HMAC-SHA-1 of the big-endian counter under the key, truncated to `digits` digits. */
ZOQ_RUNTIME_ENTRY(zoq_hotp) {
    (void)zoq_count;
    const struct zoq_bind_text* key = zoq_args[0];
    const uint64_t counter = *(const uint64_t*)zoq_args[1];
    const uint32_t digits = *(const uint32_t*)zoq_args[2];
    /* With 9 digits the modulus 1000000000 still fits in 32 bits; with 10 it would not. */
    if (digits < 1 || digits > 9) return zoq_runtime_fail("HOTP digits must be between 1 and 9");
    /* block starts as zeros, so a short key is filled up to 64 bytes. */
    unsigned char block[64] = {0}, inner[20], mac[20], message[8];
    struct digest d;
    /* A longer key is replaced by its 20-byte SHA-1 digest; one of exactly 64 bytes is used as it
       is. */
    if (key->size > 64) {
        digest_start(&d, sha1);
        digest_add(&d, (const unsigned char*)key->data, key->size);
        digest_finish(&d, sha1, block);
    } else {
        memcpy(block, key->data, key->size);
    }
    /* Counter 258 becomes six zero bytes, then 1 and 2. */
    for (int i = 0; i < 8; i++) message[i] = (unsigned char)(counter >> (56 - 8 * i));
    unsigned char pad[64];
    /* The inner pass hashes the key mixed with 0x36 and then the counter. The key itself stays
       unchanged in block, because the outer pass mixes it afresh with 0x5c. */
    for (int i = 0; i < 64; i++) pad[i] = block[i] ^ 0x36;
    digest_start(&d, sha1);
    digest_add(&d, pad, 64);
    digest_add(&d, message, 8);
    digest_finish(&d, sha1, inner);
    for (int i = 0; i < 64; i++) pad[i] = block[i] ^ 0x5c;
    digest_start(&d, sha1);
    digest_add(&d, pad, 64);
    digest_add(&d, inner, 20);
    digest_finish(&d, sha1, mac);
    /* At most 15, so the four bytes read from there end at index 18 or before, inside the 20 of
       mac. */
    const int offset = mac[19] & 15;
    /* Clearing the top bit keeps the number below 2^31, so it reads the same signed or unsigned. */
    uint32_t code = (uint32_t)(mac[offset] & 0x7f) << 24 | (uint32_t)mac[offset + 1] << 16 |
                    (uint32_t)mac[offset + 2] << 8 | mac[offset + 3];
    uint32_t modulus = 1;
    /* The result is a number and carries no leading zeros: 1234005678 with 6 digits gives 5678,
       which stands for 005678. */
    for (uint32_t i = 0; i < digits; i++) modulus *= 10;
    *(uint32_t*)zoq_result = code % modulus;
    return 0;
}

static const char base32_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

/* The callers append without checking the room left, so capacity must cover their worst case. The
   extra byte keeps the request above zero for empty input. */
static int allocate(struct zoq_bind_text_result* text, size_t capacity) {
    text->data = malloc(capacity + 1);
    text->size = 0;
    return text->data ? 0 : zoq_runtime_fail("out of memory");
}

/* RFC 4648 Base32 with "=" padding. */
ZOQ_RUNTIME_ENTRY(zoq_string_base32_encode) {
    (void)zoq_count;
    const struct zoq_bind_text* data = zoq_args[0];
    struct zoq_bind_text_result* text = zoq_result;
    /* Each group of 5 bytes, even a partial one, becomes 8 characters: 6 bytes give 10 / 5 * 8 =
       16. */
    if (allocate(text, (data->size + 4) / 5 * 8)) return -1;
    for (size_t at = 0; at < data->size; at += 5) {
        /* Cleared for each group, so the bits missing from a short last group count as zero. */
        unsigned char group[5] = {0};
        const size_t taken = data->size - at < 5 ? data->size - at : 5;
        memcpy(group, data->data + at, taken);
        const uint64_t bits = (uint64_t)group[0] << 32 | (uint64_t)group[1] << 24 | (uint64_t)group[2] << 16 |
                              (uint64_t)group[3] << 8 | group[4];
        /* Indexed by the bytes taken: how many characters carry data, the rest being "=". One byte
           has 8 bits and needs 2 characters. */
        static const int characters[6] = {0, 2, 4, 5, 7, 8};
        /* Takes 5 bits at a time from the top of the 40. A lone byte 0x66 gives 12 and 24, so "MY"
           and six "=". */
        for (int i = 0; i < 8; i++)
            text->data[text->size++] = i < characters[taken] ? base32_alphabet[bits >> (35 - 5 * i) & 31] : '=';
    }
    return 0;
}

/* Decodes Base32 in either case, padding optional; any other character is an error. */
ZOQ_RUNTIME_ENTRY(zoq_string_base32_decode) {
    (void)zoq_count;
    const struct zoq_bind_text* data = zoq_args[0];
    struct zoq_bind_text_result* text = zoq_result;
    if (allocate(text, data->size * 5 / 8 + 1)) return -1;
    uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < data->size; i++) {
        const char c = data->data[i];
        /* The first "=" ends the text; what follows it is not read. */
        if (c == '=') break;
        /* strchr would match a null character with the end of the alphabet, so that is ruled out
           first. Subtracting 32 turns a lower-case letter into its capital. */
        const char* found = c ? strchr(base32_alphabet, c >= 'a' && c <= 'z' ? c - 32 : c) : NULL;
        if (!found) {
            /* Cleared after the free, so the result does not keep a pointer to released memory. */
            free(text->data);
            text->data = NULL;
            return zoq_runtime_fail("invalid Base32 text");
        }
        /* Older bits fall off the top without harm: at most 7 are still unused here, so no more
           than 12 matter. */
        buffer = buffer << 5 | (uint32_t)(found - base32_alphabet);
        bits += 5;
        /* For "MY", the buffer is 12 * 32 + 24 = 408 with 10 bits; 408 >> 2 gives 102, the letter
           "f". The 2 bits left over at the end are dropped. */
        if (bits >= 8) {
            bits -= 8;
            text->data[text->size++] = (char)(buffer >> bits);
        }
    }
    return 0;
}

/* Upper case, without blanks and dashes, padded to whole groups of eight. */
ZOQ_RUNTIME_ENTRY(zoq_string_base32_normalize) {
    (void)zoq_count;
    const struct zoq_bind_text* data = zoq_args[0];
    struct zoq_bind_text_result* text = zoq_result;
    /* Padding adds at most 7 characters, so this suffices even when nothing is dropped. */
    if (allocate(text, data->size + 8)) return -1;
    for (size_t i = 0; i < data->size; i++) {
        const char c = data->data[i];
        /* Old "=" signs go too, and the padding is worked out afresh: "mzxw 6ytb oi" keeps 10
           characters and gets 6 "=". Characters outside the alphabet pass through unchecked. */
        if (c == ' ' || c == '-' || c == '\t' || c == '\r' || c == '\n' || c == '=') continue;
        text->data[text->size++] = c >= 'a' && c <= 'z' ? (char)(c - 32) : c;
    }
    while (text->size % 8) text->data[text->size++] = '=';
    return 0;
}
