/* The engine runtime of compiled programs: console output, start-up and exit. */
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The stack reserve of a program's main thread: 1 GiB, as Windows programs link with. */
#define ZOQ_RUNTIME_STACK_RESERVE ((size_t)1 << 30)

/* Writes bytes to the program's standard output or standard error stream. */
void zoq_runtime_write(const char* text, size_t size);
void zoq_runtime_write_error(const char* text, size_t size);
void zoq_runtime_flush(void);

/* Prepares the console, runs the program's entry (on Linux on a thread with the stack reserve)
   and returns its exit code after every stream has been flushed. */
int zoq_runtime_run(int argc, char** argv, int (*entry)(int argc, char** argv));

/* Sleeps for the milliseconds; while native UI windows are open their events keep flowing. */
void zoq_runtime_wait(int milliseconds);

/* Flushes the streams and ends the process with the code. */
void zoq_runtime_exit(int code);

/* Unicode data for the SDK's string methods: the general category of a code point (0 Cn, 1 Lu,
   2 Ll, 3 Lt, 4 Lm, 5 Lo, 6 Mn, 7 Mc, 8 Me, 9 Nd, 10 Nl, 11 No, 12 Pc ... 26 Cc, 27 Cf, 28 Cs,
   29 Co), and UTF-8 text in a normal form, without its accents (the marks of its canonical
   decomposition dropped, then composed) or case-folded (full folding); bytes that are not UTF-8
   become U+FFFD. */
enum {
    ZOQ_UNICODE_NFC,
    ZOQ_UNICODE_NFD,
    ZOQ_UNICODE_NFKC,
    ZOQ_UNICODE_NFKD,
    ZOQ_UNICODE_UNACCENTED,
    ZOQ_UNICODE_CASEFOLD
};
struct zoq_bind_text_result;
int zoq_runtime_unicode_category(unsigned int code);
int zoq_runtime_unicode_normalize(const char* text, size_t size, int form, struct zoq_bind_text_result* out);

/* Compresses or inflates whole data as a zlib (method 0) or gzip (method 1) stream: 0, or -1
   with the message of zoq_runtime_last_error(). */
int zoq_runtime_compress(const char* data, size_t size, int method, int level, struct zoq_bind_text_result* out);
int zoq_runtime_decompress(const char* data, size_t size, int method, struct zoq_bind_text_result* out);

/* Regular expressions (PCRE2 syntax), with the bit values of the registry's `regexp_options`.
   compile gives the compiled pattern, or NULL with the message of zoq_runtime_last_error(); groups
   counts the whole match and the capturing groups. search looks from `offset` on and, on a match,
   fills `groups` pairs of byte offsets (-1 for a group that took no part): 1, 0 for no match, or
   -1 with the message. ZOQ_REGEXP_WHOLE asks for the whole text from `offset`;
   ZOQ_REGEXP_AFTER_EMPTY continues after an empty match ending at `offset`; ZOQ_REGEXP_CHECKED
   says that an earlier search from no later offset has checked the text's UTF-8. */
enum { ZOQ_REGEXP_WHOLE = 1, ZOQ_REGEXP_AFTER_EMPTY = 2, ZOQ_REGEXP_CHECKED = 4 };
void* zoq_runtime_regexp_compile(const char* pattern, size_t size, int options);
void zoq_runtime_regexp_free(void* compiled);
int zoq_runtime_regexp_groups(const void* compiled);
int zoq_runtime_regexp_search(const void* compiled, const char* subject, size_t size, size_t offset, int options,
                              int flags, int64_t* spans, int groups);

/* x to the power y, the same bits on every target, within one unit in the last place. */
double zoq_runtime_pow(double x, double y);

/* Encrypts an asset under a key text, or decrypts and checks one: 0, or -1 with the message. */
int zoq_runtime_asset_crypt(const char* data, size_t size, const char* key, size_t key_size, int encrypt,
                            struct zoq_bind_text_result* out);

/* Fills `out` from the system's cryptographic random source: 0, or -1 when it fails. */
int zoq_runtime_random_bytes(void* out, size_t size);

/* Makes the default generator (random(), random64(), random_float(), random_bool()) draw from the
   seedable generator in an engine object's state slot, or from the runtime's own with NULL. The
   caller keeps the object alive while it is the default. 64 bits of such a generator: */
struct zoq_engine_object;
void zoq_runtime_set_default_generator(struct zoq_engine_object* generator);
unsigned long long zoq_runtime_generator_word(struct zoq_engine_object* generator);
/* Makes the object a generator of the kind, seeded with the seed or, without one, from the
   system's entropy: 0, or -1 with the message. */
enum { ZOQ_GENERATOR_PCG, ZOQ_GENERATOR_WELL, ZOQ_GENERATOR_GAMERAND, ZOQ_GENERATOR_XORSHIFT };
int zoq_runtime_generator_start(struct zoq_engine_object* generator, int kind, const unsigned long long* seed);

