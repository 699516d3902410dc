/* Engine API entry points that describe the system and the running program: platform, version,
   processors, process and thread ids, the machine's name and id, environment expansion, the
   console and debugger output. */
#ifndef _WIN32
#define _GNU_SOURCE /* gettid */
#endif
#include "zoq_runtime_internal.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>
#endif

/* Answers questions about the machine and the running program, and offers a few small services
   such as expanding environment variables, debug output, assertions and thread yielding. Most
   entry points ask the operating system on each call, with separate Windows and Linux branches,
   and hand text back through c_text_result or, from UTF-16, wide_result. Failures go through
   zoq_runtime_fail, whose result the entry point returns. On Linux, append builds the texts whose
   length is not known beforehand: expanded variables and the list of preferred locales. The code
   keeps no state of its own between calls. */
#define ZOQ_TEXT_OF(x) #x
/* The extra step lets a version macro expand to its number before # makes it text; ZOQ_TEXT_OF
   alone would yield the macro's name. */
#define ZOQ_TEXT(x) ZOQ_TEXT_OF(x)

/* Callers pass stack buffers or free the text right after the call, so the result must not depend
   on their pointer. */
static int c_text_result(void* result, const char* text) { return zoq_runtime_text_result(result, text, strlen(text)); }

#ifdef _WIN32
/* Measures first, then converts. As size is passed explicitly, the count includes no terminator,
   so one is added by hand; empty text gives an empty string. The caller frees the result, and null
   means out of memory. */
static wchar_t* wide(const char* text, size_t size) {
    int count = MultiByteToWideChar(CP_UTF8, 0, text, (int)size, NULL, 0);
    wchar_t* result = malloc(sizeof(wchar_t) * ((size_t)count + 1));
    if (!result) return NULL;
    MultiByteToWideChar(CP_UTF8, 0, text, (int)size, result, count);
    result[count] = 0;
    return result;
}

/* Takes a terminated UTF-16 text, which stays the caller's, and frees only its own UTF-8
   conversion. */
static int wide_result(void* result, const wchar_t* text) {
    char* utf8 = zoq_runtime_narrow(text);
    int code = utf8 ? c_text_result(result, utf8) : zoq_runtime_fail("out of memory");
    free(utf8);
    return code;
}

