/* Engine API entry points for files, folders and environment variables. Paths and texts are
   UTF-8 on both targets. */
#ifndef _WIN32
#define _GNU_SOURCE /* statx */
#endif
#include "zoq_runtime_internal.h"

#include <errno.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#endif

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

/* Lets engine code test, create, delete, read, write, measure and date files and folders, and read
   and set environment variables. Each entry point gets its arguments as untyped pointers, copies
   the path or name with zoq_runtime_c_text, and hands it to status_of, open_file and similar
   helpers, which hide the platform's calls. An ordinary miss, such as a file that does not open,
   mostly shows in the result while the call returns 0; unusable arguments and a lack of memory go
   through zoq_runtime_fail. Temporary copies come from malloc and are freed before the call
   returns. */
static const struct zoq_bind_text* text_argument(void* const* args, size_t index) { return args[index]; }

/* Returns a null-terminated copy that the caller must free. On NULL the error has already been
   reported, so callers just return -1. */
char* zoq_runtime_c_text(const struct zoq_bind_text* text) {
    /* A null inside the text would end the C string early, and a different, shorter path would be
       used. */
    if (memchr(text->data, 0, text->size)) {
        zoq_runtime_fail("a path or name holds a null character");
        return NULL;
    }
    char* copy = malloc(text->size + 1);
    if (!copy) {
        zoq_runtime_fail("out of memory");
        return NULL;
    }
    memcpy(copy, text->data, text->size);
    copy[text->size] = 0;
    return copy;
}

/* Copies by size, so the bytes may include nulls. The null added at the end is not counted: "abc"
   takes 4 bytes and gives size 3. */
int zoq_runtime_text_result(void* result, const char* data, size_t size) {
    struct zoq_bind_text_result* text = result;
    /* The extra byte also keeps the request above zero for an empty text: malloc(0) may return
       NULL, which would pass for a lack of memory. */
    text->data = malloc(size + 1);
    if (!text->data) return zoq_runtime_fail("out of memory");
    memcpy(text->data, data, size);
    text->data[size] = 0;
    text->size = size;
    return 0;
}

#ifdef _WIN32
typedef struct _stat64 file_status;

/* The first call only measures; the length -1 makes both calls include the ending null. Returns
   NULL on failure without reporting an error, and the caller frees the result. */
wchar_t* zoq_runtime_wide(const char* text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
    wchar_t* result = size > 0 ? malloc(sizeof(wchar_t) * (size_t)size) : NULL;
    if (result) MultiByteToWideChar(CP_UTF8, 0, text, -1, result, size);
    return result;
}

/* The reverse of zoq_runtime_wide, with the size counted in bytes. The caller frees the result. */
char* zoq_runtime_narrow(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char* result = size > 0 ? malloc((size_t)size) : NULL;
    if (result) WideCharToMultiByte(CP_UTF8, 0, text, -1, result, size, NULL, NULL);
    return result;
}

/* The C runtime finds no folder whose path ends in a separator: those are dropped (not a root's). */
static int status_of(const char* path, file_status* status) {
    wchar_t* name = zoq_runtime_wide(path);
    /* A failed conversion gives size 0, which skips the loop. "C:\data\" loses its last separator,
       "C:\" keeps it because a colon stands before it, and a lone "\" is kept by size > 1. */
    size_t size = name ? wcslen(name) : 0;
    while (size > 1 && (name[size - 1] == L'\\' || name[size - 1] == L'/') && name[size - 2] != L':') name[--size] = 0;
    int code = name ? _wstat64(name, status) : -1;
    free(name);
    return code;
}

static FILE* open_file(const char* path, const char* mode) {
    wchar_t *name = zoq_runtime_wide(path), *wide_mode = zoq_runtime_wide(mode);
    FILE* file = name && wide_mode ? _wfopen(name, wide_mode) : NULL;
    free(name);
    free(wide_mode);
    return file;
}

static int make_directory(const char* path) {
    wchar_t* name = zoq_runtime_wide(path);
    int code = name ? _wmkdir(name) : -1;
    free(name);
    return code;
}

