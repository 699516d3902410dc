/* Unicode character data and normalisation of UTF-8 text for the SDK's string methods. */
#include "zoq_runtime.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>

/* One type serves two tables: normalisation mappings, whose targets lie in decomposition_pool, and
   case foldings, whose targets lie in folding_pool. offset and length select the slice of the
   pool. Folding does not look at the compatibility flag. */
struct decomposition {
    uint32_t code;
    uint16_t offset;
    uint8_t length, compatibility;
};
/* find_composite needs the table sorted by first, then by second. */
struct composite {
    uint32_t first, second, result;
};

#include "zoq_runtime_unicode_tables.inc"

/* trail_base lies one below the first trailing consonant, U+11A8, so that a trail index of 0 can
   mean "no trail". */
enum { hangul_base = 0xAC00, lead_base = 0x1100, vowel_base = 0x1161, trail_base = 0x11A7 };
/* 11172 is 19 leads * 21 vowels * 28 trail choices, the last count including "none". */
enum { vowel_count = 21, trail_count = 28, hangul_count = 11172 };
/* Must agree with the numbering stored in the low bits of category_runs. */
enum { category_mn = 6 };

/* The value of the last run starting at or before the code point. */
static uint32_t run_value(const uint32_t* runs, size_t count, int shift, uint32_t code) {
    /* A run packs its start above `shift` and its value in the low `shift` bits. With shift 5, a
       run at 0x300 of value 6 is 0x6006, and code 0x301 finds it because 0x6006 >> 5 is 0x300. */
    size_t low = 0, high = count;
    /* Stops at one candidate without comparing it, so the table must not be empty and its first
       run must start at code 0. */
    while (high - low > 1) {
        const size_t middle = (low + high) / 2;
        if (runs[middle] >> shift <= code)
            low = middle;
        else
            high = middle;
    }
    return runs[low] & ((1u << shift) - 1);
}

int zoq_runtime_unicode_category(unsigned int code) {
    /* Without this check a number beyond Unicode would get the value of the last run. */
    if (code > 0x10FFFF) return 0;
    return (int)run_value(category_runs, sizeof category_runs / sizeof *category_runs, 5, code);
}

/* Class 0 marks a starter, which reorder leaves in place and compose may build on. */
static int combining_class(uint32_t code) {
    if (code > 0x10FFFF) return 0;
    return (int)run_value(combining_runs, sizeof combining_runs / sizeof *combining_runs, 8, code);
}

/* The entry for `code` in a table sorted by code, or NULL. */
static const struct decomposition* find_entry(const struct decomposition* table, size_t count, uint32_t code) {
    size_t low = 0, high = count;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (table[middle].code == code) return &table[middle];
        if (table[middle].code < code)
            low = middle + 1;
        else
            high = middle;
    }
    return NULL;
}

static const struct decomposition* find_decomposition(uint32_t code) {
    return find_entry(decompositions, sizeof decompositions / sizeof *decompositions, code);
}

/* Returns 0 when the pair has no composite, which compose_pair passes on and compose tests for. */
static uint32_t find_composite(uint32_t first, uint32_t second) {
    size_t low = 0, high = sizeof composites / sizeof *composites;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const struct composite* c = &composites[middle];
        if (c->first == first && c->second == second) return c->result;
        if (c->first < first || (c->first == first && c->second < second))
            low = middle + 1;
        else
            high = middle;
    }
    return 0;
}

/* Growable list of code points. zoq_runtime_unicode_normalize owns data and frees it on success
   and on failure alike. */
struct points {
    uint32_t* data;
    size_t size, capacity;
    bool failed;
};

static void push(struct points* out, uint32_t code) {
    /* Failure is sticky, so callers can push in loops and test the flag once at the end. */
    if (out->failed) return;
    if (out->size == out->capacity) {
        const size_t capacity = out->capacity ? out->capacity * 2 : 64;
        /* The result goes to a separate pointer because a failed realloc leaves the old block
           allocated, and it must still be freed. */
        uint32_t* grown = realloc(out->data, capacity * sizeof *grown);
        if (!grown) {
            out->failed = true;
            return;
        }
        out->data = grown;
        out->capacity = capacity;
    }
    out->data[out->size++] = code;
}