/* The version Windows reports without the compatibility shims of GetVersionEx. */
static RTL_OSVERSIONINFOW windows_version(void) {
    RTL_OSVERSIONINFOW info = {0};
    /* The system call expects the structure's size to be filled in beforehand. */
    info.dwOSVersionInfoSize = sizeof info;
    typedef LONG(WINAPI * get_version)(RTL_OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    /* The function is looked up at run time; if it is not found, the version stays 0.0.0. */
    get_version call = ntdll ? (get_version)(void*)GetProcAddress(ntdll, "RtlGetVersion") : NULL;
    if (call) call(&info);
    return info;
}
#else
/* The value of KEY="..." or KEY=... in /etc/os-release, or NULL. */
static char* os_release_value(const char* key) {
    FILE* file = fopen("/etc/os-release", "r");
    if (!file) file = fopen("/usr/lib/os-release", "r");
    if (!file) return NULL;
    char line[512];
    char* value = NULL;
    const size_t length = strlen(key);
    while (!value && fgets(line, sizeof line, file)) {
        /* Requiring "=" right behind the key keeps a longer key with the same beginning from
           matching. The comparison comes first, so line[length] is read only when the line is at
           least that long. */
        if (strncmp(line, key, length) != 0 || line[length] != '=') continue;
        char* start = line + length + 1;
        start[strcspn(start, "\r\n")] = 0;
        size_t size = strlen(start);
        /* Two characters are needed, or a lone quote would count as both the opening and the
           closing one. */
        if (size >= 2 && (start[0] == '"' || start[0] == '\'') && start[size - 1] == start[0]) {
            start[size - 1] = 0;
            ++start;
        }
        value = strdup(start);
    }
    fclose(file);
    return value;
}
#endif

ZOQ_RUNTIME_ENTRY(zoq_get_platform) {
    (void)zoq_count;
    (void)zoq_args;
#ifdef _WIN32
    return c_text_result(zoq_result, "Windows");
#else
    return c_text_result(zoq_result, "Linux");
#endif
}

/* "Windows 10.0.19045" or the distribution's name ("Debian GNU/Linux 13 (trixie)"). */
ZOQ_RUNTIME_ENTRY(zoq_get_platform_display_name) {
    (void)zoq_count;
    (void)zoq_args;
#ifdef _WIN32
    RTL_OSVERSIONINFOW version = windows_version();
    char text[64];
    snprintf(text, sizeof text, "Windows %lu.%lu.%lu", (unsigned long)version.dwMajorVersion,
             (unsigned long)version.dwMinorVersion, (unsigned long)version.dwBuildNumber);
    return c_text_result(zoq_result, text);
#else
    char* name = os_release_value("PRETTY_NAME");
    /* A missing file, a missing key and an empty value all end in "Linux". */
    int code = c_text_result(zoq_result, name && *name ? name : "Linux");
    free(name);
    return code;
#endif
}

/* The kernel's release on Linux, major.minor.build on Windows. */
ZOQ_RUNTIME_ENTRY(zoq_get_platform_version) {
    (void)zoq_count;
    (void)zoq_args;
#ifdef _WIN32
    RTL_OSVERSIONINFOW version = windows_version();
    char text[48];
    snprintf(text, sizeof text, "%lu.%lu.%lu", (unsigned long)version.dwMajorVersion,
             (unsigned long)version.dwMinorVersion, (unsigned long)version.dwBuildNumber);
    return c_text_result(zoq_result, text);
#else
    struct utsname system;
    return c_text_result(zoq_result, uname(&system) == 0 ? system.release : "");
#endif
}

/* The machine's architecture: "x86_64", "aarch64", "x86" or "arm". */
ZOQ_RUNTIME_ENTRY(zoq_get_platform_architecture) {
    (void)zoq_count;
    (void)zoq_args;
#ifdef _WIN32
    SYSTEM_INFO info;
    /* Under WOW64 this describes the real processor, where GetSystemInfo would describe the
       emulated one to a 32-bit program. */
    GetNativeSystemInfo(&info);
    const WORD kind = info.wProcessorArchitecture;
    return c_text_result(zoq_result, kind == PROCESSOR_ARCHITECTURE_AMD64   ? "x86_64"
                                     : kind == PROCESSOR_ARCHITECTURE_ARM64 ? "aarch64"
                                     : kind == PROCESSOR_ARCHITECTURE_INTEL ? "x86"
                                                                            : "arm");
#else
    struct utsname system;
    return c_text_result(zoq_result, uname(&system) == 0 ? system.machine : "");
#endif
}

ZOQ_RUNTIME_ENTRY(zoq_get_processor_count) {
    (void)zoq_count;
    (void)zoq_args;
#ifdef _WIN32
    /* Windows splits machines with more than 64 logical processors into groups, so all groups are
       counted. */
    DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
#else
    /* sysconf gives -1 when it cannot tell; the check below turns that into 1. */
    long count = sysconf(_SC_NPROCESSORS_ONLN);
#endif
    *(unsigned*)zoq_result = count > 0 ? (unsigned)count : 1;
    return 0;
}

/* get_process_id */
ZOQ_RUNTIME_ENTRY(zoq_bind_2187) {
    (void)zoq_count;
    (void)zoq_args;
#ifdef _WIN32
    *(uint64_t*)zoq_result = GetCurrentProcessId();
#else
    *(uint64_t*)zoq_result = (uint64_t)getpid();
#endif
    return 0;
}

/* On Linux this is the kernel's thread id, which in the main thread equals the process id. */
ZOQ_RUNTIME_ENTRY(zoq_thread_current_id) {
    (void)zoq_count;
    (void)zoq_args;
#ifdef _WIN32
    *(unsigned*)zoq_result = GetCurrentThreadId();
#else
    *(unsigned*)zoq_result = (unsigned)gettid();
#endif
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_get_zoq_version) {
    (void)zoq_count;
    (void)zoq_args;
    /* The pieces are string literals that join at compile time: 1, 2 and 3 would give "1.2.3". */
    return c_text_result(zoq_result,
                         ZOQ_TEXT(ZOQ_VERSION_MAJOR) "." ZOQ_TEXT(ZOQ_VERSION_MINOR) "." ZOQ_TEXT(ZOQ_VERSION_PATCH));
}

ZOQ_RUNTIME_ENTRY(zoq_get_zoq_version_major) {
    (void)zoq_count;
    (void)zoq_args;
    *(int*)zoq_result = ZOQ_VERSION_MAJOR;
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_get_zoq_version_minor) {
    (void)zoq_count;
    (void)zoq_args;
    *(int*)zoq_result = ZOQ_VERSION_MINOR;
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_get_zoq_version_patch) {
    (void)zoq_count;
    (void)zoq_args;
    *(int*)zoq_result = ZOQ_VERSION_PATCH;
    return 0;
}

/* A program that links this runtime was compiled from its script. */
ZOQ_RUNTIME_ENTRY(zoq_get_script_compiled) {
    (void)zoq_count;
    (void)zoq_args;
    *(bool*)zoq_result = true;
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_get_system_node_name) {
    (void)zoq_count;
    (void)zoq_args;
#ifdef _WIN32
    wchar_t name[256];
    /* Counted in characters, unlike the byte size that the registry call in zoq_get_system_node_id
       takes. */
    DWORD size = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return zoq_runtime_fail("the computer has no name");
    return wide_result(zoq_result, name);
#else
    char name[256];
    if (gethostname(name, sizeof name) != 0) return zoq_runtime_fail("the computer has no name");
    /* gethostname need not terminate a name it had to cut, so the last byte is set here. */
    name[sizeof name - 1] = 0;
    return c_text_result(zoq_result, name);
#endif
}

/* The installation's machine id: /etc/machine-id, or the MachineGuid of the registry. */
ZOQ_RUNTIME_ENTRY(zoq_get_system_node_id) {
    (void)zoq_count;
    (void)zoq_args;
#ifdef _WIN32
    wchar_t id[64];
    DWORD size = sizeof id;
    /* The flags accept only a string value and make a 32-bit program read the 64-bit view of the
       registry. */
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, NULL, id, &size) != ERROR_SUCCESS)
        return zoq_runtime_fail("the machine has no id");
    return wide_result(zoq_result, id);
