/* Engine API entry points that work on whole files and folders: copying, moving, linking,
   deleting a folder tree, listing a folder and matching names against wildcard patterns. Paths
   are UTF-8 on both targets. A recursive delete never follows a symbolic link (or a Windows
   junction) out of the folder: the link itself is removed. */
#include "zoq_runtime_internal.h"

#include <ctype.h>
#include <errno.h>
#include <stdbool.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

/* The callers free the returned text, and on NULL they return -1. */
static char* path_argument(void* const* args, size_t index) { return zoq_runtime_c_text(args[index]); }

static bool is_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    /* A backslash is an ordinary character in a Linux file name. */
    return c == '/';
#endif
}

/* True for a path that names a root: "/", "//", "C:", "C:\", "\\server\share" and the like. */
static bool is_root(const char* path) {
    /* Trailing separators are dropped first, so "/" and "//" shrink to nothing. An empty path
       therefore counts as a root too; the delete entry point tests for it beforehand to give its
       own message. */
    size_t size = strlen(path);
    while (size > 0 && is_separator(path[size - 1])) --size;
    if (size == 0) return true;
#ifdef _WIN32
    if (size == 2 && path[1] == ':') return true;
    /* Counts the separators behind the server name, a run of them as one. "\\server\share" has one
       and is a root; "\\server\share\dir" has two and is not. */
    if (is_separator(path[0]) && is_separator(path[1])) { /* \\server\share or \\?\C: */
        int parts = 0;
        for (size_t i = 2; i < size; ++i)
            if (is_separator(path[i]) && !is_separator(path[i - 1])) ++parts;
        return parts <= 1 || (path[2] == '?' && size <= 6);
    }
#endif
    return false;
}

#ifdef _WIN32
/* `folder` + "\" + `name`, in wide characters. */
static wchar_t* wide_join(const wchar_t* folder, const wchar_t* name) {
    size_t a = wcslen(folder), b = wcslen(name);
    /* The two extra characters are the separator and the final NUL. The caller frees the result. */
    wchar_t* joined = malloc(sizeof(wchar_t) * (a + b + 2));
    if (!joined) return NULL;
    memcpy(joined, folder, sizeof(wchar_t) * a);
    joined[a] = L'\\';
    memcpy(joined + a + 1, name, sizeof(wchar_t) * (b + 1));
    return joined;
}

static bool is_dot_name(const wchar_t* name) { return !wcscmp(name, L".") || !wcscmp(name, L".."); }

/* Deletes what the folder holds and the folder. A reparse point (symbolic link, junction) is
   removed as an entry, never entered. */
static bool delete_tree(const wchar_t* folder) {
    wchar_t* pattern = wide_join(folder, L"*");
    WIN32_FIND_DATAW found;
    /* A failed join or search skips the loop and leaves the verdict to RemoveDirectoryW, which
       refuses a folder that still holds entries. */
    HANDLE search = pattern ? FindFirstFileW(pattern, &found) : INVALID_HANDLE_VALUE;
    free(pattern);
    bool ok = true;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            /* Following ".." would delete the parent folder's contents. */
            if (is_dot_name(found.cFileName)) continue;
            wchar_t* path = wide_join(folder, found.cFileName);
            if (!path) {
                ok = false;
                break;
            }
            const DWORD attributes = found.dwFileAttributes;
            /* DeleteFileW refuses read-only files, so the attribute is cleared first. */
            if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
            /* The deletion stands to the left of `&& ok`, so one failure is remembered but the
               remaining entries are still deleted. */
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                ok = ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? RemoveDirectoryW(path) != 0 : delete_tree(path)) &&
                     ok;
            else
                ok = DeleteFileW(path) != 0 && ok;
            free(path);
        } while (FindNextFileW(search, &found));
        /* An open search handle keeps the folder in use, so it must be closed before the folder is
           removed. */
        FindClose(search);
    }
    return RemoveDirectoryW(folder) != 0 && ok;
}

