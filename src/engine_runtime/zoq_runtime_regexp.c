/* Regular expressions through PCRE2 (8-bit code units, Unicode support, no JIT). The option bits
   are the registry's `regexp_options`; those PCRE2 spells differently are mapped here. */
#define PCRE2_CODE_UNIT_WIDTH 8
#define PCRE2_STATIC
#include "zoq_runtime.h"

#include <pcre2.h>
#include <stdio.h>

/* Compiles patterns, counts their groups and runs single searches with PCRE2, giving match
   positions back as plain integers. Options arrive as the bits below and are translated through
   two tables, one for compiling and one for matching; bits 20 to 22 hold a number for the newline
   convention, not flags. The pointer from zoq_runtime_regexp_compile serves the group and search
   functions until zoq_runtime_regexp_free. Nothing is remembered between searches, so a caller
   that walks through a text passes the next offset and flags itself. */
enum {
    RE_CASELESS = 1,
    RE_MULTILINE = 2,
    RE_DOTALL = 4,
    RE_EXTENDED = 8,
    RE_ANCHORED = 16,
    RE_DOLLAR_END_ONLY = 32,
    RE_NOT_BOL = 128,
    RE_NOT_EOL = 256,
    RE_UNGREEDY = 512,
    RE_NOT_EMPTY = 1024,
    RE_UTF8 = 2048,
    RE_NO_AUTO_CAPTURE = 4096,
    RE_FIRSTLINE = 262144,
    RE_DUPNAMES = 524288,
    RE_NEWLINE_SHIFT = 20,
    RE_NEWLINE_MASK = 7 << RE_NEWLINE_SHIFT
};

/* Bits without a row here are ignored when compiling. RE_ANCHORED also stands in match_options, so
   a single search can be anchored although its pattern was compiled without it. */
static const struct {
    int option;
    uint32_t pcre2;
} compile_options[] = {
    {RE_CASELESS, PCRE2_CASELESS},
    {RE_MULTILINE, PCRE2_MULTILINE},
    {RE_DOTALL, PCRE2_DOTALL},
    {RE_EXTENDED, PCRE2_EXTENDED},
    {RE_ANCHORED, PCRE2_ANCHORED},
    {RE_DOLLAR_END_ONLY, PCRE2_DOLLAR_ENDONLY},
    {RE_UNGREEDY, PCRE2_UNGREEDY},
    {RE_UTF8, PCRE2_UTF},
    {RE_NO_AUTO_CAPTURE, PCRE2_NO_AUTO_CAPTURE},
    {RE_FIRSTLINE, PCRE2_FIRSTLINE},
    {RE_DUPNAMES, PCRE2_DUPNAMES},
};

static const struct {
    int option;
    uint32_t pcre2;
} match_options[] = {
    {RE_ANCHORED, PCRE2_ANCHORED},
    {RE_NOT_BOL, PCRE2_NOTBOL},
    {RE_NOT_EOL, PCRE2_NOTEOL},
    {RE_NOT_EMPTY, PCRE2_NOTEMPTY},
};

static int fail_with_code(const char* what, int code) {
    PCRE2_UCHAR message[256];
    /* A negative result means PCRE2 has no text for the code, so the bare number is reported. */
    if (pcre2_get_error_message(code, message, sizeof message) < 0)
        snprintf((char*)message, sizeof message, "error %d", code);
    char text[400];
    snprintf(text, sizeof text, "%s%s", what, (const char*)message);
    return zoq_runtime_fail(text);
}

void* zoq_runtime_regexp_compile(const char* pattern, size_t size, int options) {
    uint32_t flags = 0;
    for (size_t i = 0; i < sizeof compile_options / sizeof *compile_options; i++)
        if (options & compile_options[i].option) flags |= compile_options[i].pcre2;
    pcre2_compile_context* context = pcre2_compile_context_create(NULL);
    if (!context) {
        zoq_runtime_fail("out of memory");
        return NULL;
    }
    /* RE_NEWLINE_CR ... RE_NEWLINE_ANY_CRLF are PCRE2_NEWLINE_CR (1) ... PCRE2_NEWLINE_ANYCRLF (5). */
    const uint32_t newline = (uint32_t)(options & RE_NEWLINE_MASK) >> RE_NEWLINE_SHIFT;
    /* Options 0x300001 hold 3 in the newline field, which is CRLF; 0 keeps the default PCRE2 was
       built with. */
    if (newline) pcre2_set_newline(context, newline);
    int code = 0;
    PCRE2_SIZE at = 0;
    pcre2_code* compiled = pcre2_compile((PCRE2_SPTR)pattern, size, flags, &code, &at, context);
    pcre2_compile_context_free(context);
    if (!compiled) {
        char what[64];
        snprintf(what, sizeof what, "at offset %zu: ", (size_t)at);
        fail_with_code(what, code);
    }
    return compiled;
}

