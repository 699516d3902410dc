// ZOQ SDK: Interface to the runtime services library.
//
// With ZOQ_STATIC_RUNTIME the entry points are resolved by libzoq_runtime.a at link time.
// Without it (plain "zoq --cc" builds) the SDK falls back to the C library.
// With ZOQ_STATIC_RUNTIME set to 2 the program's link also takes the SDK object: the large
// functions of these headers that no program changes, compiled once from zoq.hpp with
// ZOQ_STATIC_RUNTIME (they are marked [[gnu::used]]). The program's units see only their
// declaration.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

// Text crossing the C interface: arguments point into the caller's bytes, results are bytes
// from malloc that the receiver releases with zoq_runtime_free().
extern "C" {
struct zoq_bind_text {
    const char* data;
    size_t size;
};
struct zoq_bind_text_result {
    char* data;
    size_t size;
};
}
struct zoq_engine_object;

#ifdef ZOQ_STATIC_RUNTIME
extern "C" {
void zoq_runtime_write(const char* text, size_t size);
void zoq_runtime_write_error(const char* text, size_t size) noexcept;
void zoq_runtime_flush(void) noexcept;
int zoq_runtime_run(int argc, char** argv, int (*entry)(int argc, char** argv));
void zoq_runtime_exit(int code);
void zoq_runtime_free(void* data) noexcept;
int zoq_runtime_unicode_category(unsigned int code) noexcept;
int zoq_runtime_unicode_normalize(const char* text, size_t size, int form, zoq_bind_text_result* out);
FILE* zoq_runtime_open_file(const char* path, const char* mode);
int zoq_runtime_random_bytes(void* out, size_t size);
void zoq_runtime_set_default_generator(zoq_engine_object* generator);
int zoq_runtime_console_available(void) noexcept;
}
#else
inline void zoq_runtime_write(const char* text, size_t size) { std::fwrite(text, 1, size, stdout); }
inline void zoq_runtime_write_error(const char* text, size_t size) { std::fwrite(text, 1, size, stderr); }
inline void zoq_runtime_flush() {
    std::fflush(stdout);
    std::fflush(stderr);
}
inline int zoq_runtime_run(int argc, char** argv, int (*entry)(int argc, char** argv)) {
    const int code = entry(argc, argv);
    zoq_runtime_flush();
    return code;
}
inline void zoq_runtime_exit(int code) {
    zoq_runtime_flush();
    std::exit(code);
}
// Without the runtime the Unicode data is missing: every code point is unassigned, and
// normalisation reports that it is not available.
inline void zoq_runtime_free(void* data) { std::free(data); }
inline int zoq_runtime_unicode_category(unsigned int) { return 0; }
inline int zoq_runtime_unicode_normalize(const char*, size_t, int, zoq_bind_text_result*) { return 1; }
inline FILE* zoq_runtime_open_file(const char* path, const char* mode) { return std::fopen(path, mode); }
inline int zoq_runtime_random_bytes(void*, size_t) { return -1; }
inline void zoq_runtime_set_default_generator(zoq_engine_object*) {}
inline int zoq_runtime_console_available() { return 1; }
#endif