/* One code point of UTF-8 at `at`; bytes that form no sequence read as U+FFFD, one at a time. */
static uint32_t decode(const unsigned char* text, size_t size, size_t* at) {
    const unsigned char lead = text[*at];
    /* 0 marks a byte that cannot lead: a continuation byte, 0xC0 and 0xC1, which would start
       overlong forms, and 0xF5 upwards, which would pass U+10FFFF. */
    const int length = lead < 0x80                   ? 1
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
    if (length == 1) return text[(*at)++];
    /* A sequence cut off by the end of the text also moves on by one byte, so a final E2 82 gives
       two U+FFFD. */
    if (length == 0 || *at + (size_t)length > size) {
        (*at)++;
        return 0xFFFD;
    }
    /* The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
       82 AC starts as 2, becomes 0x82 and ends as U+20AC. */
    uint32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; i++) {
        if ((text[*at + i] & 0xC0) != 0x80) {
            (*at)++;
            return 0xFFFD;
        }
        code = code << 6 | (text[*at + i] & 0x3F);
    }
    static const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    /* Rejects overlong forms: E0 80 80 decodes to 0, below the 0x800 that three bytes must reach. */
    if (code < smallest[length] || code > 0x10FFFF) {
        (*at)++;
        return 0xFFFD;
    }
    *at += (size_t)length;
    return code;
}

static void decompose(struct points* out, uint32_t code, bool compatibility) {
    /* Hangul syllables are split by arithmetic instead of a table. U+D55C has index 10588, which
       gives lead 18 (U+1112), vowel 0 (U+1161) and trail 4 (U+11AB). */
    if (code >= hangul_base && code < hangul_base + hangul_count) {
        const uint32_t index = code - hangul_base;
        push(out, lead_base + index / (vowel_count * trail_count));
        push(out, vowel_base + index % (vowel_count * trail_count) / trail_count);
        if (index % trail_count) push(out, trail_base + index % trail_count);
        return;
    }
    const struct decomposition* d = find_decomposition(code);
    /* A compatibility mapping met during a canonical form leaves the character as it is. */
    if (!d || (d->compatibility && !compatibility)) {
        push(out, code);
        return;
    }
    /* A mapping may contain characters that decompose further, hence the recursion. It ends only
       if the table has no cycles. */
    for (int i = 0; i < d->length; i++) decompose(out, decomposition_pool[d->offset + i], compatibility);
}

/* Canonical order: a stable insertion sort of every run of non-starters by combining class. */
static void reorder(struct points* p) {
    for (size_t i = 1; i < p->size; i++) {
        const uint32_t code = p->data[i];
        const int rank = combining_class(code);
        if (rank == 0) continue;
        size_t j = i;
        /* The strict comparison keeps marks of equal class in their order, and a starter, being
           class 0, stops the shift. U+0301 (230) before U+0323 (220) changes places with it. */
        while (j > 0 && combining_class(p->data[j - 1]) > rank) {
            p->data[j] = p->data[j - 1];
            j--;
        }
        p->data[j] = code;
    }
}

static uint32_t compose_pair(uint32_t first, uint32_t second) {
    /* Lead and vowel give a syllable without a trail, to which the next test can then add one:
       U+1112 and U+1161 give U+D558, and U+11AB makes that U+D55C. */
    if (first >= lead_base && first < lead_base + 19 && second >= vowel_base && second < vowel_base + vowel_count)
        return hangul_base + ((first - lead_base) * vowel_count + second - vowel_base) * trail_count;
    if (first >= hangul_base && first < hangul_base + hangul_count && (first - hangul_base) % trail_count == 0 &&
        second > trail_base && second < trail_base + trail_count)
        return first + second - trail_base;
    return find_composite(first, second);
}

/* Canonical composition: a character joins the last starter unless a character between them
   has class 0 or a class at least its own. */