static bool delete_directory(const char* path, bool recursive) {
    wchar_t* name = zoq_runtime_wide(path);
    if (!name) return false;
    const DWORD attributes = GetFileAttributesW(name);
    bool deleted = false;
    /* A missing path or a plain file gives false. Without `recursive`, RemoveDirectoryW deletes
       the folder only when it is empty. */
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        deleted =
            recursive && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? delete_tree(name) : RemoveDirectoryW(name) != 0;
    free(name);
    return deleted;
}

static bool copy_file(const char* source, const char* destination, bool overwrite) {
    wchar_t *from = zoq_runtime_wide(source), *to = zoq_runtime_wide(destination);
    /* The last argument of CopyFileW means "fail if it exists", hence the negation. */
    bool copied = from && to && CopyFileW(from, to, !overwrite);
    free(from);
    free(to);
    return copied;
}

static bool move_file(const char* source, const char* destination) {
    wchar_t *from = zoq_runtime_wide(source), *to = zoq_runtime_wide(destination);
    /* The flags allow a file to move to another volume and to replace an existing destination, as
       the Linux variant does. */
    bool moved = from && to && MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING);
    free(from);
    free(to);
    return moved;
}

static bool hard_link(const char* source, const char* destination) {
    wchar_t *from = zoq_runtime_wide(source), *to = zoq_runtime_wide(destination);
    /* CreateHardLinkW takes the new name first and the existing file second. */
    bool linked = from && to && CreateHardLinkW(to, from, NULL);
    free(from);
    free(to);
    return linked;
}
#else
/* Deletes what the open folder `fd` holds (it closes `fd`). Entries are opened relative to their
   folder without following links, so a link is removed and never entered. */
static bool delete_contents(int fd) {
    /* On success the stream owns `fd` and closedir() closes it; on failure it must be closed here. */
    DIR* folder = fdopendir(fd);
    if (!folder) {
        close(fd);
        return false;
    }
    bool ok = true;
    for (struct dirent* entry; (entry = readdir(folder));) {
        const char* name = entry->d_name;
        if (!strcmp(name, ".") || !strcmp(name, "..")) continue;
        struct stat status;
        /* AT_SYMLINK_NOFOLLOW describes the link itself, so a link to a folder takes the unlink
           branch below. */
        if (fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            /* O_NOFOLLOW makes the open fail if the entry has become a link since the check above. */
            int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            /* The recursive call closes `child` in every case, so it is not closed here. */
            ok = child >= 0 && delete_contents(child) && ok;
            /* Has to follow the recursion, since only an empty folder can be removed. */
            ok = unlinkat(fd, name, AT_REMOVEDIR) == 0 && ok;
        } else {
            ok = unlinkat(fd, name, 0) == 0 && ok;
        }
    }
    closedir(folder);
    return ok;
}

