/* Engine API entry points of the seedable random generators. The four kinds share their entry
   points: the SDK's constructors name the kind (zoq_runtime_generator_start), which lives with
   its state in the state slot of the engine object. random_pcg is PCG32 (XSH-RR output over a
   64-bit LCG), random_well WELL512a, random_gamerand the gamerand generator (two 32-bit words
   rotated and added) and random_xorshift xorshift64*. An object without state (a copy) is a
   PCG32 generator seeded from the system's entropy. */
#include "zoq_runtime.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The state as words: PCG32 state and increment; WELL512 its 16 words and the index; gamerand
   its high and low words; xorshift64* its one word. */
struct generator {
    int kind;
    uint64_t words[17];
};

static const struct {
    const char* name;
    size_t words;
} kinds[] = {{"pcg32", 2}, {"well512", 17}, {"gamerand", 2}, {"xorshift64*", 1}};

static uint32_t pcg_next(uint64_t* w) {
    uint64_t old = w[0];
    w[0] = old * 6364136223846793005ull + w[1];
    uint32_t shifted = (uint32_t)(((old >> 18) ^ old) >> 27);
    uint32_t rotation = (uint32_t)(old >> 59);
    return (shifted >> rotation) | (shifted << ((-rotation) & 31));
}

/* WELL512a of Panneton, L'Ecuyer and Matsumoto. */
static uint32_t well_next(uint64_t* w) {
    const unsigned i = (unsigned)w[16];
    const uint32_t v0 = (uint32_t)w[i], m1 = (uint32_t)w[(i + 13) & 15], m2 = (uint32_t)w[(i + 9) & 15];
    const uint32_t z0 = (uint32_t)w[(i + 15) & 15];
    const uint32_t z1 = (v0 ^ (v0 << 16)) ^ (m1 ^ (m1 << 15));
    const uint32_t z2 = m2 ^ (m2 >> 11);
    const uint32_t v1 = z1 ^ z2;
    w[i] = v1;
    const uint32_t new0 = (z0 ^ (z0 << 2)) ^ (z1 ^ (z1 << 18)) ^ (z2 << 28) ^ (v1 ^ ((v1 << 5) & 0xDA442D24u));
    w[(i + 15) & 15] = new0;
    w[16] = (i + 15) & 15;
    return new0;
}

static uint32_t gamerand_next(uint64_t* w) {
    uint32_t high = (uint32_t)w[0], low = (uint32_t)w[1];
    high = (high << 16) + (high >> 16);
    high += low;
    low += high;
    w[0] = high, w[1] = low;
    return high;
}

static uint64_t xorshift_next(uint64_t* w) {
    uint64_t x = w[0];
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    w[0] = x;
    return x * 0x2545F4914F6CDD1Dull;
}

static uint32_t next32(struct generator* g) {
    switch (g->kind) {
    case ZOQ_GENERATOR_WELL:
        return well_next(g->words);
    case ZOQ_GENERATOR_GAMERAND:
        return gamerand_next(g->words);
    case ZOQ_GENERATOR_XORSHIFT:
        return (uint32_t)(xorshift_next(g->words) >> 32);
    default:
        return pcg_next(g->words);
    }
}

static uint64_t next64(struct generator* g) {
    if (g->kind == ZOQ_GENERATOR_XORSHIFT) return xorshift_next(g->words);
    uint64_t high = next32(g);
    return high << 32 | next32(g);
}

