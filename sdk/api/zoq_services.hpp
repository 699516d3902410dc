// ZOQ SDK: Interface to the runtime services library.
//
// With ZOQ_STATIC_RUNTIME the entry points are resolved by libzoq_runtime.a at link time.
// Without it (plain "zoq --cc" builds) the SDK falls back to the C library.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#ifdef ZOQ_STATIC_RUNTIME
extern "C" {
void zoq_runtime_write(const char* text, size_t size);
void zoq_runtime_write_error(const char* text, size_t size);
void zoq_runtime_flush(void);
int zoq_runtime_run(int argc, char** argv, int (*entry)(int argc, char** argv));
void zoq_runtime_exit(int code);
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
#endif