#else
    char id[64] = "";
    FILE* file = fopen("/etc/machine-id", "r");
    if (!file) file = fopen("/var/lib/dbus/machine-id", "r");
    bool read = file && fgets(id, sizeof id, file);
    if (file) fclose(file);
    id[strcspn(id, "\r\n")] = 0;
    /* An empty file or a blank first line counts as no id, just like a missing file. */
    if (!read || !*id) return zoq_runtime_fail("the machine has no id");
    return c_text_result(zoq_result, id);
#endif
}

#ifndef _WIN32
/* Appends bytes to a growing text; false when out of memory. */
static bool append(struct zoq_bind_text_result* out, size_t* capacity, const char* data, size_t size) {
    if (out->size + size > *capacity) {
        /* Doubling keeps the number of reallocations small: a first append of 5 bytes reserves 74.
           The old capacity covers what is stored, so the new one always has room for the added
           bytes. */
        size_t grown = (*capacity + size) * 2 + 64;
        char* bytes = realloc(out->data, grown);
        /* The old block still belongs to out after a failed realloc, so the caller has to free it. */
        if (!bytes) return false;
        out->data = bytes;
        *capacity = grown;
    }
    memcpy(out->data + out->size, data, size);
    out->size += size;
    return true;
}

/* ASCII only, whatever the locale. A digit cannot come first, so "$1" is no variable. */
static bool is_name_character(char c, bool first) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
}
#endif

