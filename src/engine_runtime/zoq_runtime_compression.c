/* Engine API entry points for compression: zlib (RFC 1950) and gzip (RFC 1952) streams over
   deflate (RFC 1951), our own code, since MinGW has no zlib. Deflating finds matches through hash
   chains and writes fixed-code blocks (stored blocks at level 0); inflating reads every block type
   and checks the stream's sum. */
#include "zoq_runtime.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* Inflated data beyond this size is refused rather than exhausting memory. */
#define INFLATED_LIMIT ((size_t)1 << 30)

struct buffer {
    unsigned char* data;
    size_t size, capacity;
    bool failed;
};

static void reserve(struct buffer* b, size_t more) {
    if (b->failed || b->size + more <= b->capacity) return;
    size_t capacity = b->capacity ? b->capacity : 256;
    while (capacity < b->size + more) capacity *= 2;
    unsigned char* grown = realloc(b->data, capacity);
    if (!grown) {
        b->failed = true;
        return;
    }
    b->data = grown;
    b->capacity = capacity;
}

static void put_byte(struct buffer* b, unsigned char byte) {
    reserve(b, 1);
    if (!b->failed) b->data[b->size++] = byte;
}

static uint32_t adler32_of(const unsigned char* data, size_t size) {
    uint32_t a = 1, s = 0;
    while (size) {
        size_t block = size < 5552 ? size : 5552;
        size -= block;
        while (block--) s += a += *data++;
        a %= 65521;
        s %= 65521;
    }
    return s << 16 | a;
}

static int take_result(struct buffer* b, struct zoq_bind_text_result* text) {
    if (b->failed) {
        free(b->data);
        return zoq_runtime_fail("out of memory");
    }
    text->data = b->size ? (char*)b->data : malloc(1);
    text->size = b->size;
    if (!b->size) free(b->data);
    return text->data ? 0 : zoq_runtime_fail("out of memory");
}

/* ---- Deflate ---- */

struct bit_writer {
    struct buffer out;
    uint32_t bits;
    int count;
};

static void put_bits(struct bit_writer* w, uint32_t value, int count) {
    w->bits |= value << w->count;
    w->count += count;
    while (w->count >= 8) {
        put_byte(&w->out, (unsigned char)w->bits);
        w->bits >>= 8;
        w->count -= 8;
    }
}

/* Huffman codes are sent with their first bit first. */
static void put_code(struct bit_writer* w, uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; i++) reversed |= ((code >> i) & 1) << (length - 1 - i);
    put_bits(w, reversed, length);
}

static void put_literal(struct bit_writer* w, int symbol) {
    if (symbol < 144)
        put_code(w, 0x30 + (uint32_t)symbol, 8);
    else if (symbol < 256)
        put_code(w, 0x190 + (uint32_t)(symbol - 144), 9);
    else if (symbol < 280)
        put_code(w, (uint32_t)(symbol - 256), 7);
    else
        put_code(w, 0xC0 + (uint32_t)(symbol - 280), 8);
}

