#include "zoq_runtime.h"

#include <stdio.h>
#include <stdlib.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#endif

void zoq_runtime_write(const char* text, size_t size) { fwrite(text, 1, size, stdout); }

void zoq_runtime_write_error(const char* text, size_t size) { fwrite(text, 1, size, stderr); }

void zoq_runtime_flush(void) {
    fflush(stdout);
    fflush(stderr);
}

#ifndef _WIN32
struct program_call {
    int argc;
    char** argv;
    int (*entry)(int argc, char** argv);
    int code;
};

/* Fault handlers installed with SA_ONSTACK still run when the thread's stack is used up. */
static void* run_entry(void* data) {
    struct program_call* call = data;
    static char alternate[64 * 1024];
    stack_t stack = {0};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, NULL);
    call->code = call->entry(call->argc, call->argv);
    stack.ss_flags = SS_DISABLE;
    sigaltstack(&stack, NULL);
    return NULL;
}

/* Runs the entry on a thread with the stack reserve that Windows programs link with, so that
   deep recursion behaves alike on both targets. The pages are reserved, not committed. Falls
   back to the calling thread when no such thread can be made. */
static int run_with_stack(struct program_call* call) {
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0) return run_entry(call), call->code;
    int started = pthread_attr_setstacksize(&attributes, ZOQ_RUNTIME_STACK_RESERVE) == 0 &&
                  pthread_create(&thread, &attributes, run_entry, call) == 0;
    pthread_attr_destroy(&attributes);
    if (!started || pthread_join(thread, NULL) != 0) run_entry(call);
    return call->code;
}
#endif

int zoq_runtime_run(int argc, char** argv, int (*entry)(int argc, char** argv)) {
#ifdef _WIN32
    /* Program texts are UTF-8 and keep their line ends as written. */
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    atexit(zoq_runtime_flush);
    int code = entry(argc, argv);
#else
    atexit(zoq_runtime_flush);
    struct program_call call = {argc, argv, entry, 0};
    int code = run_with_stack(&call);
#endif
    zoq_runtime_flush();
    return code;
}

void zoq_runtime_exit(int code) {
    zoq_runtime_flush();
    exit(code);
}

static _Thread_local char last_error[512];

int zoq_runtime_fail(const char* message) {
    snprintf(last_error, sizeof last_error, "%s", message);
    return -1;
}

int zoq_runtime_unavailable(const char* script_name) {
    snprintf(last_error, sizeof last_error, "%s is not available in this runtime", script_name);
    return 1;
}

const char* zoq_runtime_last_error(void) { return last_error; }

void zoq_runtime_free(void* data) { free(data); }
