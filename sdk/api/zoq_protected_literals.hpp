// ZOQ SDK: protected literals.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// Protected literals: the text of a release build's string literals is kept encrypted with
// ChaCha20, encoded by the compiler. An executable decodes them all before its first initialiser runs: a routine of
// its start-up finds each text by its head in the executable's data. Elsewhere (a shared
// object) each text is decoded on first use.

#if defined(__linux__) && !defined(__ANDROID__) || defined(_WIN32)
#define ZOQ_LITERALS_DECODED_AT_START 1
#else
#define ZOQ_LITERALS_DECODED_AT_START 0
#endif
#if ZOQ_LITERALS_DECODED_AT_START && defined(__linux__) && (!defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2)
#include <link.h>
#endif

namespace zoq_literal_detail {

inline uint32 rotl32(uint32 value, int count) { return (value << count) | (value >> (32 - count)); }

// ChaCha20 (20 rounds, 12 zero nonce bytes, block counter from 0) over the bytes in place.
inline void chacha20(unsigned char* bytes, std::size_t size, const unsigned char* key) {
    uint32 input[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; i++)
        input[4 + i] = uint32(key[4 * i]) | uint32(key[4 * i + 1]) << 8 | uint32(key[4 * i + 2]) << 16 |
                       uint32(key[4 * i + 3]) << 24;
    for (std::size_t offset = 0; offset < size; offset += 64) {
        uint32 x[16];
        std::memcpy(x, input, sizeof x);
        for (int round = 0; round < 10; round++) {
            auto quarter = [&x](int a, int b, int c, int d) {
                x[a] += x[b], x[d] = rotl32(x[d] ^ x[a], 16);
                x[c] += x[d], x[b] = rotl32(x[b] ^ x[c], 12);
                x[a] += x[b], x[d] = rotl32(x[d] ^ x[a], 8);
                x[c] += x[d], x[b] = rotl32(x[b] ^ x[c], 7);
            };
            quarter(0, 4, 8, 12), quarter(1, 5, 9, 13), quarter(2, 6, 10, 14), quarter(3, 7, 11, 15);
            quarter(0, 5, 10, 15), quarter(1, 6, 11, 12), quarter(2, 7, 8, 13), quarter(3, 4, 9, 14);
        }
        for (int i = 0; i < 16; i++) {
            const uint32 word = x[i] + input[i];
            for (int j = 0; j < 4 && offset + 4 * i + j < size; j++)
                bytes[offset + 4 * i + j] ^= static_cast<unsigned char>(word >> (8 * j));
        }
        input[12]++;
    }
}

// The head of a literal's text, followed by its bytes. The marker finds it; the check value,
// computed by the compiler from the rest, rules out a false match. The state is 0 before
// the bytes are decoded, 2 while one thread decodes them, 1 after.
struct text_head {
    uint64 marker[2];
    uint64 size;
    uint64 layout;
    uint64 check;
    std::array<uint64, 8> words;
    std::atomic<unsigned char> state;
};

using zoq_literal_key::text_check;
using zoq_literal_key::text_marker;

// The key derivation is the compiler's own (zoq_literal_key.hpp).
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline void decode [[gnu::used]] (unsigned char* bytes, std::size_t size, const std::array<uint64, 8>& words, int layout) {
    chacha20(bytes, size, zoq_literal_key::derive(words, unsigned(layout)).data());
}
#if ZOQ_LITERALS_DECODED_AT_START
// Decodes every text whose head lies in [begin, end), initialised data of the executable,
// before anything else runs. Reads past objects' bounds, hence unsanitised.
[[gnu::no_sanitize("address")]] inline void decode_texts(char* begin, char* end) noexcept {
    begin += -reinterpret_cast<std::uintptr_t>(begin) % alignof(text_head);
    for (char* at = begin; end - at >= std::ptrdiff_t(sizeof(text_head)); at += alignof(text_head)) {
        text_head& head = *reinterpret_cast<text_head*>(at);
        if (head.marker[0] != text_marker[0] || head.marker[1] != text_marker[1]) continue;
        char* bytes = at + sizeof(text_head);
        if (head.size > uint64(end - bytes) || head.state.load(std::memory_order_relaxed) != 0 ||
            head.check != text_check(bytes, head.size, head.words, head.layout))
            continue;
        decode(reinterpret_cast<unsigned char*>(bytes), head.size, head.words, int(head.layout));
        head.state.store(1, std::memory_order_relaxed);
    }
}
#ifdef _WIN32
inline uint32 image_field(const char* at) {
    uint32 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
// The writable initialised sections of the executable, from its PE headers.
inline int decode_executable_texts() {
    constexpr uint32 initialised = 0x40, writable = 0x80000000;
    char* image = reinterpret_cast<char*>(zoq_win32::GetModuleHandleW(nullptr));
    const char* headers = image + image_field(image + 0x3c);
    const uint32 count = image_field(headers + 6) & 0xffff;
    const char* section = headers + 24 + (image_field(headers + 20) & 0xffff);
    for (uint32 i = 0; i < count; i++, section += 40) {
        const uint32 flags = image_field(section + 36);
        char* begin = image + image_field(section + 12);
        if ((flags & initialised) && (flags & writable))
            decode_texts(begin, begin + std::min(image_field(section + 8), image_field(section + 16)));
    }
    return 0;
}
// The C initialisers of the start-up code run before every C++ constructor.
[[gnu::used, gnu::section(".CRT$XIB")]] static int (*decode_at_start)() = &decode_executable_texts;
#else
// The writable loaded segments of the executable, the first object reported.
inline int decode_object_texts(dl_phdr_info* object, std::size_t, void*) noexcept {
    for (int i = 0; i < object->dlpi_phnum; i++) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        char* begin = reinterpret_cast<char*>(object->dlpi_addr + segment.p_vaddr);
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_W)) decode_texts(begin, begin + segment.p_filesz);
    }
    return 1;
}
inline void decode_executable_texts() { dl_iterate_phdr(&decode_object_texts, nullptr); }
// Runs before every constructor of the executable and of the libraries it loads.
[[gnu::used, gnu::section(".preinit_array")]] static void (*decode_at_start)() = &decode_executable_texts;
#endif
#else
[[gnu::cold, gnu::noinline, gnu::used]] inline void decode(std::atomic<unsigned char>& state, char* text,
                                                          std::size_t size, const std::array<uint64, 8>& words,
                                                          int layout) noexcept {
    unsigned char expected = 0;
    if (state.compare_exchange_strong(expected, 2, std::memory_order_acquire)) {
        decode(reinterpret_cast<unsigned char*>(text), size, words, layout);
        state.store(1, std::memory_order_release);
        return;
    }
    while (state.load(std::memory_order_acquire) != 1) std::this_thread::yield();
}
#endif
#elif !ZOQ_LITERALS_DECODED_AT_START
[[gnu::cold]] void decode(std::atomic<unsigned char>& state, char* text, std::size_t size,
                          const std::array<uint64, 8>& words, int layout) noexcept;
