/* Engine API entry points for compression: zlib (RFC 1950) and gzip (RFC 1952) streams through
   zlib. The gzip header is zlib's own with operating system 3 (Unix) on every target, so that
   both desktop targets give the same bytes. */
#include "zoq_runtime.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* Inflated data beyond this size is refused rather than exhausting memory. */
#define INFLATED_LIMIT ((size_t)1 << 30)
/* zlib counts in 32-bit units: data is handed over in pieces of at most this size. */
#define PIECE ((size_t)1 << 30)
/* run_stream's status for inflated data past the limit, beside zlib's codes. */
enum { TOO_LARGE = 1000 };

struct buffer {
    unsigned char* data;
    size_t size, capacity;
};

/* Room for at least `more` bytes behind the data: false when memory runs out. */
static bool reserve(struct buffer* b, size_t more) {
    if (b->size + more <= b->capacity) return true;
    size_t capacity = b->capacity ? b->capacity : 256;
    while (capacity < b->size + more) capacity *= 2;
    unsigned char* grown = realloc(b->data, capacity);
    if (!grown) return false;
    b->data = grown;
    b->capacity = capacity;
    return true;
}

static int take_result(struct buffer* b, struct zoq_bind_text_result* text) {
    text->data = b->size ? (char*)b->data : malloc(1);
    text->size = b->size;
    if (!b->size) free(b->data);
    return text->data ? 0 : zoq_runtime_fail("out of memory");
}

static int give_up(struct buffer* b, const char* message) {
    free(b->data);
    return zoq_runtime_fail(message);
}

/* Feeds the input to a started stream piece by piece and collects the output up to the end. */
static int run_stream(z_stream* z, bool deflating, const unsigned char* data, size_t size, struct buffer* out) {
    size_t fed = 0;
    for (;;) {
        if (z->avail_in == 0 && fed < size) {
            const size_t piece = size - fed < PIECE ? size - fed : PIECE;
            z->next_in = (Bytef*)(data + fed);
            z->avail_in = (uInt)piece;
            fed += piece;
        }
        if (!deflating && out->size >= INFLATED_LIMIT) return TOO_LARGE;
        if (!reserve(out, 1 << 16)) return Z_MEM_ERROR;
        const size_t room = out->capacity - out->size < PIECE ? out->capacity - out->size : PIECE;
        z->next_out = out->data + out->size;
        z->avail_out = (uInt)room;
        const int flush = fed == size ? Z_FINISH : Z_NO_FLUSH;
        const int result = deflating ? deflate(z, flush) : inflate(z, flush);
        out->size += room - z->avail_out;
        if (result == Z_STREAM_END) return Z_OK;
        if (result == Z_BUF_ERROR && !deflating && fed == size && z->avail_in == 0 && z->avail_out != 0)
            return Z_BUF_ERROR; /* the input ended before the stream did */
        if (result != Z_OK && result != Z_BUF_ERROR) return result;
    }
}

int zoq_runtime_compress(const char* data, size_t size, int method, int level, struct zoq_bind_text_result* out) {
    if (level < 0 || level > 9) return zoq_runtime_fail("the compression level must be 0 to 9");
    if (method < 0 || method > 1) return zoq_runtime_fail("unknown compression method");
    z_stream z;
    memset(&z, 0, sizeof z);
    if (deflateInit2(&z, level, Z_DEFLATED, method ? 16 + MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return zoq_runtime_fail("out of memory");
    gz_header header;
    memset(&header, 0, sizeof header);
    header.os = 3;
    if (method) deflateSetHeader(&z, &header);
    struct buffer result = {NULL, 0, 0};
    const int status = run_stream(&z, true, (const unsigned char*)data, size, &result);
    deflateEnd(&z);
    return status == Z_OK ? take_result(&result, out) : give_up(&result, "out of memory");
}

/* string string_deflate(const string&in data, int compression_level = 9) */
ZOQ_RUNTIME_ENTRY(zoq_string_deflate) {
    (void)zoq_count;
    const struct zoq_bind_text* data = zoq_args[0];
    return zoq_runtime_compress(data->data, data->size, 0, *(const int*)zoq_args[1], zoq_result);
}

/* The message of a failed inflation. */
static const char* inflate_error(int status, const z_stream* z, int method) {
    const char* message = z->msg ? z->msg : "";
    if (status == TOO_LARGE) return "the inflated data is larger than 1 GiB";
    if (status == Z_MEM_ERROR) return "out of memory";
    if (status == Z_NEED_DICT) return "compressed data with a preset dictionary is not supported";
    if (status == Z_BUF_ERROR) return "the compressed data is cut short";
    if (!strcmp(message, "incorrect header check") || !strcmp(message, "unknown compression method") ||
        !strcmp(message, "invalid window size") || !strcmp(message, "unknown header flags set"))
        return method ? "the data is not gzip-compressed" : "the data is not zlib-compressed";
    if (!strcmp(message, "incorrect data check") || !strcmp(message, "incorrect length check"))
        return "the inflated data fails its checksum";
    return "the compressed data is damaged";
}

int zoq_runtime_decompress(const char* bytes, size_t size, int method, struct zoq_bind_text_result* result) {
    if (method < 0 || method > 1) return zoq_runtime_fail("unknown compression method");
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, method ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) return zoq_runtime_fail("out of memory");
    struct buffer out = {NULL, 0, 0};
    const int status = run_stream(&z, false, (const unsigned char*)bytes, size, &out);
    const char* error = status == Z_OK ? NULL : inflate_error(status, &z, method);
    inflateEnd(&z);
    return error ? give_up(&out, error) : take_result(&out, result);
}

/* string string_inflate(const string&in deflated) */
ZOQ_RUNTIME_ENTRY(zoq_string_inflate) {
    (void)zoq_count;
    const struct zoq_bind_text* input = zoq_args[0];
    return zoq_runtime_decompress(input->data, input->size, 0, zoq_result);
}
