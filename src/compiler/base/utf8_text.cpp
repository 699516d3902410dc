/*
 * Decodes each sequence to its code point and rejects it by lead byte, continuation bytes or
 * resulting value.
 */
#include "base/utf8_text.h"

#include <cstdint>

namespace ZOQ::Compiler {

bool valid_utf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // C0 and C1 could only start overlong forms, so two-byte sequences need no minimum below.
        const size_t length = lead < 0x80   ? 1
                              : lead < 0xC2 ? 0
                              : lead < 0xE0 ? 2
                              : lead < 0xF0 ? 3
                              : lead < 0xF5 ? 4
                                            : 0;
        if (length == 0 || at + length > text.size()) return false;
        // Keeps the payload bits of the lead byte. For E2 82 AC the mask is 0F, giving 2, then 82,
        // then 20AC (hex).
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // E0 80 AF decodes to 2F, below 800, and so is overlong.
        const uint32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        at += length;
    }
    return true;
}

} // namespace ZOQ::Compiler