#endif

// A literal's text as the compiler encoded it. The generated code initialises it as a
// constant (`constinit`), so a function-local static of it needs no guard. `bytes` holds the
// N encoded bytes (the text and its terminating NUL) and the initialising string's own NUL.
template <std::size_t N>
struct text {
    text_head head;
    char bytes[N + 1];

    [[gnu::always_inline]] const char* data() noexcept {
#if ZOQ_LITERALS_DECODED_AT_START
        // Decoded before the program started: the optimiser must not fold a read of the
        // bytes to their encoded initial value.
        const char* decoded = bytes;
        asm("" : "+r"(decoded));
        return decoded;
#else
        if (head.state.load(std::memory_order_acquire) != 1)
            decode(head.state, bytes, N, head.words, int(head.layout));
        return bytes;
#endif
    }
};

// A text of a main unit's literal table: an array of 64-bit words, the head at `at` and the
// bytes behind it, which the compiler writes least significant byte first.
inline const char* table_text(unsigned long long* at) noexcept {
    static_assert(sizeof(text_head) == 14 * sizeof(uint64) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    char* bytes = reinterpret_cast<char*>(at + 14);
#if !ZOQ_LITERALS_DECODED_AT_START
    text_head& head = *reinterpret_cast<text_head*>(at);
    if (head.state.load(std::memory_order_acquire) != 1)
        decode(head.state, bytes, std::size_t(head.size), head.words, int(head.layout));
#endif
    return bytes;
}

} // namespace zoq_literal_detail
