/* Engine API entry points for the monotonic clock, sleeping and date checks. */
#include "zoq_runtime.h"

#include <stdbool.h>
#include <stdint.h>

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
    uint64_t milliseconds = (nanoseconds + 999999) / 1000000;
    Sleep(milliseconds > 0xFFFFFFFEu ? 0xFFFFFFFEu : (DWORD)milliseconds);
#else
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
    sleep_nanoseconds((uint64_t) * (const uint32_t*)zoq_args[0] * 1000000u);
    *(bool*)zoq_result = true;
    return 0;
}

/* A proleptic Gregorian date and a time of day; missing trailing fields count as 0. */
ZOQ_RUNTIME_ENTRY(zoq_datetime_is_valid) {
    int field[8] = {0};
    for (size_t i = 0; i < zoq_count && i < 8; i++) field[i] = *(const int*)zoq_args[i];
    static const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = field[0], month = field[1], day = field[2];
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    bool valid = year >= 0 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                 day <= month_days[month - 1] + (month == 2 && leap) && field[3] >= 0 && field[3] <= 23 &&
                 field[4] >= 0 && field[4] <= 59 && field[5] >= 0 && field[5] <= 59 && field[6] >= 0 &&
                 field[6] <= 999 && field[7] >= 0 && field[7] <= 999;
    *(bool*)zoq_result = valid;
    return 0;
}