/* Linux: $NAME and ${NAME} become the variable's value (unset: nothing); a "$" before anything
   else stays. Windows: %NAME% as the system expands it. No command runs. */
ZOQ_RUNTIME_ENTRY(zoq_expand_environment_variables) {
    (void)zoq_count;
    const struct zoq_bind_text* text = zoq_args[0];
    /* The system calls below work on null-terminated strings and would stop at such a character. */
    if (memchr(text->data, 0, text->size)) return zoq_runtime_fail("the text holds a null character");
#ifdef _WIN32
    wchar_t* source = wide(text->data, text->size);
    /* Without a buffer the call returns the length needed, terminator included; the second call
       fills it. */
    DWORD size = source ? ExpandEnvironmentStringsW(source, NULL, 0) : 0;
    wchar_t* expanded = size ? malloc(sizeof(wchar_t) * size) : NULL;
    int code = expanded && ExpandEnvironmentStringsW(source, expanded, size) ? wide_result(zoq_result, expanded)
                                                                             : zoq_runtime_fail("out of memory");
    free(source);
    free(expanded);
    return code;
#else
    struct zoq_bind_text_result* out = zoq_result;
    out->data = NULL;
    out->size = 0;
    size_t capacity = 0;
    bool ok = append(out, &capacity, "", 0);
    for (size_t i = 0; ok && i < text->size;) {
        const char* at = text->data + i;
        const bool braced = at[0] == '$' && i + 1 < text->size && at[1] == '{';
        /* For "${HOME}x", start is 2, end stops at 6 on the brace, and the scan resumes at 7. */
        size_t start = i + (braced ? 2 : 1), end = start;
        while (at[0] == '$' && end < text->size && is_name_character(text->data[end], end == start)) ++end;
        const bool closed = !braced || (end < text->size && text->data[end] == '}');
        /* Only this one character is copied, so an unclosed "${A" comes out unchanged, one
           character per round. */
        if (at[0] != '$' || end == start || !closed) {
            ok = append(out, &capacity, at, 1);
            ++i;
            continue;
        }
        char name[256];
        const size_t length = end - start;
        if (length < sizeof name) {
            memcpy(name, text->data + start, length);
            name[length] = 0;
        }
        /* A name of 256 bytes or more is not looked up and counts as unset, so it vanishes from
           the result. */
        const char* value = length < sizeof name ? getenv(name) : NULL;
        /* The value goes straight to the output while the loop reads only the input, so a "$"
           inside a value is not expanded again. */
        if (value) ok = append(out, &capacity, value, strlen(value));
        i = end + (braced ? 1 : 0);
    }
    if (ok) return 0;
    free(out->data);
    out->data = NULL;
    return zoq_runtime_fail("out of memory");
#endif
}

/* Debugger output: OutputDebugString on Windows, a line on standard error elsewhere. */
ZOQ_RUNTIME_ENTRY(zoq_c_debug_message) {
    (void)zoq_count;
    (void)zoq_result;
    const struct zoq_bind_text* message = zoq_args[0];
#ifdef _WIN32
    wchar_t* text = wide(message->data, message->size);
    /* If memory for the conversion runs out, the message is dropped and the call still succeeds. */
    if (text) OutputDebugStringW(text);
    free(text);
#else
    zoq_runtime_flush();
    /* Written by length, so the message needs no terminator and may contain null characters. */
    fwrite(message->data, 1, message->size, stderr);
    fputc('\n', stderr);
    fflush(stderr);
#endif
    return 0;
}

/* A false condition raises the text, or "assertion failed" without one. */
ZOQ_RUNTIME_ENTRY(zoq_assert) {
    (void)zoq_count;
    (void)zoq_result;
    if (*(const bool*)zoq_args[0]) return 0;
    const struct zoq_bind_text* text = zoq_args[1];
    char message[512];
    /* The precision limits the read to the text's own length; 16 is the length of "assertion
       failed". Messages are cut at 511 bytes. */
    snprintf(message, sizeof message, "%.*s", text->size ? (int)text->size : 16,
             text->size ? text->data : "assertion failed");
    return zoq_runtime_fail(message);
}