static int remove_file(const char* path) {
    wchar_t* name = zoq_runtime_wide(path);
    int code = name ? _wremove(name) : -1;
    free(name);
    return code;
}
#define IS_DIRECTORY(mode) (((mode)&_S_IFMT) == _S_IFDIR)
#define IS_FILE(mode) (((mode)&_S_IFMT) == _S_IFREG)
#else
typedef struct stat file_status;
static int status_of(const char* path, file_status* status) { return stat(path, status); }
static FILE* open_file(const char* path, const char* mode) { return fopen(path, mode); }
/* The process's umask takes its bits away from 0777. */
static int make_directory(const char* path) { return mkdir(path, 0777); }
/* remove would also delete an empty folder here; unlink keeps to files, as _wremove does on
   Windows. */
static int remove_file(const char* path) { return unlink(path); }
#define IS_DIRECTORY(mode) S_ISDIR(mode)
#define IS_FILE(mode) S_ISREG(mode)
#endif

FILE* zoq_runtime_open_file(const char* path, const char* mode) { return open_file(path, mode); }

/* Runs `test` on the status of the path argument; a missing path gives false. */
static int path_test(void* const* args, void* result, bool (*test)(const file_status*)) {
    char* path = zoq_runtime_c_text(text_argument(args, 0));
    if (!path) return -1;
    /* Filled only when status_of gives 0; the && keeps the test from reading it otherwise. */
    file_status status;
    *(bool*)result = status_of(path, &status) == 0 && test(&status);
    free(path);
    return 0;
}

/* IS_DIRECTORY is a macro and has no address, so path_test needs this function to point to. */
static bool is_directory(const file_status* status) { return IS_DIRECTORY(status->st_mode); }
static bool is_file(const file_status* status) { return IS_FILE(status->st_mode); }

ZOQ_RUNTIME_ENTRY(zoq_fs_directory_exists) {
    (void)zoq_count;
    return path_test(zoq_args, zoq_result, is_directory);
}

ZOQ_RUNTIME_ENTRY(zoq_fs_file_exists) {
    (void)zoq_count;
    return path_test(zoq_args, zoq_result, is_file);
}

/* Makes only the last folder of the path: a missing parent or an existing folder gives false, not
   an error. */
ZOQ_RUNTIME_ENTRY(zoq_fs_create_directory) {
    (void)zoq_count;
    char* path = zoq_runtime_c_text(text_argument(zoq_args, 0));
    if (!path) return -1;
    *(bool*)zoq_result = make_directory(path) == 0;
    free(path);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_fs_delete_file) {
    (void)zoq_count;
    char* path = zoq_runtime_c_text(text_argument(zoq_args, 0));
    if (!path) return -1;
    *(bool*)zoq_result = remove_file(path) == 0;
    free(path);
    return 0;
}

/* The size in bytes, or -1 when the path is not a file. */
ZOQ_RUNTIME_ENTRY(zoq_fs_file_size) {
    (void)zoq_count;
    char* path = zoq_runtime_c_text(text_argument(zoq_args, 0));
    if (!path) return -1;
    file_status status;
    *(int64_t*)zoq_result = status_of(path, &status) == 0 && IS_FILE(status.st_mode) ? (int64_t)status.st_size : -1;
    free(path);
    return 0;
}

/* The whole file; a file that cannot be read gives the empty text. */
ZOQ_RUNTIME_ENTRY(zoq_fs_read_all) {
    (void)zoq_count;
    char* path = zoq_runtime_c_text(text_argument(zoq_args, 0));
    if (!path) return -1;
    FILE* file = open_file(path, "rb");
    free(path);
    char* bytes = NULL;
    size_t size = 0, capacity = 0;
    /* Reads until fread gives nothing rather than asking for the size first, so files that report
       size 0, as many under /proc do, are read too. The buffer doubles when full: 100000 bytes
       need 65536, then 131072. */
    while (file) {
        if (size == capacity) {
            capacity = capacity ? capacity * 2 : 65536;
            /* Kept apart from bytes, because a failed realloc leaves the old block allocated and
               it must still be freed. */
            char* grown = realloc(bytes, capacity);
            if (!grown) {
                free(bytes);
                fclose(file);
                return zoq_runtime_fail("out of memory");
            }
            bytes = grown;
        }
        size_t got = fread(bytes + size, 1, capacity - size, file);
        size += got;
        if (got == 0) break;
    }
    if (file) fclose(file);
    /* bytes is still NULL when the file did not open; the empty literal gives memcpy a valid
       pointer. */
    int code = zoq_runtime_text_result(zoq_result, bytes ? bytes : "", size);
    free(bytes);
    return code;
}

