// The clock, sleeping and date checks of the engine API in the shape of generated calls.
#include "api/zoq.hpp"
#include "sdk_test_checks.h"

#include <cstdio>

int main() {
    // All three clocks are read before the first sleep, so each span covers both sleeps.
    const uint64 start = nanoticks(), start_ms = ticks(), start_us = microticks();
    nanosleep(uint64(20000000));
    check(thread_sleep(10), "thread_sleep");
    const uint64 elapsed = nanoticks() - start;
    // 20 ms and 10 ms make 30 ms; the lower bound leaves 1 ms for clock granularity, and the wide
    // upper bound allows for a busy machine.
    check(elapsed >= 29000000 && elapsed < 5000000000ull, "nanoticks measure the sleeps");
    check(ticks() - start_ms >= 29 && microticks() - start_us >= 29000 && secure_ticks() >= start_ms,
          "ticks in milliseconds and microseconds");
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, while 2000 has one. Hour
    // 24 is refused even at midnight.
    check(datetime_is_valid(2024, 2, 29) && !datetime_is_valid(2023, 2, 29) && !datetime_is_valid(1900, 2, 29) &&
              datetime_is_valid(2000, 2, 29, 23, 59, 59, 999, 999) && !datetime_is_valid(2024, 13, 1) &&
              !datetime_is_valid(2024, 4, 31) && !datetime_is_valid(2024, 1, 1, 24),
          "datetime_is_valid");
    std::printf(failures ? "%d failures\n" : "engine time passed\n", failures);
    return failures ? 1 : 0;
}
