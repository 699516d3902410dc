/* Engine API entry points for text encodings: URL encoding, hexadecimal text and CRC-32. */
#include "zoq_runtime.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* A growing byte buffer whose bytes become a text result. */
struct buffer {
    char* data;
    size_t size, capacity;
    bool failed;
};

static void put(struct buffer* out, char c) {
    if (out->failed) return;
    if (out->size == out->capacity) {
        size_t capacity = out->capacity ? out->capacity * 2 : 64;
        char* grown = realloc(out->data, capacity);
        if (!grown) {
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
    text->data = out->data ? out->data : malloc(1);
    text->size = out->size;
    return text->data ? 0 : zoq_runtime_fail("out of memory");
}

static int fail_with(struct buffer* out, const char* message) {
    free(out->data);
    return zoq_runtime_fail(message);
}

static const char hex_digits[] = "0123456789abcdef";

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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
            int high = i + 1 < url->size ? hex_value(url->data[i + 1]) : -1;
            int low = i + 2 < url->size ? hex_value(url->data[i + 2]) : -1;
            if (high < 0 || low < 0) return fail_with(&out, "URL encoding: no two hex digits after a percent sign");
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
    if (hex->size % 2) return zoq_runtime_fail("hexadecimal text has an odd number of digits");
    struct buffer out = {0};
    for (size_t i = 0; i < hex->size; i += 2) {
        int high = hex_value(hex->data[i]), low = hex_value(hex->data[i + 1]);
        if (high < 0 || low < 0) return fail_with(&out, "hexadecimal text holds a character that is no hex digit");
        put(&out, (char)(high * 16 + low));
    }
    return finish(&out, zoq_result);
}

/* CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), as zlib and PNG compute it. */
uint32_t zoq_runtime_crc32(const void* bytes, size_t size) {
    const unsigned char* data = bytes;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

ZOQ_RUNTIME_ENTRY(zoq_crc32) {
    (void)zoq_count;
    const struct zoq_bind_text* data = zoq_args[0];
    *(uint32_t*)zoq_result = zoq_runtime_crc32(data->data, data->size);
    return 0;
}

/* The number at the start of the text (after blanks), as strtod reads it; 0 when there is none. */
static double leading_number(const struct zoq_bind_text* text) {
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
