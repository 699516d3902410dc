/* Engine API entry points of the default random generator: xoshiro256** seeded from the
   system's entropy source, shared by every thread under a lock. */
#ifdef _WIN32
#define _CRT_RAND_S
#endif
#include "zoq_runtime.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sys/random.h>
#include <time.h>
#endif

/* Draws uniform integers, floats and booleans from one generator state that the whole process
   shares. Entry points go through between or below_or_equal to next_word, which holds the lock
   while next_locked either asks the generator in chosen or advances state. The state is seeded on
   the first draw that needs it, or replaced by zoq_random_set_state. The two seed entry points and
   zoq_runtime_random_bytes read the system's entropy directly and leave the state alone. */
static uint64_t state[4];
static bool seeded;
#ifdef _WIN32
static SRWLOCK lock = SRWLOCK_INIT;
#define LOCK() AcquireSRWLockExclusive(&lock)
#define UNLOCK() ReleaseSRWLockExclusive(&lock)
#else
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
#define LOCK() pthread_mutex_lock(&lock)
#define UNLOCK() pthread_mutex_unlock(&lock)
#endif

/* k has to stay within 1 to 63, since a shift by 64 is undefined; the callers pass 7 and 45. */
static uint64_t rotate(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

/* splitmix64: spreads one seed word over the state. */
static uint64_t split(uint64_t* x) {
    /* Each call moves the seed on, so four calls from one seed give four different state words. */
    uint64_t z = (*x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

static uint64_t entropy(void) {
    uint64_t value = 0;
#ifdef _WIN32
    unsigned int low, high;
    if (rand_s(&low) == 0 && rand_s(&high) == 0)
        value = (uint64_t)high << 32 | low;
    else {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        value = (uint64_t)now.QuadPart ^ ((uint64_t)GetCurrentProcessId() << 32);
    }
#else
    if (getrandom(&value, sizeof value, 0) != (ssize_t)sizeof value) {
        /* Without system entropy the clock serves: seconds fill the high half, nanoseconds the low
           one. */
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        value = (uint64_t)now.tv_nsec ^ ((uint64_t)now.tv_sec << 32);
    }
#endif
    return value;
}

/* Takes no lock, and must not: a chosen generator without state seeds itself through this function
   while next_locked runs under the lock. After -1 the buffer may be partly filled. */
int zoq_runtime_random_bytes(void* out, size_t size) {
    unsigned char* bytes = out;
#ifdef _WIN32
    for (size_t i = 0; i < size; i += 4) {
        unsigned int word;
        if (rand_s(&word) != 0) return -1;
        /* The last word may be used in part: for size 6 the second word supplies only bytes 4 and
           5. */
        for (size_t k = 0; k < 4 && i + k < size; k++) bytes[i + k] = (unsigned char)(word >> (8 * k));
    }
#else
    for (size_t done = 0; done < size;) {
        /* getrandom may deliver less than asked, so the loop continues behind the bytes already
           written. */
        ssize_t got = getrandom(bytes + done, size - done, 0);
        if (got <= 0) return -1;
        done += (size_t)got;
    }
#endif
    return 0;
}

/* The generator a script made the default, if any. */
static struct zoq_engine_object* chosen;

/* Null returns to the shared state. The pointer is kept as given, so the object has to live until
   another call replaces it. */
void zoq_runtime_set_default_generator(struct zoq_engine_object* generator) {
    LOCK();
    chosen = generator;
    UNLOCK();
}

/* The next word of the shared generator; the lock is held. */
static uint64_t next_locked(void) {
    if (chosen) return zoq_runtime_generator_word(chosen);
    if (!seeded) {
        uint64_t seed = entropy();
        for (int i = 0; i < 4; i++) state[i] = split(&seed);
        seeded = true;
    }
    const uint64_t result = rotate(state[1] * 5, 7) * 9;
    /* Taken before state[1] changes below; the order of these steps is part of the algorithm. */
    const uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = rotate(state[3], 45);
    return result;
}

static uint64_t next_word(void) {
    LOCK();
    const uint64_t result = next_locked();
    UNLOCK();
    return result;
}

/* A uniform value in 0..span (span + 1 values; span may be the whole 64-bit range). */
static uint64_t below_or_equal(uint64_t span) {
    if (span == UINT64_MAX) return next_word();
    /* limit is a multiple of range, and words from it upwards are drawn again, so every remainder
       is equally likely. For span 99, range is 100 and limit 18446744073709551600. */
    const uint64_t range = span + 1, limit = UINT64_MAX - UINT64_MAX % range;
    uint64_t value;
    do value = next_word();
    while (value >= limit);
    return value % range;
}

/* A uniform value between the two bounds, both included, in either order. */
static int64_t between(int64_t a, int64_t b) {
    if (a > b) {
        const int64_t t = a;
        a = b;
        b = t;
    }
    /* Unsigned arithmetic keeps wide bounds from overflowing: -3 and 2 give span 5, and INT64_MIN
       to INT64_MAX gives UINT64_MAX. */
    return (int64_t)((uint64_t)a + below_or_equal((uint64_t)b - (uint64_t)a));
}

ZOQ_RUNTIME_ENTRY(zoq_random_int) {
    (void)zoq_count;
    *(int32_t*)zoq_result = (int32_t)between(*(int32_t*)zoq_args[0], *(int32_t*)zoq_args[1]);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_random64) {
    (void)zoq_count;
    *(int64_t*)zoq_result = between(*(int64_t*)zoq_args[0], *(int64_t*)zoq_args[1]);
    return 0;
}

/* The top 24 bits are exact in a float, so the largest result is 16777215/16777216, below 1. */
ZOQ_RUNTIME_ENTRY(zoq_random_float_unit) {
    (void)zoq_count;
    (void)zoq_args;
    *(float*)zoq_result = (float)(next_word() >> 40) / 16777216.0f;
    return 0;
}

/* For 30 percent, 0 to 29 out of 0 to 99 count as true. At 0 or less and at 100 or more no word is
   drawn. */
ZOQ_RUNTIME_ENTRY(zoq_random_bool) {
    (void)zoq_count;
    const int32_t percent = *(int32_t*)zoq_args[0];
    *(bool*)zoq_result = percent > 0 && (percent >= 100 || (int32_t)below_or_equal(99) < percent);
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_random_seed64) {
    (void)zoq_count;
    (void)zoq_args;
    *(uint64_t*)zoq_result = entropy();
    return 0;
}

ZOQ_RUNTIME_ENTRY(zoq_random_seed) {
    (void)zoq_count;
    (void)zoq_args;
    *(uint32_t*)zoq_result = (uint32_t)entropy();
    return 0;
}

/* The state as 64 hexadecimal digits, four words of 16. */
ZOQ_RUNTIME_ENTRY(zoq_random_get_state) {
    (void)zoq_count;
    (void)zoq_args;
    struct zoq_bind_text_result* text = zoq_result;
    text->data = malloc(65);
    if (!text->data) return zoq_runtime_fail("out of memory");
    LOCK();
    if (!seeded) next_locked();
    /* Each call ends its 16 digits with a null that the next word overwrites; the last one lands
       in byte 64, hence the 65 bytes. */
    for (int i = 0; i < 4; i++) snprintf(text->data + 16 * i, 17, "%016llx", (unsigned long long)state[i]);
    UNLOCK();
    text->size = 64;
    return 0;
}

/* False (and the state unchanged) for text that random_get_state did not write. */
ZOQ_RUNTIME_ENTRY(zoq_random_set_state) {
    (void)zoq_count;
    const struct zoq_bind_text* text = zoq_args[0];
    uint64_t words[4] = {0, 0, 0, 0};
    bool valid = text->size == 64;
    for (size_t i = 0; valid && i < 64; i++) {
        const char c = text->data[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            valid = false;
        else
            words[i / 16] = words[i / 16] << 4 | (uint64_t)digit;
    }
    /* xoshiro256** never leaves the all-zero state, so that text is refused. */
    valid = valid && (words[0] | words[1] | words[2] | words[3]) != 0;
    if (valid) {
        LOCK();
        memcpy(state, words, sizeof state);
        seeded = true;
        UNLOCK();
    }
    *(bool*)zoq_result = valid;
    return 0;
}
