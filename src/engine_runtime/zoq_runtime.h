/* The engine runtime of compiled programs: console output, start-up and exit. */
#pragma once

#include <stddef.h>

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

/* Flushes the streams and ends the process with the code. */
void zoq_runtime_exit(int code);

#ifdef __cplusplus
}
#endif
