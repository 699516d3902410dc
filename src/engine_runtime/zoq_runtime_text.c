/* Engine API entry points for text encodings: URL encoding, hexadecimal text and CRC-32. */
#include "zoq_runtime.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* A growing byte buffer whose bytes become a text result. */
struct buffer {
    char* data;
    /* size counts the bytes written and capacity the bytes allocated, so size never exceeds
       capacity. The bytes carry no terminator. */
    size_t size, capacity;
    /* Set when an allocation fails and never cleared, so callers can put bytes in a loop and leave
       the check to finish. */
    bool failed;
};

/* Appends one byte and doubles a full block (64, 128, 256 and so on), which keeps the average cost
   per byte constant. After a failure it does nothing. */
static void put(struct buffer* out, char c) {
    if (out->failed) return;
    if (out->size == out->capacity) {
        size_t capacity = out->capacity ? out->capacity * 2 : 64;
        char* grown = realloc(out->data, capacity);
        if (!grown) {
            /* A failed realloc leaves the old block in place, so out->data stays valid for finish
               or fail_with to free. */
            out->failed = true;
            return;
        }
        out->data = grown;
        out->capacity = capacity;
    }
    out->data[out->size++] = c;
}

/* Hands the buffer over as the text result. */
static int finish(struct buffer* out, void* result) {
    if (out->failed) {
        free(out->data);
        return zoq_runtime_fail("out of memory");
    }
    struct zoq_bind_text_result* text = result;
    /* An empty result still needs a non-NULL pointer, because NULL here means that memory ran out;
       hence the one-byte block with size 0. From here on the block belongs to the result. */
    text->data = out->data ? out->data : malloc(1);
    text->size = out->size;
    return text->data ? 0 : zoq_runtime_fail("out of memory");
}

/* Ends an entry point early on malformed input and drops the partial output. free accepts NULL, so
   this also works before the first put. */
static int fail_with(struct buffer* out, const char* message) {
    free(out->data);
    return zoq_runtime_fail(message);
}

static const char hex_digits[] = "0123456789abcdef";

/* Gives 0 to 15 for a digit in either case and -1 for other characters, which callers test with <
   0. */
static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* Uses upper-case digits, unlike hex_digits: byte 0xE9 becomes %E9. The parameter is unsigned so
   that the shift yields an index from 0 to 15 for bytes above 0x7F too. */
static void put_escape(struct buffer* out, unsigned char c) {
    put(out, '%');
    put(out, "0123456789ABCDEF"[c >> 4]);
    put(out, "0123456789ABCDEF"[c & 15]);
}

/* Letters, digits and "-_.~" stay; controls, bytes above 0x7E, the characters that are never
   allowed in a URL and those of `reserved` are escaped; the other ASCII characters stay. */
ZOQ_RUNTIME_ENTRY(zoq_url_encode) {
    static const char illegal[] = "%<>{}|\\\"^`!*'()$,[]";
    const struct zoq_bind_text* url = zoq_args[0];
    const struct zoq_bind_text* reserved = zoq_count > 1 ? zoq_args[1] : NULL;
    struct buffer out = {0};
    for (size_t i = 0; i < url->size; i++) {
        unsigned char c = (unsigned char)url->data[i];
        bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '~';
        /* The range test comes before strchr, which would otherwise find a zero byte at the
           terminator of illegal. With "/" in reserved, "a/b c" becomes a%2Fb%20c; without it the
           slash stays. */
        bool escaped = !kept && (c <= 0x20 || c >= 0x7F || strchr(illegal, c) ||
                                 (reserved && memchr(reserved->data, c, reserved->size)));
        if (escaped)
            put_escape(&out, c);
        else
            put(&out, (char)c);
    }
    return finish(&out, zoq_result);
}

ZOQ_RUNTIME_ENTRY(zoq_url_decode) {
    const struct zoq_bind_text* url = zoq_args[0];
    bool plus_as_space = zoq_count < 2 || *(const bool*)zoq_args[1];
    struct buffer out = {0};
    for (size_t i = 0; i < url->size; i++) {
        char c = url->data[i];
        if (c == '%') {
            /* Each index is checked against the size before the read, so an escape cut off by the
               end of the text counts as malformed and fails the whole call. */
            int high = i + 1 < url->size ? hex_value(url->data[i + 1]) : -1;
            int low = i + 2 < url->size ? hex_value(url->data[i + 2]) : -1;
            if (high < 0 || low < 0) return fail_with(&out, "URL encoding: no two hex digits after a percent sign");
            /* %41 gives 4 * 16 + 1 = 65, the letter A. A decoded byte is not looked at again, so
               %2B yields a plus sign even when plus_as_space is set. */
            put(&out, (char)(high * 16 + low));
            i += 2;
        } else {
            put(&out, plus_as_space && c == '+' ? ' ' : c);
        }
    }
    return finish(&out, zoq_result);
}

