/* Engine API entry points of the seedable random generators (random_pcg, random_well,
   random_gamerand, random_xorshift). They share their entry points, so this runtime cannot tell
   them apart: each is a PCG32 generator (XSH-RR output over a 64-bit LCG) in the state slot of
   its engine object. An object without state (a copy) starts from the system's entropy. */
#include "zoq_runtime.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct pcg {
    uint64_t state, increment;
};

static uint32_t pcg_next(struct pcg* g) {
    uint64_t old = g->state;
    g->state = old * 6364136223846793005ull + g->increment;
    uint32_t shifted = (uint32_t)(((old >> 18) ^ old) >> 27);
    uint32_t rotation = (uint32_t)(old >> 59);
    return (shifted >> rotation) | (shifted << ((-rotation) & 31));
}

static void pcg_seed(struct pcg* g, uint64_t seed) {
    g->state = 0;
    g->increment = 0xDA3E39CB94B95BDBull | 1u;
    pcg_next(g);
    g->state += seed;
    pcg_next(g);
}

static void release(void* state) { free(state); }

/* The generator of the engine object that argument 0 points to, made on first use. */
static struct pcg* generator(void* const* args) {
    struct zoq_engine_object* self = args[0];
    if (!self->state) {
        struct pcg* g = malloc(sizeof *g);
        if (!g) return NULL;
        uint64_t seed = 0;
        if (zoq_runtime_random_bytes(&seed, sizeof seed) != 0) seed = (uint64_t)(uintptr_t)g;
        pcg_seed(g, seed);
        self->state = g;
        self->release = release;
    }
    return self->state;
}

unsigned long long zoq_runtime_generator_word(struct zoq_engine_object* object) {
    void* args[] = {object};
    struct pcg* g = generator(args);
    if (!g) return 0;
    return (uint64_t)pcg_next(g) << 32 | pcg_next(g);
}

#define GENERATOR(g)                                                                                                   \
    struct pcg* g = generator(zoq_args);                                                                               \
    (void)zoq_count;                                                                                                   \
    if (!g) return zoq_runtime_fail("out of memory")

/* A uniform value in [0, span] without modulo bias. */
static uint64_t below_or_equal(struct pcg* g, uint64_t span) {
    for (;;) {
        uint64_t value = (uint64_t)pcg_next(g) << 32 | pcg_next(g);
        if (span == UINT64_MAX) return value;
        uint64_t limit = UINT64_MAX - (UINT64_MAX % (span + 1));
        if (value < limit) return value % (span + 1);
    }
}

static int64_t between(struct pcg* g, int64_t a, int64_t b) {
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

/* The seed crosses as a uint (random_xorshift's uint64 seed shares the entry point: its low
   32 bits are taken). */
ZOQ_RUNTIME_ENTRY(zoq_rng_construct_seed) {
    GENERATOR(g);
    (void)zoq_result;
    pcg_seed(g, *(const uint32_t*)zoq_args[1]);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_seed) {
    GENERATOR(g);
    (void)zoq_result;
    pcg_seed(g, *(const uint32_t*)zoq_args[1]);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_seed64) {
    GENERATOR(g);
    (void)zoq_result;
    pcg_seed(g, *(const uint64_t*)zoq_args[1]);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_next) {
    GENERATOR(g);
    *(uint32_t*)zoq_result = pcg_next(g);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_next64) {
    GENERATOR(g);
    *(int64_t*)zoq_result = (int64_t)((uint64_t)pcg_next(g) << 32 | pcg_next(g));
    return 0;
}

/* [0, 1) with the 24 bits a float holds. */
ZOQ_RUNTIME_ENTRY(zoq_rng_nextf) {
    GENERATOR(g);
    *(float*)zoq_result = (float)(pcg_next(g) >> 8) * (1.0f / 16777216.0f);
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

/* The state as "pcg32:" and two 16-digit hexadecimal words. */
ZOQ_RUNTIME_ENTRY(zoq_rng_get_state) {
    GENERATOR(g);
    struct zoq_bind_text_result* out = zoq_result;
    out->data = malloc(40);
    if (!out->data) return zoq_runtime_fail("out of memory");
    out->size = (size_t)snprintf(out->data, 40, "pcg32:%016llx%016llx", (unsigned long long)g->state,
                                 (unsigned long long)g->increment);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_rng_set_state) {
    GENERATOR(g);
    const struct zoq_bind_text* text = zoq_args[1];
    bool valid = text->size == 38 && memcmp(text->data, "pcg32:", 6) == 0;
    uint64_t words[2] = {0, 0};
    for (size_t i = 6; valid && i < 38; i++) {
        char c = text->data[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        valid = digit >= 0;
        words[(i - 6) / 16] = words[(i - 6) / 16] << 4 | (uint64_t)(digit & 15);
    }
    valid = valid && (words[1] & 1);
    if (valid) g->state = words[0], g->increment = words[1];
    *(bool*)zoq_result = valid;
    return 0;
}
