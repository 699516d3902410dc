/* Engine API entry points for the monotonic clock, sleeping and the local time zone. */
#include "zoq_runtime_internal.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

/* Nanoseconds of a clock that only moves forward. */
static uint64_t monotonic_nanoseconds(void) {
#ifdef _WIN32
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    /* Whole seconds are split off first because count * 1000000000 could overflow 64 bits on a
       long-running machine. At 10 MHz, a count of 25000003 gives 2 seconds and a rest of 5000003,
       which is 500000300 ns. */
    uint64_t seconds = (uint64_t)count.QuadPart / (uint64_t)frequency.QuadPart;
    uint64_t rest = (uint64_t)count.QuadPart % (uint64_t)frequency.QuadPart;
    return seconds * 1000000000u + rest * 1000000000u / (uint64_t)frequency.QuadPart;
#else
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
#endif
}

static void sleep_nanoseconds(uint64_t nanoseconds) {
#ifdef _WIN32
    /* Rounds up so that a short wait does not become zero: 1 ns asks for 1 ms. The cap below stays
       one under 0xFFFFFFFF, which Sleep takes as an endless wait. */
    uint64_t milliseconds = (nanoseconds + 999999) / 1000000;
    Sleep(milliseconds > 0xFFFFFFFEu ? 0xFFFFFFFEu : (DWORD)milliseconds);
#else
    /* A signal ends nanosleep early and leaves the remaining time in rest, so the loop goes on
       until the full time has passed. */
    struct timespec wait = {(time_t)(nanoseconds / 1000000000u), (long)(nanoseconds % 1000000000u)}, rest;
    while (nanosleep(&wait, &rest) != 0) wait = rest;
#endif
}

ZOQ_RUNTIME_ENTRY(zoq_ticks) {
    (void)zoq_count;
    (void)zoq_args;
    *(uint64_t*)zoq_result = monotonic_nanoseconds() / 1000000u;
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_secure_ticks) { return zoq_ticks(zoq_count, zoq_args, zoq_result); }

ZOQ_RUNTIME_ENTRY(zoq_microticks) {
    (void)zoq_count;
    (void)zoq_args;
    *(uint64_t*)zoq_result = monotonic_nanoseconds() / 1000u;
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_nanoticks) {
    (void)zoq_count;
    (void)zoq_args;
    *(uint64_t*)zoq_result = monotonic_nanoseconds();
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_nanosleep) {
    (void)zoq_count;
    (void)zoq_result;
    sleep_nanoseconds(*(const uint64_t*)zoq_args[0]);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_thread_sleep) {
    (void)zoq_count;
    /* The cast comes before the multiplication; in 32 bits anything above 4294 ms would overflow. */
    sleep_nanoseconds((uint64_t) * (const uint32_t*)zoq_args[0] * 1000000u);
    *(bool*)zoq_result = true;
    return 0;
}

/* Waits until a fixed deadline, so time spent in the pump counts towards it. While
   zoq_runtime_native_ui_pump returns nonzero, sleeps last at most 10 ms so that the pump runs
   again soon; otherwise one sleep covers the rest. Zero or a negative value returns without
   pumping. */
void zoq_runtime_wait(int milliseconds) {
    const uint64_t end = monotonic_nanoseconds() + (uint64_t)(milliseconds > 0 ? milliseconds : 0) * 1000000u;
    for (uint64_t now = monotonic_nanoseconds(); now < end; now = monotonic_nanoseconds()) {
        const uint64_t rest = end - now;
        sleep_nanoseconds(zoq_runtime_native_ui_pump() && rest > 10000000u ? 10000000u : rest);
    }
}

/* The local time zone now: its difference to UTC in seconds east, the part of it that daylight
   saving adds, and the names of its standard and daylight forms. */
struct time_zone {
    int offset, dst_offset;
    char standard_name[64], dst_name[64];
};

static struct time_zone local_zone(void) {
    struct time_zone zone = {0, 0, "", ""};
#ifdef _WIN32
    TIME_ZONE_INFORMATION info;
    DWORD state = GetTimeZoneInformation(&info);
    if (state == TIME_ZONE_ID_INVALID) return zone;
    zone.dst_offset = state == TIME_ZONE_ID_DAYLIGHT ? -(int)info.DaylightBias * 60 : 0;
    /* Windows gives biases in minutes to be added to local time to reach UTC, hence the changed
       sign and the factor 60. Bias -60 with DaylightBias -60 gives 7200 in summer, of which 3600
       is dst_offset. */
    zone.offset = -(int)(info.Bias + (state == TIME_ZONE_ID_DAYLIGHT ? info.DaylightBias : info.StandardBias)) * 60;
    WideCharToMultiByte(CP_UTF8, 0, info.StandardName, -1, zone.standard_name, sizeof zone.standard_name, NULL, NULL);
    WideCharToMultiByte(CP_UTF8, 0, info.DaylightName, -1, zone.dst_name, sizeof zone.dst_name, NULL, NULL);
#else
    /* Fills timezone and tzname, which are read below; localtime_r alone need not set them. */
    tzset();
    time_t now = time(NULL);
    struct tm local;
    if (!localtime_r(&now, &local)) return zone;
    zone.offset = (int)local.tm_gmtoff;
    /* timezone counts seconds west of UTC for standard time, so the sum leaves the daylight part:
       7200 + (-3600) = 3600. */
    zone.dst_offset = local.tm_isdst > 0 ? (int)(local.tm_gmtoff + timezone) : 0;
    snprintf(zone.standard_name, sizeof zone.standard_name, "%s", tzname[0]);
    snprintf(zone.dst_name, sizeof zone.dst_name, "%s", tzname[1]);
#endif
    return zone;
}

/* Copies the text into a block for the result, because callers pass names inside a struct that
   ends with their statement or function. The size leaves out the terminator. */
static int zone_text(const char* text, void* result) {
    struct zoq_bind_text_result* out = result;
    size_t size = strlen(text);
    out->data = malloc(size + 1);
    if (!out->data) return zoq_runtime_fail("out of memory");
    memcpy(out->data, text, size + 1);
    out->size = size;
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_get_timezone_offset) {
    (void)zoq_count;
    (void)zoq_args;
    *(int*)zoq_result = local_zone().offset;
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_get_timezone_dst_offset) {
    (void)zoq_count;
    (void)zoq_args;
    *(int*)zoq_result = local_zone().dst_offset;
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_get_timezone_base_offset) {
    (void)zoq_count;
    (void)zoq_args;
    /* One snapshot supplies both numbers, so a change to or from daylight saving cannot fall
       between them. */
    struct time_zone zone = local_zone();
    *(int*)zoq_result = zone.offset - zone.dst_offset;
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_get_timezone_name) {
    (void)zoq_count;
    (void)zoq_args;
    struct time_zone zone = local_zone();
    return zone_text(zone.dst_offset ? zone.dst_name : zone.standard_name, zoq_result);
}

ZOQ_RUNTIME_ENTRY(zoq_get_timezone_standard_name) {
    (void)zoq_count;
    (void)zoq_args;
    return zone_text(local_zone().standard_name, zoq_result);
}

ZOQ_RUNTIME_ENTRY(zoq_get_timezone_dst_name) {
    (void)zoq_count;
    (void)zoq_args;
    return zone_text(local_zone().dst_name, zoq_result);
}
