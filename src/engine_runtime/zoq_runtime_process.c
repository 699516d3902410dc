/* Child processes with pipes to their standard streams, and the program's own path. A program
   runs with its arguments as a list, each one argument of the child: no shell is involved. */
#ifndef _WIN32
#define _GNU_SOURCE /* pipe2 */
#endif
#include "zoq_runtime_internal.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

struct zoq_runtime_process {
#ifdef _WIN32
    HANDLE process, pipes[3];
    DWORD id;
#else
    pid_t id;
    int pipes[3];
#endif
    int finished, status;
};

#ifdef _WIN32

/* One argument as the C runtime's command-line splitter reads it back: as it stands when it has
   no blank or quote (so that "cmd /c" sees its words unquoted), else quoted, backslashes literal
   except before a quote, where they are doubled, and the quote escaped. */
static void quote(char** line, size_t* size, const char* argument) {
    size_t length = strlen(argument), need = *size + 2 * length + 4;
    char* grown = realloc(*line, need);
    if (!grown) return;
    *line = grown;
    char* out = *line + *size;
    if (*size) *out++ = ' ';
    if (*argument && !strpbrk(argument, " \t\n\v\"")) {
        memcpy(out, argument, length + 1);
        *size = (size_t)(out + length - *line);
        return;
    }
    *out++ = '"';
    for (const char* c = argument;; c++) {
        size_t slashes = 0;
        while (*c == '\\') c++, slashes++;
        if (!*c) {
            for (size_t i = 0; i < 2 * slashes; i++) *out++ = '\\';
            break;
        }
        for (size_t i = 0; i < (*c == '"' ? 2 * slashes + 1 : slashes); i++) *out++ = '\\';
        *out++ = *c;
    }
    *out++ = '"';
    *out = 0;
    *size = (size_t)(out - *line);
}