/* A path that is a link to a folder is not deleted: the link is not the folder. */
static bool delete_directory(const char* path, bool recursive) {
    struct stat status;
    /* lstat() looks at the path itself; stat() would report the folder behind a link. */
    if (lstat(path, &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    if (recursive) {
        int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        /* `fd` needs no close here: delete_contents() has taken it over, whether it succeeds or
           not. */
        if (fd < 0 || !delete_contents(fd)) return false;
    }
    return rmdir(path) == 0;
}

/* Copies the bytes and the permission bits; the destination is never the source itself. */
static bool copy_file(const char* source, const char* destination, bool overwrite) {
    int in = open(source, O_RDONLY | O_CLOEXEC);
    struct stat from, to;
    if (in < 0) return false;
    /* Only regular files are copied. Device and inode reveal the same file under another name or
       through a link, and this must be tested before the open below, whose O_TRUNC would empty the
       source. */
    if (fstat(in, &from) != 0 || !S_ISREG(from.st_mode) ||
        (stat(destination, &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino)) {
        close(in);
        return false;
    }
    /* Without `overwrite`, O_EXCL makes the open itself fail on an existing destination, leaving
       no gap between check and creation. The mode applies only to a newly created file and is
       subject to the umask. */
    int out =
        open(destination, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (overwrite ? 0 : O_EXCL), from.st_mode & 0777);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        /* Zero is the end of the file and a success; a negative count is a read error. */
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        /* write() may take less than asked: if 40000 of 65536 bytes go out, the next round writes
           the other 25536 from offset 40000. */
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t put = write(out, buffer + done, (size_t)(got - done));
            if (put < 0 && errno == EINTR) continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    close(in);
    /* close() can report a write error that was delayed until then, so its result counts. */
    if (out >= 0 && close(out) != 0) ok = false;
    /* Removes a partial copy. When the open failed, `out` is negative and an existing destination
       is left alone. */
    if (!ok && out >= 0) unlink(destination);
    return ok;
}

/* A move across file systems copies the file and deletes the source. */
static bool move_file(const char* source, const char* destination) {
    if (rename(source, destination) == 0) return true;
    /* Only EXDEV, meaning two file systems, leads to copying; any other error is final. */
    if (errno != EXDEV) return false;
    /* The source goes only after a complete copy. As copy_file() takes regular files only, a
       folder is not moved across file systems. */
    return copy_file(source, destination, true) && unlink(source) == 0;
}

static bool hard_link(const char* source, const char* destination) { return link(source, destination) == 0; }
#endif

/* A refused path (empty or a root) is an error with a message, while a deletion that fails only
   stores false in the result. Without a second argument the delete is recursive. */
ZOQ_RUNTIME_ENTRY(zoq_fs_delete_directory) {
    char* path = path_argument(zoq_args, 0);
    if (!path) return -1;
    const bool recursive = zoq_count < 2 || *(const bool*)zoq_args[1];
    int code = 0;
    if (!*path)
        code = zoq_runtime_fail("directory_delete needs a path");
    else if (is_root(path))
        code = zoq_runtime_fail("directory_delete does not delete a root folder");
    else
        *(bool*)zoq_result = delete_directory(path, recursive);
    free(path);
    return code;
}

/* Runs an operation on the two path arguments. */
static int two_paths(void* const* args, void* result, bool (*operation)(const char*, const char*, bool), bool flag) {
    /* The second path is converted only if the first one was, so a NULL `destination` stands for
       either failure and gives -1. An empty path is no error: the operation is skipped and the
       result is false. */
    char* source = path_argument(args, 0);
    char* destination = source ? path_argument(args, 1) : NULL;
    if (destination) *(bool*)result = *source && *destination && operation(source, destination, flag);
    free(source);
    free(destination);
    return destination ? 0 : -1;
}

/* Gives move_file() the signature that two_paths() expects. */
static bool move_operation(const char* source, const char* destination, bool unused) {
    (void)unused;
    return move_file(source, destination);
}

static bool link_operation(const char* source, const char* destination, bool unused) {
    (void)unused;
    return hard_link(source, destination);
}

ZOQ_RUNTIME_ENTRY(zoq_fs_copy_file) {
    /* Without a third argument an existing destination is not overwritten. */
    return two_paths(zoq_args, zoq_result, copy_file, zoq_count > 2 && *(const bool*)zoq_args[2]);
}

ZOQ_RUNTIME_ENTRY(zoq_fs_move_file) {
    (void)zoq_count;
    return two_paths(zoq_args, zoq_result, move_operation, false);
}

ZOQ_RUNTIME_ENTRY(zoq_fs_hard_link) {
    (void)zoq_count;
    return two_paths(zoq_args, zoq_result, link_operation, false);
}

/* The code point at `*at` (advanced past it); a byte that does not start UTF-8 stands alone. */
static unsigned next_code(const unsigned char* text, size_t size, size_t* at) {
    /* The caller makes sure that *at is below `size`. */
    unsigned code = text[(*at)++];
    if (code < 0xC0 || code >= 0xF8) return code;
    int more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : 1;
    /* Keeps the payload bits of the lead byte. For C3 A9 the mask is 0x1F, leaving 3, and the next
       byte gives 3 << 6 | 0x29 = 0xE9. A sequence cut short ends before the first byte that does
       not continue it. */
    code &= 0x3F >> more;
    while (more-- > 0 && *at < size && (text[*at] & 0xC0) == 0x80) code = code << 6 | (text[(*at)++] & 0x3F);
    return code;
}

static unsigned fold(unsigned code, bool caseless) {
    /* Text and pattern must both pass through here, or a caseless comparison would miss. */
    return caseless && code < 128 ? (unsigned)tolower((int)code) : code;
}

/* Matches a bracket set at pattern[*at] (just past "["); false with *at unchanged when the set
   is not closed, so that "[" matches itself. */
static bool bracket_matches(const unsigned char* pattern, size_t size, size_t* at, unsigned code, bool caseless,
                            bool* matched) {
    size_t i = *at;
    bool negated = i < size && (pattern[i] == '!' || pattern[i] == '^');
    if (negated) ++i;
    bool found = false, first = true;
    /* A "]" right after the opening is a member of the set, not its end: "[]a]" matches "]" or
       "a". */
    while (i < size && (pattern[i] != ']' || first)) {
        first = false;
        unsigned low = fold(next_code(pattern, size, &i), caseless), high = low;
        /* A "-" just before the closing bracket is an ordinary member, so "[a-]" holds "a" and
           "-". */
        if (i + 1 < size && pattern[i] == '-' && pattern[i + 1] != ']') {
            ++i;
            high = fold(next_code(pattern, size, &i), caseless);
        }
        if (low <= code && code <= high) found = true;
    }
    /* Returns before *at and *matched are written, which the caller relies on for an unclosed set. */
    if (i >= size) return false;
    *at = i + 1;
    *matched = found != negated;
    return true;
}

int zoq_runtime_wildcard_match(const char* text, size_t text_size, const char* pattern, size_t pattern_size,
                               int caseless) {
    const unsigned char *t = (const unsigned char*)text, *p = (const unsigned char*)pattern;
    /* `star` is the pattern position behind the latest "*" (-1 for none) and `resume` the text
       position where its run currently ends. With "a*bd" and "abcbd", the first "b" matches but
       "c" is not "d"; the run then grows to "bc" and "bd" matches. Only the latest "*" needs
       retrying. Separators are not special, so "*" also runs across "/". */
    size_t ti = 0, pi = 0, star = (size_t)-1, resume = 0;
    while (ti < text_size) {
        if (pi < pattern_size && p[pi] == '*') {
            star = ++pi;
            resume = ti;
            continue;
        }
        /* Works on copies, so that a failed comparison moves neither position. */
        size_t next_text = ti, next_pattern = pi;
        const unsigned code = fold(next_code(t, text_size, &next_text), caseless);
        bool matched = false;
        if (pi < pattern_size) {
            if (p[pi] == '?') {
                matched = true;
                next_pattern = pi + 1;
            } else if (p[pi] == '[') {
                next_pattern = pi + 1;
                /* `next_pattern` is still just behind the "[", which here stands for itself. */
                if (!bracket_matches(p, pattern_size, &next_pattern, code, caseless, &matched)) matched = code == '[';
            } else {
                next_pattern = pi;
                matched = fold(next_code(p, pattern_size, &next_pattern), caseless) == code;
            }
        }
        if (matched) {
            ti = next_text;
            pi = next_pattern;
        } else if (star != (size_t)-1) {
            /* Lengthens the run by a whole code point, so a retry does not begin inside a UTF-8
               sequence. */
            next_code(t, text_size, &resume);
            ti = resume;
            pi = star;
        } else {
            return 0;
        }
    }
    while (pi < pattern_size && p[pi] == '*') ++pi;
    /* The text is used up here; the pattern matches if only stars were left, as with "a*" and "a". */
    return pi == pattern_size;
}

ZOQ_RUNTIME_ENTRY(zoq_fs_fnmatch) {
    (void)zoq_count;
    const struct zoq_bind_text *text = zoq_args[0], *pattern = zoq_args[1];
    *(bool*)zoq_result = zoq_runtime_wildcard_match(text->data, text->size, pattern->data, pattern->size, 0) != 0;
    return 0;
}

/* Appends a kind byte, the name and a NUL to the growing list. */
static bool append_entry(struct zoq_bind_text_result* list, size_t* capacity, char kind, const char* name) {
    const size_t size = strlen(name);
    /* The 2 covers the kind byte and the NUL: a plain file "a.txt" takes 7 bytes, "A" (64 + 1),
       the name and the NUL. */
    if (list->size + size + 2 > *capacity) {
        size_t grown = *capacity * 2 + size + 2 + 256;
        char* bytes = realloc(list->data, grown);
        /* A failed realloc leaves the old block in `list`, and zoq_runtime_list_folder() frees it. */
        if (!bytes) return false;
        list->data = bytes;
        *capacity = grown;
    }
    list->data[list->size++] = kind;
    memcpy(list->data + list->size, name, size + 1);
    list->size += size + 1;
    return true;
}

/* An unreadable folder and an empty one both give 0 with NULL data and size 0. Otherwise the
   caller owns the malloc'd list. */
int zoq_runtime_list_folder(const char* folder, struct zoq_bind_text_result* out) {
    out->data = NULL;
    out->size = 0;
    size_t capacity = 0;
    bool ok = true;
#ifdef _WIN32
    wchar_t* name = zoq_runtime_wide(*folder ? folder : ".");
    wchar_t* pattern = name ? wide_join(name, L"*") : NULL;
    WIN32_FIND_DATAW found;
    HANDLE search = pattern ? FindFirstFileW(pattern, &found) : INVALID_HANDLE_VALUE;
    free(pattern);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (is_dot_name(found.cFileName)) continue;
            const DWORD attributes = found.dwFileAttributes;
            int kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ZOQ_ENTRY_DIRECTORY : ZOQ_ENTRY_FILE;
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) kind |= ZOQ_ENTRY_LINK;
            /* A leading dot marks an entry as hidden here too, as on Linux. A hidden folder
               becomes 2 + 8, which is written as "J". */
            if ((attributes & FILE_ATTRIBUTE_HIDDEN) || found.cFileName[0] == L'.') kind |= ZOQ_ENTRY_HIDDEN;
            char* entry = zoq_runtime_narrow(found.cFileName);
            ok = entry && append_entry(out, &capacity, (char)('@' + kind), entry);
            free(entry);
        } while (ok && FindNextFileW(search, &found));
        FindClose(search);
    }
    free(name);
#else
    DIR* list = opendir(*folder ? folder : ".");
    /* The descriptor belongs to `list` and is closed with it. */
    int fd = list ? dirfd(list) : -1;
    for (struct dirent* entry; ok && list && (entry = readdir(list));) {
        const char* name = entry->d_name;
        if (!strcmp(name, ".") || !strcmp(name, "..")) continue;
        struct stat own, target;
        /* An entry that disappeared after readdir() is left out rather than failing the listing. */
        if (fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
        int kind = 0;
        if (S_ISLNK(own.st_mode)) {
            kind |= ZOQ_ENTRY_LINK;
            /* The file or directory flag comes from the link's target. A link whose target is
               missing keeps its own status and gets the link flag without either. */
            if (fstatat(fd, name, &target, 0) == 0) own = target;
        }
        if (S_ISDIR(own.st_mode)) kind |= ZOQ_ENTRY_DIRECTORY;
        if (S_ISREG(own.st_mode)) kind |= ZOQ_ENTRY_FILE;
        if (name[0] == '.') kind |= ZOQ_ENTRY_HIDDEN;
        ok = append_entry(out, &capacity, (char)('@' + kind), name);
    }
    if (list) closedir(list);
#endif
    /* A list that could not be completed is dropped whole, so the caller does not mistake a part
       for the full folder. */
    if (!ok) {
        free(out->data);
        out->data = NULL;
        out->size = 0;
        return zoq_runtime_fail("out of memory");
    }
    return 0;
}