ZOQ_RUNTIME_ENTRY(zoq_fs_write_all) {
    char* path = zoq_runtime_c_text(text_argument(zoq_args, 0));
    if (!path) return -1;
    const struct zoq_bind_text* data = text_argument(zoq_args, 1);
    /* The third argument is optional, so the count is checked before the pointer is read. Without
       it the file is replaced. */
    bool append = zoq_count > 2 && *(const bool*)zoq_args[2];
    FILE* file = open_file(path, append ? "ab" : "wb");
    free(path);
    /* An empty text writes 0 of 0 bytes and counts as written, provided the file opened. */
    bool written = file && fwrite(data->data, 1, data->size, file) == data->size;
    /* Buffered bytes may leave only in fclose, so a full disk can first show here. */
    if (file && fclose(file) != 0) written = false;
    *(bool*)zoq_result = written;
    return 0;
}

/* A variable's UTF-8 value (Windows keeps the environment in UTF-16), from malloc; NULL when unset. */
static char* environment_value(const char* name) {
#ifdef _WIN32
    wchar_t* wide_name = zoq_runtime_wide(name);
    const wchar_t* value = wide_name ? _wgetenv(wide_name) : NULL;
    free(wide_name);
    return value ? zoq_runtime_narrow(value) : NULL;
#else
    /* The text belongs to the environment and a later setenv may change it. A copy also lets
       callers free the value on both targets. */
    const char* value = getenv(name);
    return value ? strdup(value) : NULL;
#endif
}

ZOQ_RUNTIME_ENTRY(zoq_environment_variable_exists) {
    (void)zoq_count;
    char* name = zoq_runtime_c_text(text_argument(zoq_args, 0));
    if (!name) return -1;
    char* value = environment_value(name);
    *(bool*)zoq_result = value != NULL;
    free(value);
    free(name);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_read_environment_variable) {
    char* name = zoq_runtime_c_text(text_argument(zoq_args, 0));
    if (!name) return -1;
    char* value = environment_value(name);
    free(name);
    /* A variable that is set but empty gives the empty text; the fallback is for a missing value. */
    if (value) {
        const int code = zoq_runtime_text_result(zoq_result, value, strlen(value));
        free(value);
        return code;
    }
    if (zoq_count > 1) {
        const struct zoq_bind_text* fallback = text_argument(zoq_args, 1);
        return zoq_runtime_text_result(zoq_result, fallback->data, fallback->size);
    }
    return zoq_runtime_text_result(zoq_result, "", 0);
}

ZOQ_RUNTIME_ENTRY(zoq_write_environment_variable) {
    (void)zoq_count;
    (void)zoq_result;
    char* name = zoq_runtime_c_text(text_argument(zoq_args, 0));
    /* Stays NULL when either text is refused, so one test covers both, and both are freed at the
       end on every path. */
    char* value = name ? zoq_runtime_c_text(text_argument(zoq_args, 1)) : NULL;
    int code = 0;
    if (!value)
        code = -1;
    else if (!*name || strchr(name, '='))
        code = zoq_runtime_fail("environment variable names are not empty and hold no \"=\"");
    else {
#ifdef _WIN32
        wchar_t* wide_name = zoq_runtime_wide(name);
        wchar_t* wide_value = zoq_runtime_wide(value);
        code = wide_name && wide_value && _wputenv_s(wide_name, wide_value) == 0
                   ? 0
                   : zoq_runtime_fail("the environment variable cannot be set");
        free(wide_name);
        free(wide_value);
#else
        /* The 1 lets setenv replace an existing value. */
        code = setenv(name, value, 1) == 0 ? 0 : zoq_runtime_fail("the environment variable cannot be set");
#endif
    }
    free(name);
    free(value);
    return code;
}