struct zoq_runtime_process* zoq_runtime_process_start(const char* const* argv, size_t count, const char* folder,
                                                      int streams) {
    if (count == 0) return zoq_runtime_fail("no program to run"), NULL;
    char* line = NULL;
    size_t size = 0;
    for (size_t i = 0; i < count; i++) quote(&line, &size, argv[i]);
    wchar_t* command = line ? zoq_runtime_wide(line) : NULL;
    wchar_t* directory = folder && *folder ? zoq_runtime_wide(folder) : NULL;
    free(line);
    struct zoq_runtime_process* p = calloc(1, sizeof *p);
    HANDLE child[3] = {NULL, NULL, NULL};
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    int ok = p && command;
    for (int i = 0; ok && i < 3; i++) {
        HANDLE read_end, write_end;
        ok = CreatePipe(&read_end, &write_end, &inherit, 0);
        if (!ok) break;
        p->pipes[i] = i == 0 ? write_end : read_end;
        child[i] = i == 0 ? read_end : write_end;
        SetHandleInformation(p->pipes[i], HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOW startup;
    PROCESS_INFORMATION info;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    static const DWORD own[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE* handles[3] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
    for (int i = 0; ok && i < 3; i++) {
        *handles[i] = streams & (1 << i) ? child[i] : GetStdHandle(own[i]);
        if (!(streams & (1 << i))) CloseHandle(p->pipes[i]), p->pipes[i] = NULL;
    }
    if (streams & ZOQ_PROCESS_ERROR_TO_OUTPUT) startup.hStdError = startup.hStdOutput;
    ok = ok && CreateProcessW(NULL, command, NULL, NULL, TRUE, CREATE_NO_WINDOW, NULL, directory, &startup, &info);
    for (int i = 0; i < 3; i++)
        if (child[i]) CloseHandle(child[i]);
    free(command);
    free(directory);
    if (!ok) {
        if (p)
            for (int i = 0; i < 3; i++)
                if (p->pipes[i]) CloseHandle(p->pipes[i]);
        free(p);
        char message[512];
        snprintf(message, sizeof message, "cannot run \"%s\" (error %lu)", argv[0], (unsigned long)GetLastError());
        zoq_runtime_fail(message);
        return NULL;
    }
    CloseHandle(info.hThread);
    p->process = info.hProcess;
    p->id = info.dwProcessId;
    return p;
}

long zoq_runtime_process_read(struct zoq_runtime_process* p, int stream, char* out, size_t size) {
    DWORD read = 0;
    if (!p->pipes[stream] || !ReadFile(p->pipes[stream], out, (DWORD)(size > 1 << 20 ? 1 << 20 : size), &read, NULL))
        return 0;
    return (long)read;
}

long zoq_runtime_process_write(struct zoq_runtime_process* p, const char* data, size_t size) {
    DWORD written = 0;
    if (!p->pipes[0] || !WriteFile(p->pipes[0], data, (DWORD)size, &written, NULL)) return 0;
    return (long)written;
}

void zoq_runtime_process_close_stream(struct zoq_runtime_process* p, int stream) {
    if (p->pipes[stream]) CloseHandle(p->pipes[stream]);
    p->pipes[stream] = NULL;
}

int zoq_runtime_process_finished(struct zoq_runtime_process* p, int block) {
    if (!p->finished && WaitForSingleObject(p->process, block ? INFINITE : 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(p->process, &code);
        p->status = (int)code;
        p->finished = 1;
    }
    return p->finished;
}

int zoq_runtime_process_kill(struct zoq_runtime_process* p, int force) {
    (void)force;
    return !zoq_runtime_process_finished(p, 0) && TerminateProcess(p->process, 1);
}

long long zoq_runtime_process_id(struct zoq_runtime_process* p) { return p->id; }

void zoq_runtime_process_free(struct zoq_runtime_process* p) {
    for (int i = 0; i < 3; i++) zoq_runtime_process_close_stream(p, i);
    CloseHandle(p->process);
    free(p);
}

ZOQ_RUNTIME_ENTRY(zoq_get_script_executable) {
    (void)zoq_count;
    (void)zoq_args;
    wchar_t path[32768];
    DWORD size = GetModuleFileNameW(NULL, path, 32768);
    char text[3 * 32768];
    int length = size ? WideCharToMultiByte(CP_UTF8, 0, path, (int)size, text, sizeof text, NULL, NULL) : 0;
    return zoq_runtime_text_result(zoq_result, text, length > 0 ? (size_t)length : 0);
}

#else

static void close_pair(int pair[2]) {
    if (pair[0] >= 0) close(pair[0]);
    if (pair[1] >= 0) close(pair[1]);
}

struct zoq_runtime_process* zoq_runtime_process_start(const char* const* argv, size_t count, const char* folder,
                                                      int streams) {
    if (count == 0) return zoq_runtime_fail("no program to run"), NULL;
    char** arguments = calloc(count + 1, sizeof *arguments);
    struct zoq_runtime_process* p = calloc(1, sizeof *p);
    /* Pipes 0 to 2 for the streams, 3 tells the parent why exec failed (closed by a good exec). */
    int pipes[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    int ok = arguments && p;
    for (int i = 0; ok && i < 4; i++) ok = pipe2(pipes[i], O_CLOEXEC) == 0;
    pid_t child = ok ? fork() : -1;
    if (child == 0) {
        int error = 0;
        for (size_t i = 0; i < count; i++) arguments[i] = (char*)argv[i];
        for (int i = 0; i < 3; i++)
            if ((streams & (1 << i)) && dup2(pipes[i][i == 0 ? 0 : 1], i) < 0) error = errno;
        if (!error && (streams & ZOQ_PROCESS_ERROR_TO_OUTPUT) && dup2(1, 2) < 0) error = errno;
        if (!error && folder && *folder && chdir(folder) != 0) error = errno;
        if (!error) execvp(arguments[0], arguments), error = errno;
        if (write(pipes[3][1], &error, sizeof error) < 0) _exit(127);
        _exit(127);
    }
    free(arguments);
    int error = 0;
    if (child > 0) {
        close(pipes[3][1]);
        pipes[3][1] = -1;
        ssize_t got;
        while ((got = read(pipes[3][0], &error, sizeof error)) < 0 && errno == EINTR) continue;
        if (got <= 0) error = 0;
        if (error) waitpid(child, NULL, 0);
    } else {
        error = errno ? errno : ENOMEM;
    }
    close_pair(pipes[3]);
    close(pipes[0][0]), close(pipes[1][1]), close(pipes[2][1]);
    if (error || child <= 0) {
        close(pipes[0][1]), close(pipes[1][0]), close(pipes[2][0]);
        free(p);
        char message[512];
        snprintf(message, sizeof message, "cannot run \"%s\": %s", argv[0], strerror(error));
        zoq_runtime_fail(message);
        return NULL;
    }
    p->id = child;
    p->pipes[0] = pipes[0][1], p->pipes[1] = pipes[1][0], p->pipes[2] = pipes[2][0];
    for (int i = 0; i < 3; i++)
        if (!(streams & (1 << i))) zoq_runtime_process_close_stream(p, i);
    return p;
}

long zoq_runtime_process_read(struct zoq_runtime_process* p, int stream, char* out, size_t size) {
    if (p->pipes[stream] < 0) return 0;
    ssize_t got;
    while ((got = read(p->pipes[stream], out, size)) < 0 && errno == EINTR) continue;
    return got < 0 ? 0 : (long)got;
}

long zoq_runtime_process_write(struct zoq_runtime_process* p, const char* data, size_t size) {
    if (p->pipes[0] < 0) return 0;
    /* A child that has closed its input must not end this program with SIGPIPE. */
    struct sigaction ignore, previous;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    size_t done = 0;
    while (done < size) {
        ssize_t put = write(p->pipes[0], data + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += (size_t)put;
    }
    sigaction(SIGPIPE, &previous, NULL);
    return (long)done;
}

void zoq_runtime_process_close_stream(struct zoq_runtime_process* p, int stream) {
    if (p->pipes[stream] >= 0) close(p->pipes[stream]);
    p->pipes[stream] = -1;
}

/* A child ended by a signal has the status 128 plus the signal's number, as shells report it. */
int zoq_runtime_process_finished(struct zoq_runtime_process* p, int block) {
    if (p->finished) return 1;
    int status = 0;
    pid_t done;
    while ((done = waitpid(p->id, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) continue;
    if (done != p->id) return 0;
    p->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    p->finished = 1;
    return 1;
}

int zoq_runtime_process_kill(struct zoq_runtime_process* p, int force) {
    return !zoq_runtime_process_finished(p, 0) && kill(p->id, force ? SIGKILL : SIGTERM) == 0;
}

long long zoq_runtime_process_id(struct zoq_runtime_process* p) { return p->id; }

/* Closes the pipes; a child still running is left to run. */
void zoq_runtime_process_free(struct zoq_runtime_process* p) {
    for (int i = 0; i < 3; i++) zoq_runtime_process_close_stream(p, i);
    zoq_runtime_process_finished(p, 0);
    free(p);
}

ZOQ_RUNTIME_ENTRY(zoq_get_script_executable) {
    (void)zoq_count;
    (void)zoq_args;
    char path[4096];
    ssize_t size = readlink("/proc/self/exe", path, sizeof path);
    return zoq_runtime_text_result(zoq_result, path, size > 0 ? (size_t)size : 0);
}

#endif

int zoq_runtime_process_status(struct zoq_runtime_process* p) { return p->status; }

ZOQ_RUNTIME_ENTRY(zoq_get_system_is_windows) {
    (void)zoq_count, (void)zoq_args;
#ifdef _WIN32
    *(bool*)zoq_result = true;
#else
    *(bool*)zoq_result = false;
#endif
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_get_system_is_unix) {
    (void)zoq_count, (void)zoq_args;
#ifdef _WIN32
    *(bool*)zoq_result = false;
#else
    *(bool*)zoq_result = true;
#endif
    return 0;
}