void zoq_runtime_regexp_free(void* compiled) { pcre2_code_free(compiled); }

/* Group 0, the whole match, is counted too: "(a)(b)" gives 3. */
int zoq_runtime_regexp_groups(const void* compiled) {
    uint32_t count = 0;
    pcre2_pattern_info(compiled, PCRE2_INFO_CAPTURECOUNT, &count);
    return (int)count + 1;
}

/* A code point starts at `offset` (UTF mode) or a byte does: the offset just past it. */
static size_t next_character(const void* compiled, const char* subject, size_t size, size_t offset) {
    uint32_t all = 0;
    /* These options include a (*UTF) at the start of the pattern, which the caller's option bits
       would not show. */
    pcre2_pattern_info(compiled, PCRE2_INFO_ALLOPTIONS, &all);
    offset++;
    if (all & PCRE2_UTF)
        while (offset < size && ((unsigned char)subject[offset] & 0xC0) == 0x80) offset++;
    return offset;
}

/* Returns 1 with spans filled, 0 without a match, or the failure's result. spans needs room for
   two numbers per group and is written only on a match. */
int zoq_runtime_regexp_search(const void* compiled, const char* subject, size_t size, size_t offset, int options,
                              int flags, int64_t* spans, int groups) {
    uint32_t pcre2_flags = 0;
    for (size_t i = 0; i < sizeof match_options / sizeof *match_options; i++)
        if (options & match_options[i].option) pcre2_flags |= match_options[i].pcre2;
    if (flags & ZOQ_REGEXP_WHOLE) pcre2_flags |= PCRE2_ANCHORED | PCRE2_ENDANCHORED;
    if (flags & ZOQ_REGEXP_AFTER_EMPTY) pcre2_flags |= PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
    /* The caller vouches for valid UTF-8 here; PCRE2's behaviour on invalid text is undefined once
       the check is off. */
    if (flags & ZOQ_REGEXP_CHECKED) pcre2_flags |= PCRE2_NO_UTF_CHECK;
    pcre2_match_data* found = pcre2_match_data_create_from_pattern(compiled, NULL);
    if (!found) return zoq_runtime_fail("out of memory");
    int result = pcre2_match(compiled, (PCRE2_SPTR)subject, size, offset, pcre2_flags, found, NULL);
    if (result == PCRE2_ERROR_NOMATCH && (flags & ZOQ_REGEXP_AFTER_EMPTY) && offset < size) {
        /* No non-empty match where the empty one was: the search goes on one character later. */
        pcre2_flags &= ~(uint32_t)(PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
        pcre2_flags |= PCRE2_NO_UTF_CHECK; /* the first attempt checked it */
        /* The line above the check dropped anchoring along with the retry flags, so the caller's
           own wish for it is restored. */
        if (options & RE_ANCHORED) pcre2_flags |= PCRE2_ANCHORED;
        result = pcre2_match(compiled, (PCRE2_SPTR)subject, size, next_character(compiled, subject, size, offset),
                             pcre2_flags, found, NULL);
    }
    if (result > 0) {
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(found);
        const int filled = (int)pcre2_get_ovector_count(found);
        for (int i = 0; i < groups; i++) {
            /* A group that took no part gets -1 twice: "(a)|(b)" on "b" gives 0, 1, -1, -1, 0, 1. */
            const int unset = i >= filled || vector[2 * i] == PCRE2_UNSET;
            spans[2 * i] = unset ? -1 : (int64_t)vector[2 * i];
            spans[2 * i + 1] = unset ? -1 : (int64_t)vector[2 * i + 1];
        }
    }
    /* The offsets live inside the match data, so they are copied out before this. */
    pcre2_match_data_free(found);
    if (result == PCRE2_ERROR_NOMATCH) return 0;
    if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT)
        return zoq_runtime_fail("the regular expression is too complex for the text");
    if (result < 0) return fail_with_code("", result);
    return 1;
}