static void compose(struct points* p) {
    /* Works in place: kept never passes i, so no unread point is overwritten. */
    size_t starter = SIZE_MAX, kept = 0;
    int last_class = -1; /* -1: nothing kept since the starter */
    for (size_t i = 0; i < p->size; i++) {
        const uint32_t code = p->data[i];
        const int rank = combining_class(code);
        /* The -1 case lets a starter join the one directly before it, as Hangul vowels and trails
           need. */
        if (starter != SIZE_MAX && (last_class == -1 || last_class < rank)) {
            const uint32_t combined = compose_pair(p->data[starter], code);
            if (combined) {
                /* A joined mark leaves last_class alone, so it does not block the next: e, U+0302,
                   U+0301 becomes U+00EA and then U+1EBF. */
                p->data[starter] = combined;
                continue;
            }
        }
        if (rank == 0) {
            starter = kept;
            last_class = -1;
        } else {
            last_class = rank;
        }
        p->data[kept++] = code;
    }
    p->size = kept;
}

static void encode(struct points* p, struct zoq_bind_text_result* out) {
    /* Four bytes is the longest encoding of a point, and the extra one keeps the request above
       zero for empty text. No terminator is written; out->size gives the length, and the caller
       receives the buffer. */
    char* text = malloc(p->size * 4 + 1);
    size_t size = 0;
    if (!text) {
        p->failed = true;
        return;
    }
    for (size_t i = 0; i < p->size; i++) {
        const uint32_t c = p->data[i];
        if (c < 0x80)
            text[size++] = (char)c;
        else if (c < 0x800) {
            /* U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29. */
            text[size++] = (char)(0xC0 | c >> 6);
            text[size++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text[size++] = (char)(0xE0 | c >> 12);
            text[size++] = (char)(0x80 | (c >> 6 & 0x3F));
            text[size++] = (char)(0x80 | (c & 0x3F));
        } else {
            text[size++] = (char)(0xF0 | c >> 18);
            text[size++] = (char)(0x80 | (c >> 12 & 0x3F));
            text[size++] = (char)(0x80 | (c >> 6 & 0x3F));
            text[size++] = (char)(0x80 | (c & 0x3F));
        }
    }
    out->data = text;
    out->size = size;
}

static const struct decomposition* find_folding(uint32_t code) {
    return find_entry(foldings, sizeof foldings / sizeof *foldings, code);
}

/* Returns 0 with the new text in out, or the result of zoq_runtime_fail with out unwritten. A form
   that no test below names gets canonical decomposition without composition. */
int zoq_runtime_unicode_normalize(const char* text, size_t size, int form, struct zoq_bind_text_result* out) {
    const bool compatibility = form == ZOQ_UNICODE_NFKC || form == ZOQ_UNICODE_NFKD;
    struct points p = {NULL, 0, 0, false};
    /* Case folding replaces each point by its folding, possibly several points, and does not
       decompose, reorder or compose. */
    if (form == ZOQ_UNICODE_CASEFOLD) {
        for (size_t at = 0; at < size;) {
            const uint32_t code = decode((const unsigned char*)text, size, &at);
            const struct decomposition* folding = find_folding(code);
            if (!folding) push(&p, code);
            for (size_t i = 0; folding && i < folding->length; i++) push(&p, folding_pool[folding->offset + i]);
        }
        if (!p.failed) encode(&p, out);
        free(p.data);
        return p.failed ? zoq_runtime_fail("out of memory") : 0;
    }
    /* The whole text is decomposed before sorting, because marks from neighbouring characters can
       fall into one run. */
    for (size_t at = 0; at < size;) decompose(&p, decode((const unsigned char*)text, size, &at), compatibility);
    reorder(&p);
    if (form == ZOQ_UNICODE_UNACCENTED) {
        size_t kept = 0;
        /* Decomposition has split accented letters by now, so dropping the nonspacing marks leaves
           the base letters. The later compose rejoins what remains, such as Hangul parts. */
        for (size_t i = 0; i < p.size; i++)
            if (zoq_runtime_unicode_category(p.data[i]) != category_mn) p.data[kept++] = p.data[i];
        p.size = kept;
    }
    if (form == ZOQ_UNICODE_NFC || form == ZOQ_UNICODE_NFKC || form == ZOQ_UNICODE_UNACCENTED) compose(&p);
    /* encode can itself set failed, so the flag is read again for the return value. */
    if (!p.failed) encode(&p, out);
    free(p.data);
    return p.failed ? zoq_runtime_fail("out of memory") : 0;
}