ZOQ_RUNTIME_ENTRY(zoq_thread_yield) {
    (void)zoq_count;
    (void)zoq_args;
    (void)zoq_result;
#ifdef _WIN32
    SwitchToThread();
#else
    sched_yield();
#endif
    return 0;
}

/* A full fence serves every memory order. */
ZOQ_RUNTIME_ENTRY(zoq_atomic_thread_fence) {
    (void)zoq_count;
    (void)zoq_args;
    (void)zoq_result;
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    return 0;
}

int zoq_runtime_console_available(void) {
#ifdef _WIN32
    return GetConsoleWindow() != NULL;
#else
    /* One terminal among the three streams is enough, so a program whose output is redirected to a
       file can still report a console. */
    return isatty(0) || isatty(1) || isatty(2);
#endif
}

#ifndef _WIN32
/* "de_DE.UTF-8@euro" as "de-DE"; false for "C", "POSIX" and an empty name. */
static bool locale_name(const char* raw, size_t size, char* out, size_t capacity) {
    size_t length = 0;
    for (size_t i = 0; i < size && raw[i] != '.' && raw[i] != '@' && length + 1 < capacity; i++)
        out[length++] = raw[i] == '_' ? '-' : raw[i];
    out[length] = 0;
    return length > 0 && strcmp(out, "C") != 0 && strcmp(out, "POSIX") != 0;
}
#endif

/* The names are stored one after another, each with its null, and size counts the nulls: "de-DE"
   and "en-US" take 12 bytes. Without any preference the result is 0 with null data and size 0. The
   caller owns the data. */
int zoq_runtime_preferred_locales(struct zoq_bind_text_result* out) {
    out->data = NULL;
    out->size = 0;
#ifdef _WIN32
    ULONG count = 0, size = 0;
    /* This first call only asks for the length of the list, in characters. */
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, NULL, &size) || size == 0) return 0;
    wchar_t* names = malloc(sizeof(wchar_t) * size);
    if (!names || !GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names, &size)) {
        free(names);
        return 0;
    }
    int code = 0;
    /* The system's list ends with an empty name, which stops the loop. */
    for (const wchar_t* name = names; *name && code == 0; name += wcslen(name) + 1) {
        char* utf8 = zoq_runtime_narrow(name);
        size_t length = utf8 ? strlen(utf8) + 1 : 0;
        char* grown = utf8 ? realloc(out->data, out->size + length) : NULL;
        if (!grown) {
            code = zoq_runtime_fail("out of memory");
        } else {
            out->data = grown;
            memcpy(out->data + out->size, utf8, length);
            out->size += length;
        }
        free(utf8);
    }
    free(names);
    return code;
#else
    /* LANGUAGE lists the user's choices in order; the locale categories name one each. */
    const char* sources[] = {getenv("LANGUAGE"), getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG")};
    size_t capacity = 0;
    for (size_t s = 0; s < sizeof sources / sizeof sources[0]; s++) {
        /* An unset variable is null and is skipped. */
        for (const char* at = sources[s]; at && *at;) {
            size_t size = strcspn(at, ":");
            char name[64];
            bool wanted = locale_name(at, size, name, sizeof name);
            /* Steps from name to name by their nulls, so a locale that several variables repeat is
               listed once, at its first place. */
            for (size_t i = 0; wanted && i < out->size; i += strlen(out->data + i) + 1)
                wanted = strcmp(out->data + i, name) != 0;
            /* The added 1 stores the terminator, which the search for duplicates relies on. */
            if (wanted && !append(out, &capacity, name, strlen(name) + 1)) {
                free(out->data);
                out->data = NULL;
                out->size = 0;
                return zoq_runtime_fail("out of memory");
            }
            /* Steps over the colon if there is one, so an empty entry as in "de::en" still moves
               the scan forward. */
            at += size + (at[size] == ':');
        }
        if (s == 0 && out->size) break; /* LANGUAGE, when set, is the whole list */
    }
    return 0;
#endif
}