ZOQ_RUNTIME_ENTRY(zoq_string_to_hex) {
    (void)zoq_count;
    const struct zoq_bind_text* binary = zoq_args[0];
    struct buffer out = {0};
    for (size_t i = 0; i < binary->size; i++) {
        unsigned char c = (unsigned char)binary->data[i];
        put(&out, hex_digits[c >> 4]);
        put(&out, hex_digits[c & 15]);
    }
    return finish(&out, zoq_result);
}

ZOQ_RUNTIME_ENTRY(zoq_hex_to_string) {
    (void)zoq_count;
    const struct zoq_bind_text* hex = zoq_args[0];
    /* The even length lets the loop read hex->data[i + 1] without a check of its own. Empty text
       passes and gives an empty result. */
    if (hex->size % 2) return zoq_runtime_fail("hexadecimal text has an odd number of digits");
    struct buffer out = {0};
    for (size_t i = 0; i < hex->size; i += 2) {
        int high = hex_value(hex->data[i]), low = hex_value(hex->data[i + 1]);
        if (high < 0 || low < 0) return fail_with(&out, "hexadecimal text holds a character that is no hex digit");
        put(&out, (char)(high * 16 + low));
    }
    return finish(&out, zoq_result);
}

ZOQ_RUNTIME_ENTRY(zoq_crc32) {
    (void)zoq_count;
    /* crc32_z takes a size_t length, so large data needs no splitting into chunks. Starting from 0
       makes the checksum of no bytes 0. */
    const struct zoq_bind_text* data = zoq_args[0];
    *(uint32_t*)zoq_result = (uint32_t)crc32_z(0, (const Bytef*)data->data, data->size);
    return 0;
}

/* The number at the start of the text (after blanks), as strtod reads it; 0 when there is none. */
static double leading_number(const struct zoq_bind_text* text) {
    /* strtod needs a terminator, which the text with its separate size need not have, so it reads
       a terminated copy. A failed allocation gives 0, as text without a number does. */
    char* copy = malloc(text->size + 1);
    if (!copy) return 0;
    memcpy(copy, text->data, text->size);
    copy[text->size] = 0;
    double value = strtod(copy, NULL);
    free(copy);
    return value;
}

ZOQ_RUNTIME_ENTRY(zoq_parse_float) {
    (void)zoq_count;
    *(float*)zoq_result = (float)leading_number(zoq_args[0]);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_parse_double) {
    (void)zoq_count;
    *(double*)zoq_result = leading_number(zoq_args[0]);
    return 0;
}

/* Every byte but letters, digits and "-._~" is escaped. */
ZOQ_RUNTIME_ENTRY(zoq_curl_url_encode) {
    (void)zoq_count;
    const struct zoq_bind_text* value = zoq_args[0];
    struct buffer out = {0};
    for (size_t i = 0; i < value->size; i++) {
        unsigned char c = (unsigned char)value->data[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("-._~", c))
            put(&out, (char)c);
        else
            put_escape(&out, c);
    }
    return finish(&out, zoq_result);
}

/* Percent escapes become their bytes; "+" stays. */
ZOQ_RUNTIME_ENTRY(zoq_curl_url_decode) {
    bool plus_as_space = false;
    /* The explicit false overrides the default of zoq_url_decode, which turns "+" into a space
       when it gets one argument. */
    void* const args[] = {zoq_args[0], &plus_as_space};
    (void)zoq_count;
    return zoq_url_decode(2, args, zoq_result);
}

/* Writes one to four bytes: the lead byte tells the length and each later byte carries six bits.
   0x20AC takes the three-byte branch and becomes E2 82 AC. The code must be at most 0x10FFFF and
   no surrogate, which numeric_code ensures. */
