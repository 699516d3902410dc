/* Engine API entry points for the user's and the system's folders, found through the
   environment (on Linux the XDG base-directory variables, with their usual defaults). Each
   folder is UTF-8 and ends in the platform's separator. */
#include "zoq_runtime.h"

#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#define SEPARATOR '\\'
#else
#define SEPARATOR '/'
#endif

/* Stores `folder` followed by `tail` (may be NULL) and a final separator. */
static int set_folder(void* result, const char* folder, const char* tail) {
    const size_t head = strlen(folder), rest = tail ? strlen(tail) : 0;
    struct zoq_bind_text_result* text = result;
    text->data = malloc(head + rest + 2);
    if (!text->data) return zoq_runtime_fail("out of memory");
    memcpy(text->data, folder, head);
    memcpy(text->data + head, tail ? tail : "", rest);
    text->size = head + rest;
    if (text->size == 0 || (text->data[text->size - 1] != '/' && text->data[text->size - 1] != SEPARATOR))
        text->data[text->size++] = SEPARATOR;
    return 0;
}

#ifdef _WIN32
/* The variable's value in UTF-8, or NULL when it is unset or empty. */
static char* variable(const wchar_t* name) {
    wchar_t value[32768];
    DWORD size = GetEnvironmentVariableW(name, value, 32768);
    if (size == 0 || size >= 32768) return NULL;
    int length = WideCharToMultiByte(CP_UTF8, 0, value, (int)size, NULL, 0, NULL, NULL);
    char* text = length > 0 ? malloc((size_t)length + 1) : NULL;
    if (!text) return NULL;
    WideCharToMultiByte(CP_UTF8, 0, value, (int)size, text, length, NULL, NULL);
    text[length] = 0;
    return text;
}

/* The folder a variable names, or an error naming the variable. */
static int folder_from(void* result, const wchar_t* name, const wchar_t* second, const char* missing) {
    char* folder = variable(name);
    if (!folder && second) folder = variable(second);
    if (!folder) return zoq_runtime_fail(missing);
    int code = set_folder(result, folder, NULL);
    free(folder);
    return code;
}

ZOQ_RUNTIME_ENTRY(zoq_get_directory_home) {
    (void)zoq_count, (void)zoq_args;
    return folder_from(zoq_result, L"USERPROFILE", NULL, "the environment does not name the home folder (USERPROFILE)");
}

ZOQ_RUNTIME_ENTRY(zoq_get_directory_common_appdata) {
    (void)zoq_count, (void)zoq_args;
    return folder_from(zoq_result, L"PROGRAMDATA", L"ALLUSERSPROFILE",
                       "the environment does not name the common application data folder (PROGRAMDATA)");
}

ZOQ_RUNTIME_ENTRY(zoq_get_directory_local_appdata) {
    (void)zoq_count, (void)zoq_args;
    return folder_from(zoq_result, L"LOCALAPPDATA", NULL,
                       "the environment does not name the local application data folder (LOCALAPPDATA)");
}

ZOQ_RUNTIME_ENTRY(zoq_bind_2188) {
    (void)zoq_count, (void)zoq_args;
    return folder_from(zoq_result, L"APPDATA", NULL,
                       "the environment does not name the application data folder (APPDATA)");
}

ZOQ_RUNTIME_ENTRY(zoq_bind_2189) {
    (void)zoq_count, (void)zoq_args;
    return folder_from(zoq_result, L"TEMP", L"TMP", "the environment does not name the temporary folder (TEMP)");
}

#else
static const char* variable(const char* name) {
    const char* value = getenv(name);
    return value && *value ? value : NULL;
}

/* $name when it is set, else $HOME followed by `fallback`. */
static int folder_from(void* result, const char* name, const char* fallback) {
    const char* folder = name ? variable(name) : NULL;
    if (folder) return set_folder(result, folder, NULL);
    const char* home = variable("HOME");
    if (!home) return zoq_runtime_fail("the environment does not name the home folder (HOME)");
    return set_folder(result, home, fallback);
}

ZOQ_RUNTIME_ENTRY(zoq_get_directory_home) {
    (void)zoq_count, (void)zoq_args;
    return folder_from(zoq_result, NULL, NULL);
}

/* The first folder of $XDG_DATA_DIRS, else /usr/local/share. */
ZOQ_RUNTIME_ENTRY(zoq_get_directory_common_appdata) {
    (void)zoq_count, (void)zoq_args;
    const char* folders = variable("XDG_DATA_DIRS");
    if (!folders || *folders == ':') return set_folder(zoq_result, "/usr/local/share", NULL);
    const char* end = strchr(folders, ':');
    const size_t size = end ? (size_t)(end - folders) : strlen(folders);
    char* first = malloc(size + 1);
    if (!first) return zoq_runtime_fail("out of memory");
    memcpy(first, folders, size);
    first[size] = 0;
    int code = set_folder(zoq_result, first, NULL);
    free(first);
    return code;
}

ZOQ_RUNTIME_ENTRY(zoq_get_directory_local_appdata) {
    (void)zoq_count, (void)zoq_args;
    return folder_from(zoq_result, "XDG_DATA_HOME", "/.local/share");
}

/* DIRECTORY_APPDATA: the user's configuration folder. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2188) {
    (void)zoq_count, (void)zoq_args;
    return folder_from(zoq_result, "XDG_CONFIG_HOME", "/.config");
}

/* DIRECTORY_TEMP. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2189) {
    (void)zoq_count, (void)zoq_args;
    const char* folder = variable("TMPDIR");
    return set_folder(zoq_result, folder ? folder : "/tmp", NULL);
}
#endif
