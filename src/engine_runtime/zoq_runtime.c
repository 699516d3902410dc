#include "zoq_runtime.h"

#include <stdio.h>
#include <stdlib.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

void zoq_runtime_write(const char* text, size_t size) { fwrite(text, 1, size, stdout); }

void zoq_runtime_write_error(const char* text, size_t size) { fwrite(text, 1, size, stderr); }

static void flush_streams(void) {
    fflush(stdout);
    fflush(stderr);
}

int zoq_runtime_run(int argc, char** argv, int (*entry)(int argc, char** argv)) {
#ifdef _WIN32
    // Program texts are UTF-8 and keep their line ends as written.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    atexit(flush_streams);
    int code = entry(argc, argv);
    flush_streams();
    return code;
}

void zoq_runtime_exit(int code) {
    flush_streams();
    exit(code);
}
