/*
 * Lists the libraries an ELF image depends on by walking its section headers to a dynamic section,
 * then following that section's link to the string table that holds the names. Offsets and sizes
 * come from the image itself, so ranges are checked before read_le, which does no bounds check of
 * its own. The 32-bit and 64-bit layouts share one path and differ only in field offsets and word
 * size.
 */
#include "android_package/elf_needed.h"

#include <cstdint>

namespace ZOQ::Compiler::Android {

namespace {

uint64_t read_le(const std::string& bytes, uint64_t at, unsigned width) {
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value |= uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

constexpr uint64_t section_dynamic = 6; // SHT_DYNAMIC
constexpr uint64_t dynamic_end = 0;     // DT_NULL
constexpr uint64_t dynamic_needed = 1;  // DT_NEEDED

// Compares by subtraction, since at + size could wrap around for huge values from the file; the
// first test keeps the subtraction from underflowing.
bool within(const std::string& bytes, uint64_t at, uint64_t size) {
    return at <= bytes.size() && size <= bytes.size() - at;
}

} // namespace

std::vector<std::string> elf_needed_libraries(const std::string& elf) {
    std::vector<std::string> names;
    if (elf.size() < 64 ||
        elf.compare(0, 4,
                    "\x7f"
                    "ELF") != 0 ||
        (elf[4] != 1 && elf[4] != 2))
        return names;
    const bool wide = elf[4] == 2;
    const unsigned word = wide ? 8 : 4;
    uint64_t table = read_le(elf, wide ? 40 : 32, word);
    uint64_t entry_size = read_le(elf, wide ? 58 : 46, 2);
    uint64_t count = read_le(elf, wide ? 60 : 48, 2);
    // The minimum entry size keeps each header field read below inside the range checked here.
    if (count == 0 || entry_size < (wide ? 64u : 40u) || !within(elf, table, entry_size * count)) return names;
    auto header = [&](uint64_t index) { return table + index * entry_size; };
    for (uint64_t section = 0; section < count; ++section) {
        uint64_t at = header(section);
        if (read_le(elf, at + 4, 4) != section_dynamic) continue;
        uint64_t link = read_le(elf, at + (wide ? 40 : 24), 4);
        if (link >= count) break;
        uint64_t data = read_le(elf, at + (wide ? 24 : 16), word);
        uint64_t size = read_le(elf, at + (wide ? 32 : 20), word);
        uint64_t strings = read_le(elf, header(link) + (wide ? 24 : 16), word);
        // An entry is a tag and a value of one word each: 16 bytes in a 64-bit file, 8 in a 32-bit
        // one.
        const uint64_t dynamic_size = 2 * word;
        for (uint64_t offset = 0; offset + dynamic_size <= size && within(elf, data + offset, dynamic_size);
             offset += dynamic_size) {
            uint64_t tag = read_le(elf, data + offset, word);
            if (tag == dynamic_end) break;
            uint64_t value = read_le(elf, data + offset + word, word);
            // The second comparison rejects a sum that wrapped past 64 bits.
            if (tag == dynamic_needed && strings + value < elf.size() && strings + value >= strings) {
                size_t start = size_t(strings + value);
                size_t end = elf.find('\0', start);
                names.push_back(elf.substr(start, end == std::string::npos ? std::string::npos : end - start));
            }
        }
    }
    return names;
}

} // namespace ZOQ::Compiler::Android