static uint64_t splitmix(uint64_t* x) {
    uint64_t z = (*x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

/* PCG32 seeds as its reference code does; gamerand takes the seed as its high word and the seed
   xor 0x49616E42 as its low one; xorshift64* takes the seed itself (0, which it cannot hold,
   becomes 1); WELL512 fills its words from SplitMix64 of the seed. */
static void seed(struct generator* g, uint64_t value) {
    memset(g->words, 0, sizeof g->words);
    switch (g->kind) {
    case ZOQ_GENERATOR_WELL:
        for (int i = 0; i < 16; i++) g->words[i] = (uint32_t)splitmix(&value);
        break;
    case ZOQ_GENERATOR_GAMERAND:
        g->words[0] = (uint32_t)value;
        g->words[1] = (uint32_t)value ^ 0x49616E42u;
        break;
    case ZOQ_GENERATOR_XORSHIFT:
        g->words[0] = value ? value : 1;
        break;
    default:
        g->words[1] = 0xDA3E39CB94B95BDBull | 1u;
        pcg_next(g->words);
        g->words[0] += value;
        pcg_next(g->words);
    }
}

static void release(void* state) { free(state); }

static struct generator* make(struct zoq_engine_object* self, int kind) {
    struct generator* g = malloc(sizeof *g);
    if (!g) return NULL;
    if (self->release) self->release(self->state);
    g->kind = kind;
    uint64_t entropy = 0;
    if (zoq_runtime_random_bytes(&entropy, sizeof entropy) != 0) entropy = (uint64_t)(uintptr_t)g;
    seed(g, entropy);
    self->state = g;
    self->release = release;
    return g;
}

int zoq_runtime_generator_start(struct zoq_engine_object* self, int kind, const unsigned long long* seed_value) {
    struct generator* g = make(self, kind);
    if (!g) return zoq_runtime_fail("out of memory");
    if (seed_value) seed(g, *seed_value);
    return 0;
}

/* The generator of the engine object that argument 0 points to, made on first use. */
static struct generator* generator(void* const* args) {
    struct zoq_engine_object* self = args[0];
    return self->state ? self->state : make(self, ZOQ_GENERATOR_PCG);
}

unsigned long long zoq_runtime_generator_word(struct zoq_engine_object* object) {
    void* args[] = {object};
    struct generator* g = generator(args);
    return g ? next64(g) : 0;
}

#define GENERATOR(g)                                                                                                   \
    struct generator* g = generator(zoq_args);                                                                         \
    (void)zoq_count;                                                                                                   \
    if (!g) return zoq_runtime_fail("out of memory")

/* A uniform value in [0, span] without modulo bias. */
static uint64_t below_or_equal(struct generator* g, uint64_t span) {
    for (;;) {
        uint64_t value = next64(g);
        if (span == UINT64_MAX) return value;
        uint64_t limit = UINT64_MAX - (UINT64_MAX % (span + 1));
        if (value < limit) return value % (span + 1);
    }
}

static int64_t between(struct generator* g, int64_t a, int64_t b) {
    if (a > b) {
        int64_t t = a;
        a = b, b = t;
    }
    return (int64_t)((uint64_t)a + below_or_equal(g, (uint64_t)b - (uint64_t)a));
}

ZOQ_RUNTIME_ENTRY(zoq_rng_construct) {
    GENERATOR(g);
    (void)zoq_result;
    return 0;
}

/* The seed crosses as a uint, random_xorshift's as a uint64. */
ZOQ_RUNTIME_ENTRY(zoq_rng_construct_seed) {
    GENERATOR(g);
    (void)zoq_result;
    seed(g, g->kind == ZOQ_GENERATOR_XORSHIFT ? *(const uint64_t*)zoq_args[1] : *(const uint32_t*)zoq_args[1]);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_seed) {
    GENERATOR(g);
    (void)zoq_result;
    seed(g, *(const uint32_t*)zoq_args[1]);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_seed64) {
    GENERATOR(g);
    (void)zoq_result;
    seed(g, *(const uint64_t*)zoq_args[1]);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_next) {
    GENERATOR(g);
    *(uint32_t*)zoq_result = next32(g);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_next64) {
    GENERATOR(g);
    *(int64_t*)zoq_result = (int64_t)next64(g);
    return 0;
}

/* [0, 1) with the 24 bits a float holds. */
ZOQ_RUNTIME_ENTRY(zoq_rng_nextf) {
    GENERATOR(g);
    *(float*)zoq_result = (float)(next32(g) >> 8) * (1.0f / 16777216.0f);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_range) {
    GENERATOR(g);
    *(int32_t*)zoq_result = (int32_t)between(g, *(const int32_t*)zoq_args[1], *(const int32_t*)zoq_args[2]);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_range64) {
    GENERATOR(g);
    *(int64_t*)zoq_result = between(g, *(const int64_t*)zoq_args[1], *(const int64_t*)zoq_args[2]);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_next_bool) {
    GENERATOR(g);
    int percent = *(const int32_t*)zoq_args[1];
    *(bool*)zoq_result = percent >= 100 || (percent > 0 && between(g, 1, 100) <= percent);
    return 0;
}

/* The first code point of UTF-8 text, or -1. */
static long first_code_point(const struct zoq_bind_text* text) {
    const unsigned char* s = (const unsigned char*)text->data;
    if (text->size == 0) return -1;
    int length = s[0] < 0x80 ? 1 : s[0] >= 0xF0 ? 4 : s[0] >= 0xE0 ? 3 : s[0] >= 0xC0 ? 2 : 0;
    if (length == 0 || (size_t)length > text->size) return -1;
    long code = length == 1 ? s[0] : s[0] & (0x7F >> length);
    for (int i = 1; i < length; i++) {
        if ((s[i] & 0xC0) != 0x80) return -1;
        code = code << 6 | (s[i] & 0x3F);
    }
    return code;
}

/* A character between the first characters of the two texts, both included. */
ZOQ_RUNTIME_ENTRY(zoq_rng_next_character) {
    GENERATOR(g);
    long low = first_code_point(zoq_args[1]), high = first_code_point(zoq_args[2]);
    if (low < 0 || high < 0) return zoq_runtime_fail("the bounds of next_character must be characters");
    long code;
    do code = (long)between(g, low, high);
    while (code >= 0xD800 && code <= 0xDFFF);
    struct zoq_bind_text_result* out = zoq_result;
    char* text = malloc(4);
    if (!text) return zoq_runtime_fail("out of memory");
    size_t size = 0;
    if (code < 0x80) {
        text[size++] = (char)code;
    } else if (code < 0x800) {
        text[size++] = (char)(0xC0 | code >> 6);
        text[size++] = (char)(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text[size++] = (char)(0xE0 | code >> 12);
        text[size++] = (char)(0x80 | ((code >> 6) & 0x3F));
        text[size++] = (char)(0x80 | (code & 0x3F));
    } else {
        text[size++] = (char)(0xF0 | code >> 18);
        text[size++] = (char)(0x80 | ((code >> 12) & 0x3F));
        text[size++] = (char)(0x80 | ((code >> 6) & 0x3F));
        text[size++] = (char)(0x80 | (code & 0x3F));
    }
    out->data = text;
    out->size = size;
    return 0;
}

/* The state as the kind's name, ":" and a 16-digit hexadecimal number for each word. */
ZOQ_RUNTIME_ENTRY(zoq_rng_get_state) {
    GENERATOR(g);
    struct zoq_bind_text_result* out = zoq_result;
    out->data = malloc(16 + 17 * 16 + 1);
    if (!out->data) return zoq_runtime_fail("out of memory");
    size_t size = (size_t)sprintf(out->data, "%s:", kinds[g->kind].name);
    for (size_t i = 0; i < kinds[g->kind].words; i++)
        size += (size_t)sprintf(out->data + size, "%016llx", (unsigned long long)g->words[i]);
    out->size = size;
    return 0;
}

/* A state of this generator's kind that it can hold (an odd PCG32 increment, 32-bit WELL512 and
   gamerand words and an index below 16, a xorshift64* word other than 0). */
ZOQ_RUNTIME_ENTRY(zoq_rng_set_state) {
    GENERATOR(g);
    const struct zoq_bind_text* text = zoq_args[1];
    const size_t name = strlen(kinds[g->kind].name), count = kinds[g->kind].words;
    bool valid = text->size == name + 1 + 16 * count && memcmp(text->data, kinds[g->kind].name, name) == 0 &&
                 text->data[name] == ':';
    uint64_t words[17] = {0};
    for (size_t i = name + 1; valid && i < text->size; i++) {
        char c = text->data[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        valid = digit >= 0;
        words[(i - name - 1) / 16] = words[(i - name - 1) / 16] << 4 | (uint64_t)(digit & 15);
    }
    if (valid && g->kind == ZOQ_GENERATOR_PCG) valid = words[1] & 1;
    if (valid && g->kind == ZOQ_GENERATOR_XORSHIFT) valid = words[0] != 0;
    if (valid && g->kind == ZOQ_GENERATOR_WELL) valid = words[16] < 16;
    for (size_t i = 0; valid && i < count && g->kind != ZOQ_GENERATOR_PCG && g->kind != ZOQ_GENERATOR_XORSHIFT; i++)
        valid = words[i] <= UINT32_MAX;
    if (valid) memcpy(g->words, words, sizeof words);
    *(bool*)zoq_result = valid;
    return 0;
}