/* A child process with pipes to its standard input (stream 0), output (1) and error output (2).
   start runs argv[0] (looked up in the search path when it names no folder) with the arguments
   as a list, each one argument of the child (no shell), in `folder` unless it is empty; NULL with
   the message of zoq_runtime_last_error() when it cannot. `streams` holds bit 1 << n for each
   stream n piped; the others the child shares with this program (their pipes stay closed), and
   with ZOQ_PROCESS_ERROR_TO_OUTPUT its error output goes where its output goes. read blocks and
   gives 0 at the end;
   finished waits when `block` is set and tells whether the child has ended, with its exit code
   (128 + the signal for a child a signal ended) in status. */
struct zoq_runtime_process;
enum { ZOQ_PROCESS_ERROR_TO_OUTPUT = 8 };
struct zoq_runtime_process* zoq_runtime_process_start(const char* const* argv, size_t count, const char* folder,
                                                      int streams);
long zoq_runtime_process_read(struct zoq_runtime_process* process, int stream, char* out, size_t size);
long zoq_runtime_process_write(struct zoq_runtime_process* process, const char* data, size_t size);
void zoq_runtime_process_close_stream(struct zoq_runtime_process* process, int stream);
int zoq_runtime_process_finished(struct zoq_runtime_process* process, int block);
int zoq_runtime_process_status(struct zoq_runtime_process* process);
int zoq_runtime_process_kill(struct zoq_runtime_process* process, int force);
long long zoq_runtime_process_id(struct zoq_runtime_process* process);
void zoq_runtime_process_free(struct zoq_runtime_process* process);

/* The user's preferred locales, most preferred first, as "de-DE" names each followed by a NUL
   (none when the environment names none): 0, or -1 with the message. */
int zoq_runtime_preferred_locales(struct zoq_bind_text_result* out);
/* True while a terminal (Windows: a console window) is attached to the program. */
int zoq_runtime_console_available(void);

/* Opens a file by its UTF-8 path with a mode of fopen; NULL when it cannot. */
FILE* zoq_runtime_open_file(const char* path, const char* mode);

/* True when the text matches the wildcard pattern: "*" any run of characters, "?" one, "[a-z]"
   and "[!a-z]" one of (or none of) a set; ASCII letters alike in either case with `caseless`. */
int zoq_runtime_wildcard_match(const char* text, size_t text_size, const char* pattern, size_t pattern_size,
                               int caseless);
/* The entries of a folder ("" is the current one) but "." and "..", each as one byte
   '@' + ZOQ_ENTRY_* flags (of what a link leads to, with ZOQ_ENTRY_LINK), the UTF-8 name and a
   NUL; an empty list for a folder that cannot be read. 0, or -1 with the message. */
enum { ZOQ_ENTRY_FILE = 1, ZOQ_ENTRY_DIRECTORY = 2, ZOQ_ENTRY_LINK = 4, ZOQ_ENTRY_HIDDEN = 8 };
int zoq_runtime_list_folder(const char* folder, struct zoq_bind_text_result* out);

/* Engine API entry points. Each takes the argument count, the arguments' addresses and the
   result's address and returns 0, 1 when this runtime lacks the service, or -1 after storing
   the message that zoq_runtime_last_error() returns (per thread). Text arguments are zoq_bind_text records,
   text results zoq_bind_text_result records whose bytes come from malloc. A source defines an
   entry point with ZOQ_RUNTIME_ENTRY(name) at the start of a line; the generated stub unit
   defines every other entry point with ZOQ_RUNTIME_STUB. */
struct zoq_bind_text {
    const char* data;
    size_t size;
};
struct zoq_bind_text_result {
    char* data;
    size_t size;
};

/* The state slot of an engine object, argument 0 of its methods (the SDK's zoq_engine_object):
   the runtime keeps the object's state there and frees it through `release`. */
struct zoq_engine_object {
    void* state;
    void (*release)(void* state);
};

#define ZOQ_RUNTIME_ENTRY(name) int name(size_t zoq_count, void* const* zoq_args, void* zoq_result)
#define ZOQ_RUNTIME_STUB(name, script_name)                                                                            \
    ZOQ_RUNTIME_ENTRY(name) {                                                                                          \
        (void)zoq_count;                                                                                               \
        (void)zoq_args;                                                                                                \
        (void)zoq_result;                                                                                              \
        return zoq_runtime_unavailable(script_name);                                                                   \
    }

/* Stores "<script_name> is not available in this runtime" and returns 1. */
int zoq_runtime_unavailable(const char* script_name);
/* Stores the message and returns -1. */
int zoq_runtime_fail(const char* message);
const char* zoq_runtime_last_error(void);
void zoq_runtime_free(void* data);

#ifdef __cplusplus
}
#endif