/* File dates as timestamps: microseconds since 1970-01-01 UTC. */
static int file_date(void* const* args, void* result, bool created) {
    char* path = zoq_runtime_c_text(text_argument(args, 0));
    if (!path) return -1;
    int64_t microseconds = 0;
    bool known = false;
#ifdef _WIN32
    file_status status;
    if (status_of(path, &status) == 0) {
        /* On Windows st_ctime is the creation time. Both fields hold whole seconds, so 5 seconds
           give 5000000. */
        microseconds = (int64_t)(created ? status.st_ctime : status.st_mtime) * 1000000;
        known = true;
    }
#else
    /* stat gives no creation time on Linux; statx can. */
    struct statx status;
    /* The call may succeed without the wanted field, since some file systems keep no creation
       date; stx_mask tells which fields were filled. */
    if (statx(AT_FDCWD, path, 0, created ? STATX_BTIME : STATX_MTIME, &status) == 0 &&
        (status.stx_mask & (created ? STATX_BTIME : STATX_MTIME))) {
        const struct statx_timestamp* at = created ? &status.stx_btime : &status.stx_mtime;
        /* tv_nsec counts forward even before 1970: half a second earlier is tv_sec -1 and tv_nsec
           500000000, giving -1000000 + 500000 = -500000. */
        microseconds = (int64_t)at->tv_sec * 1000000 + at->tv_nsec / 1000;
        known = true;
    }
#endif
    /* Written before the path is freed, because it quotes it; at most 200 bytes of the path are
       taken to fit the buffer. */
    char message[300];
    if (!known)
        snprintf(message, sizeof message, "the %s date of \"%.200s\" is not known",
                 created ? "creation" : "modification", path);
    free(path);
    if (!known) return zoq_runtime_fail(message);
    *(int64_t*)result = microseconds;
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_fs_file_date_created) {
    (void)zoq_count;
    return file_date(zoq_args, zoq_result, true);
}

ZOQ_RUNTIME_ENTRY(zoq_fs_file_date_modified) {
    (void)zoq_count;
    return file_date(zoq_args, zoq_result, false);
}

/* Makes the file when it is missing and sets its access and modification times (argument 1
   points to a timestamp's microseconds). */
ZOQ_RUNTIME_ENTRY(zoq_fs_file_touch) {
    (void)zoq_count;
    char* path = zoq_runtime_c_text(text_argument(zoq_args, 0));
    if (!path) return -1;
    const int64_t microseconds = *(const int64_t*)zoq_args[1];
    /* Append mode makes a missing file but leaves the bytes of an existing one alone, where "wb"
       would empty it. */
    FILE* file = open_file(path, "ab");
    bool touched = file != NULL;
    if (file) fclose(file);
#ifdef _WIN32
    wchar_t* name = zoq_runtime_wide(path);
    HANDLE handle = touched && name ? CreateFileW(name, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL)
                                    : INVALID_HANDLE_VALUE;
    free(name);
    /* FILETIME counts 100-nanosecond intervals since 1601-01-01. */
    uint64_t ticks = (uint64_t)(microseconds * 10 + 116444736000000000ll);
    /* The low 32 bits come first, then the high ones. */
    FILETIME when = {(DWORD)ticks, (DWORD)(ticks >> 32)};
    /* The NULL leaves the creation time as it is. */
    touched = handle != INVALID_HANDLE_VALUE && SetFileTime(handle, NULL, &when, &when);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
#else
    int64_t seconds = microseconds / 1000000, rest = microseconds % 1000000;
    /* Division rounds towards zero, but tv_nsec must not be negative. For -1 microsecond, seconds
       0 and rest -1 become -1 and 999999, that is 999999000 nanoseconds. */
    if (rest < 0) seconds -= 1, rest += 1000000;
    struct timespec times[2] = {{(time_t)seconds, (long)rest * 1000}, {(time_t)seconds, (long)rest * 1000}};
    touched = touched && utimensat(AT_FDCWD, path, times, 0) == 0;
#endif
    free(path);
    *(bool*)zoq_result = touched;
    return 0;
}