static const unsigned short length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
static const unsigned char length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
static const unsigned short distance_base[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                 33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
static const unsigned char distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

static void put_match(struct bit_writer* w, int length, int distance) {
    int l = 28;
    while (length_base[l] > length) l--;
    put_literal(w, 257 + l);
    put_bits(w, (uint32_t)(length - length_base[l]), length_extra[l]);
    int d = 29;
    while (distance_base[d] > distance) d--;
    put_code(w, (uint32_t)d, 5);
    put_bits(w, (uint32_t)(distance - distance_base[d]), distance_extra[d]);
}

#define WINDOW 32768
#define HASH_BITS 15
#define MIN_MATCH 3
#define MAX_MATCH 258

static unsigned hash3(const unsigned char* p) {
    return ((unsigned)p[0] << 10 ^ (unsigned)p[1] << 5 ^ p[2]) & ((1u << HASH_BITS) - 1);
}

static void deflate_stored(struct bit_writer* w, const unsigned char* data, size_t size) {
    size_t at = 0;
    do {
        size_t block = size - at < 65535 ? size - at : 65535;
        put_bits(w, at + block == size, 3);
        if (w->count) put_bits(w, 0, 8 - w->count);
        put_bits(w, (uint32_t)block & 0xFFFF, 16);
        put_bits(w, ~(uint32_t)block & 0xFFFF, 16);
        reserve(&w->out, block);
        if (w->out.failed) return;
        memcpy(w->out.data + w->out.size, data + at, block);
        w->out.size += block;
        at += block;
    } while (at < size);
}

static void deflate_fixed(struct bit_writer* w, const unsigned char* data, size_t size, int level) {
    int* head = malloc(sizeof(int) << HASH_BITS);
    int* previous = malloc(sizeof(int) * WINDOW);
    if (!head || !previous) {
        free(head);
        free(previous);
        w->out.failed = true;
        return;
    }
    for (size_t i = 0; i < (size_t)1 << HASH_BITS; i++) head[i] = -1;
    const int chain_limit = 4 << level;
    put_bits(w, 1 | 1 << 1, 3); /* the last block, fixed codes */
    size_t at = 0;
    while (at < size) {
        int best_length = 0, best_distance = 0;
        if (at + MIN_MATCH <= size) {
            unsigned h = hash3(data + at);
            int candidate = head[h];
            size_t limit = size - at < MAX_MATCH ? size - at : MAX_MATCH;
            for (int chain = 0; candidate >= 0 && at - (size_t)candidate <= WINDOW && chain < chain_limit; chain++) {
                size_t length = 0;
                while (length < limit && data[(size_t)candidate + length] == data[at + length]) length++;
                if ((int)length > best_length) {
                    best_length = (int)length;
                    best_distance = (int)(at - (size_t)candidate);
                    if (length == limit) break;
                }
                candidate = previous[candidate % WINDOW];
            }
        }
        size_t advance = best_length >= MIN_MATCH ? (size_t)best_length : 1;
        if (best_length >= MIN_MATCH)
            put_match(w, best_length, best_distance);
        else
            put_literal(w, data[at]);
        for (size_t end = at + advance; at < end; at++)
            if (at + MIN_MATCH <= size) {
                unsigned h = hash3(data + at);
                previous[at % WINDOW] = head[h];
                head[h] = (int)at;
            }
    }
    put_literal(w, 256);
    if (w->count) put_bits(w, 0, 8 - w->count);
    free(head);
    free(previous);
}

static void put_word(struct buffer* b, uint32_t value, bool big_endian) {
    for (int i = 0; i < 4; i++) put_byte(b, (unsigned char)(value >> (big_endian ? 24 - 8 * i : 8 * i)));
}

int zoq_runtime_compress(const char* data, size_t size, int method, int level, struct zoq_bind_text_result* out) {
    if (level < 0 || level > 9) return zoq_runtime_fail("the compression level must be 0 to 9");
    if (method < 0 || method > 1) return zoq_runtime_fail("unknown compression method");
    struct bit_writer w = {{NULL, 0, 0, false}, 0, 0};
    static const unsigned char gzip_header[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0xFF};
    if (method == 1) {
        for (int i = 0; i < 10; i++) put_byte(&w.out, gzip_header[i]);
    } else {
        put_byte(&w.out, 0x78);
        put_byte(&w.out, level == 0 ? 0x01 : level < 6 ? 0x5E : 0xDA);
    }
    if (level == 0)
        deflate_stored(&w, (const unsigned char*)data, size);
    else
        deflate_fixed(&w, (const unsigned char*)data, size, level);
    if (method == 1) {
        put_word(&w.out, zoq_runtime_crc32(data, size), false);
        put_word(&w.out, (uint32_t)size, false);
    } else {
        put_word(&w.out, adler32_of((const unsigned char*)data, size), true);
    }
    return take_result(&w.out, out);
}

/* string string_deflate(const string&in data, int compression_level = 9) */
ZOQ_RUNTIME_ENTRY(zoq_string_deflate) {
    (void)zoq_count;
    const struct zoq_bind_text* data = zoq_args[0];
    return zoq_runtime_compress(data->data, data->size, 0, *(const int*)zoq_args[1], zoq_result);
}

/* ---- Inflate ---- */

struct bit_reader {
    const unsigned char* data;
    size_t size, at;
    uint32_t bits;
    int count;
    bool short_input;
};

static uint32_t get_bits(struct bit_reader* r, int count) {
    while (r->count < count) {
        if (r->at >= r->size) {
            r->short_input = true;
            return 0;
        }
        r->bits |= (uint32_t)r->data[r->at++] << r->count;
        r->count += 8;
    }
    uint32_t value = r->bits & ((1u << count) - 1);
    r->bits >>= count;
    r->count -= count;
    return value;
}

/* A canonical Huffman code: the number of codes of each length and the symbols in code order. */
struct huffman {
    short counts[16];
    short symbols[320];
};

static bool build_huffman(struct huffman* h, const unsigned char* lengths, int n) {
    short offsets[16];
    memset(h->counts, 0, sizeof h->counts);
    for (int i = 0; i < n; i++) h->counts[lengths[i]]++;
    h->counts[0] = 0;
    int left = 1;
    for (int length = 1; length < 16; length++) {
        left = left * 2 - h->counts[length];
        if (left < 0) return false; /* more codes than the lengths allow */
    }
    offsets[1] = 0;
    for (int length = 1; length < 15; length++) offsets[length + 1] = (short)(offsets[length] + h->counts[length]);
    for (int i = 0; i < n; i++)
        if (lengths[i]) h->symbols[offsets[lengths[i]]++] = (short)i;
    return true;
}

static int decode(struct bit_reader* r, const struct huffman* h) {
    int code = 0, first = 0, index = 0;
    for (int length = 1; length < 16; length++) {
        code |= (int)get_bits(r, 1);
        if (r->short_input) return -1;
        int count = h->counts[length];
        if (code - count < first) return h->symbols[index + (code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

static const char* inflate_codes(struct bit_reader* r, struct buffer* out, const struct huffman* literals,
                                 const struct huffman* distances) {
    for (;;) {
        int symbol = decode(r, literals);
        if (symbol < 0) return "the compressed data is damaged";
        if (symbol < 256) {
            if (out->size >= INFLATED_LIMIT) return "the inflated data is too large";
            put_byte(out, (unsigned char)symbol);
        } else if (symbol == 256) {
            return NULL;
        } else {
            symbol -= 257;
            if (symbol >= 29) return "the compressed data is damaged";
            size_t length = length_base[symbol] + get_bits(r, length_extra[symbol]);
            int d = decode(r, distances);
            if (d < 0 || d >= 30) return "the compressed data is damaged";
            size_t distance = distance_base[d] + get_bits(r, distance_extra[d]);
            if (r->short_input) return "the compressed data is cut short";
            if (distance > out->size) return "the compressed data is damaged";
            if (out->size + length > INFLATED_LIMIT) return "the inflated data is too large";
            reserve(out, length);
            if (out->failed) return NULL;
            for (size_t i = 0; i < length; i++, out->size++) out->data[out->size] = out->data[out->size - distance];
        }
        if (out->failed) return NULL;
    }
}

static const char* inflate_dynamic(struct bit_reader* r, struct buffer* out) {
    static const unsigned char order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    unsigned char lengths[320] = {0};
    int literal_count = (int)get_bits(r, 5) + 257, distance_count = (int)get_bits(r, 5) + 1;
    int length_count = (int)get_bits(r, 4) + 4;
    if (literal_count > 286 || distance_count > 30) return "the compressed data is damaged";
    for (int i = 0; i < length_count; i++) lengths[order[i]] = (unsigned char)get_bits(r, 3);
    struct huffman code_lengths, literals, distances;
    if (!build_huffman(&code_lengths, lengths, 19)) return "the compressed data is damaged";
    memset(lengths, 0, sizeof lengths);
    for (int i = 0; i < literal_count + distance_count;) {
        int symbol = decode(r, &code_lengths);
        if (symbol < 0) return "the compressed data is damaged";
        if (symbol < 16) {
            lengths[i++] = (unsigned char)symbol;
            continue;
        }
        unsigned char repeated = 0;
        int times;
        if (symbol == 16) {
            if (i == 0) return "the compressed data is damaged";
            repeated = lengths[i - 1];
            times = 3 + (int)get_bits(r, 2);
        } else {
            times = symbol == 17 ? 3 + (int)get_bits(r, 3) : 11 + (int)get_bits(r, 7);
        }
        if (i + times > literal_count + distance_count) return "the compressed data is damaged";
        while (times--) lengths[i++] = repeated;
    }
    if (r->short_input) return "the compressed data is cut short";
    if (!lengths[256] || !build_huffman(&literals, lengths, literal_count) ||
        !build_huffman(&distances, lengths + literal_count, distance_count))
        return "the compressed data is damaged";
    return inflate_codes(r, out, &literals, &distances);
}

static const char* inflate_fixed(struct bit_reader* r, struct buffer* out) {
    unsigned char lengths[288];
    int i = 0;
    for (; i < 144; i++) lengths[i] = 8;
    for (; i < 256; i++) lengths[i] = 9;
    for (; i < 280; i++) lengths[i] = 7;
    for (; i < 288; i++) lengths[i] = 8;
    struct huffman literals, distances;
    build_huffman(&literals, lengths, 288);
    for (i = 0; i < 30; i++) lengths[i] = 5;
    build_huffman(&distances, lengths, 30);
    return inflate_codes(r, out, &literals, &distances);
}

static const char* inflate_blocks(struct bit_reader* r, struct buffer* out) {
    for (;;) {
        uint32_t last = get_bits(r, 1), type = get_bits(r, 2);
        const char* error = NULL;
        if (r->short_input) return "the compressed data is cut short";
        if (type == 0) {
            r->bits = 0, r->count = 0; /* to the byte boundary */
            if (r->at + 4 > r->size) return "the compressed data is cut short";
            size_t length = r->data[r->at] | (size_t)r->data[r->at + 1] << 8;
            size_t check = r->data[r->at + 2] | (size_t)r->data[r->at + 3] << 8;
            r->at += 4;
            if (length != (~check & 0xFFFF)) return "the compressed data is damaged";
            if (r->at + length > r->size) return "the compressed data is cut short";
            if (out->size + length > INFLATED_LIMIT) return "the inflated data is too large";
            reserve(out, length);
            if (out->failed) return NULL;
            memcpy(out->data + out->size, r->data + r->at, length);
            out->size += length;
            r->at += length;
        } else if (type == 1) {
            error = inflate_fixed(r, out);
        } else if (type == 2) {
            error = inflate_dynamic(r, out);
        } else {
            return "the compressed data is damaged";
        }
        if (error || out->failed) return error;
        if (r->short_input) return "the compressed data is cut short";
        if (last) return NULL;
    }
}

static uint32_t get_word(const unsigned char* p, bool big_endian) {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) value |= (uint32_t)p[i] << (big_endian ? 24 - 8 * i : 8 * i);
    return value;
}

/* The offset of the deflate data behind a zlib or gzip header, or an error. */
static const char* stream_start(const unsigned char* data, size_t size, int method, size_t* start) {
    if (method == 0) {
        if (size < 6 || (data[0] & 0x0F) != 8 || (data[0] >> 4) > 7 || (data[0] << 8 | data[1]) % 31 != 0)
            return "the data is not zlib-compressed";
        if (data[1] & 0x20) return "compressed data with a preset dictionary is not supported";
        *start = 2;
        return NULL;
    }
    if (size < 18 || data[0] != 0x1F || data[1] != 0x8B || data[2] != 8) return "the data is not gzip-compressed";
    const unsigned flags = data[3];
    size_t at = 10;
    if (flags & 4) at = at + 2 > size ? size : at + 2 + (data[at] | (size_t)data[at + 1] << 8);
    for (unsigned field = 8; field <= 16; field *= 2) /* the name, then the comment */
        if (flags & field) {
            while (at < size && data[at]) at++;
            at++;
        }
    if (flags & 2) at += 2;
    if (at + 8 > size) return "the compressed data is cut short";
    *start = at;
    return NULL;
}

int zoq_runtime_decompress(const char* bytes, size_t size, int method, struct zoq_bind_text_result* result) {
    if (method < 0 || method > 1) return zoq_runtime_fail("unknown compression method");
    const unsigned char* data = (const unsigned char*)bytes;
    size_t start = 0;
    const char* error = stream_start(data, size, method, &start);
    if (error) return zoq_runtime_fail(error);
    struct bit_reader r = {data, size, start, 0, 0, false};
    struct buffer out = {NULL, 0, 0, false};
    error = inflate_blocks(&r, &out);
    if (!error && !out.failed) {
        if (r.at + (method ? 8 : 4) > r.size)
            error = "the compressed data is cut short";
        else if (method ? get_word(data + r.at, false) != zoq_runtime_crc32(out.data, out.size) ||
                              get_word(data + r.at + 4, false) != (uint32_t)out.size
                        : get_word(data + r.at, true) != adler32_of(out.data, out.size))
            error = "the inflated data fails its checksum";
    }
    if (error) {
        free(out.data);
        return zoq_runtime_fail(error);
    }
    return take_result(&out, result);
}

/* string string_inflate(const string&in deflated) */
ZOQ_RUNTIME_ENTRY(zoq_string_inflate) {
    (void)zoq_count;
    const struct zoq_bind_text* input = zoq_args[0];
    return zoq_runtime_decompress(input->data, input->size, 0, zoq_result);
}