static void put_utf8(struct buffer* out, uint32_t code) {
    if (code < 0x80) {
        put(out, (char)code);
    } else if (code < 0x800) {
        put(out, (char)(0xC0 | code >> 6));
        put(out, (char)(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        put(out, (char)(0xE0 | code >> 12));
        put(out, (char)(0x80 | ((code >> 6) & 0x3F)));
        put(out, (char)(0x80 | (code & 0x3F)));
    } else {
        put(out, (char)(0xF0 | code >> 18));
        put(out, (char)(0x80 | ((code >> 12) & 0x3F)));
        put(out, (char)(0x80 | ((code >> 6) & 0x3F)));
        put(out, (char)(0x80 | (code & 0x3F)));
    }
}

static void put_text(struct buffer* out, const char* text) {
    while (*text) put(out, *text++);
}

struct entity {
    const char* name;
    const char* text;
};

#include "zoq_runtime_html_entities.inc"

/* The code point of a numeric reference between "&" and ";" ("#123" or "#x7B"), or 0. */
static uint32_t numeric_code(const char* name, size_t size) {
    const bool hex = size > 1 && (name[1] == 'x' || name[1] == 'X');
    uint32_t code = 0;
    size_t i = hex ? 2 : 1;
    if (size < 2 || name[0] != '#' || i == size) return 0;
    for (; i < size; i++) {
        int digit = hex ? hex_value(name[i]) : (name[i] >= '0' && name[i] <= '9' ? name[i] - '0' : -1);
        /* Testing code before the multiplication keeps the result within 32 bits: it is at most
           0x10FFFF * 16 + 15. */
        if (digit < 0 || code > 0x10FFFF) return 0;
        code = code * (hex ? 16 : 10) + (uint32_t)digit;
    }
    /* A surrogate such as "#xD800" becomes U+FFFD, the replacement character. "#0" gives 0 and so
       counts as no reference. */
    return code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code;
}

/* The text of a named reference between "&" and ";", or NULL. */
static const char* entity_text(const char* name, size_t size) {
    /* Binary search over the half-open range from low to high. It needs entities sorted by name in
       byte order, with a shorter name before a longer one that starts with it. */
    size_t low = 0, high = sizeof entities / sizeof *entities;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const size_t length = strlen(entities[middle].name);
        int order = memcmp(entities[middle].name, name, length < size ? length : size);
        /* memcmp saw only the common length, so on a tie the length decides: "lt" sorts before
           "lte". */
        if (!order) order = (length > size) - (length < size);
        if (!order) return entities[middle].text;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return NULL;
}

/* The named references of HTML5 and decimal and hexadecimal ones become UTF-8; others stay as
   written. */
ZOQ_RUNTIME_ENTRY(zoq_html_entities_decode) {
    (void)zoq_count;
    const struct zoq_bind_text* input = zoq_args[0];
    struct buffer out = {0};
    for (size_t i = 0; i < input->size; i++) {
        const char* end = input->data[i] == '&' ? memchr(input->data + i, ';', input->size - i) : NULL;
        const size_t length = end ? (size_t)(end - input->data) - i - 1 : 0;
        const uint32_t code = end && length <= 12 ? numeric_code(input->data + i + 1, length) : 0;
        const char* text = end && !code && length <= 32 ? entity_text(input->data + i + 1, length) : NULL;
        if (code)
            put_utf8(&out, code);
        else if (text)
            put_text(&out, text);
        else {
            /* Only this one character is copied, so a later "&" before the same semicolon still
               gets its turn: in "&&lt;" the first "&" stays and the rest becomes "<". */
            put(&out, input->data[i]);
            continue;
        }
        /* Moves onto the semicolon, which the loop's step then passes. Replaced text is not
           scanned again, so "&amp;lt;" gives "&lt;". */
        i = (size_t)(end - input->data);
    }
    return finish(&out, zoq_result);
}

/* 1 to 999 in words, "and" between the hundreds and the rest when asked. */
static void put_group(struct buffer* out, unsigned number, bool include_and) {
    static const char* const ones[] = {"",         "one",     "two",     "three",     "four",     "five",    "six",
                                       "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                                       "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const tens[] = {"",      "",      "twenty",  "thirty", "forty",
                                       "fifty", "sixty", "seventy", "eighty", "ninety"};
    if (number >= 100) {
        put_text(out, ones[number / 100]);
        put_text(out, " hundred");
        number %= 100;
        if (number) put_text(out, include_and ? " and " : " ");
    }
    if (number >= 20) {
        put_text(out, tens[number / 10]);
        if (number % 10) put(out, '-');
        number %= 10;
    }
    /* ones[0] is empty, so round numbers get nothing more: 300 ends after "hundred" and 40 after
       "forty". */
    put_text(out, ones[number]);
}

/* English words: "minus" before a negative number, the short scale up to quintillions; with
   include_and, "and" after hundreds and before a last group below a hundred. */
ZOQ_RUNTIME_ENTRY(zoq_number_to_words) {
    const int64_t number = *(const int64_t*)zoq_args[0];
    const bool include_and = zoq_count < 2 || *(const bool*)zoq_args[1];
    static const char* const scales[] = {"",          " thousand",    " million",    " billion",
                                         " trillion", " quadrillion", " quintillion"};
    struct buffer out = {0};
    /* Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude has no
       signed form. */
    uint64_t magnitude = number < 0 ? (uint64_t)0 - (uint64_t)number : (uint64_t)number;
    if (number < 0) put_text(&out, "minus ");
    if (magnitude == 0) put_text(&out, "zero");
    /* Seven groups of three digits are enough, as the largest magnitude, 2^63, has 19 digits. */
    unsigned groups[7] = {0};
    int count = 0;
    for (; magnitude; magnitude /= 1000) groups[count++] = (unsigned)(magnitude % 1000);
    bool written = false;
    for (int g = count - 1; g >= 0; g--) {
        if (!groups[g]) continue;
        /* 1000005 splits into the groups 5, 0, 1 and becomes "one million and five"; the empty
           group is skipped with its scale word. In 1234 the last group is not below 100, so a
           plain space goes here and put_group adds the "and". */
        if (written) put_text(&out, g == 0 && groups[0] < 100 && include_and ? " and " : " ");
        put_group(&out, groups[g], include_and);
        put_text(&out, scales[g]);
        written = true;
    }
    return finish(&out, zoq_result);
}
