#include "backend/cpp_string_literal.h"

#include "backend/protected_literals.h"

namespace ZOQ::Compiler {

std::string quoted_cpp_bytes(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char byte : bytes) {
        if (byte == '\\' || byte == '"') {
            out += '\\';
            out += char(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            out += '\\';
            out += char('0' + (byte >> 6));
            out += char('0' + ((byte >> 3) & 7));
            out += char('0' + (byte & 7));
        } else {
            out += char(byte);
        }
    }
    return out + "\"";
}

namespace {

int digit_value(char c, int base) {
    const int value = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
    return value < base ? value : -1;
}

// Reads up to `limit` digits of `base` at `at`.
uint32_t read_digits(std::string_view text, size_t& at, int base, size_t limit) {
    uint32_t value = 0;
    for (size_t count = 0; count < limit && at < text.size() && digit_value(text[at], base) >= 0; ++count)
        value = value * uint32_t(base) + uint32_t(digit_value(text[at++], base));
    return value;
}

void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6), out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12), out += char(0x80 | ((code >> 6) & 0x3F)), out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18), out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F)), out += char(0x80 | (code & 0x3F));
    }
}

// Decodes the escape after a backslash at `at`, leaving `at` after it.
void append_escape(std::string& out, std::string_view text, size_t& at) {
    static const std::string_view simple = "n\nt\tr\ra\ab\bf\fv\v";
    const char c = text[at];
    if (digit_value(c, 8) >= 0) {
        out += char(read_digits(text, at, 8, 3));
    } else if (c == 'x') {
        ++at;
        out += char(read_digits(text, at, 16, std::string_view::npos));
    } else if (c == 'u' || c == 'U') {
        ++at;
        append_utf8(out, read_digits(text, at, 16, c == 'u' ? 4 : 8));
    } else {
        const size_t found = simple.find(c);
        out += found != std::string_view::npos && found % 2 == 0 ? simple[found + 1] : c;
        ++at;
    }
}

} // namespace

std::string unquoted_cpp_bytes(std::string_view quoted) {
    std::string out;
    out.reserve(quoted.size());
    bool inside = false;
    for (size_t at = 0; at < quoted.size();) {
        const char c = quoted[at++];
        if (c == '"') {
            inside = !inside;
        } else if (inside && c == '\\' && at < quoted.size()) {
            append_escape(out, quoted, at);
        } else if (inside) {
            out += c;
        }
    }
    return out;
}

std::string cpp_string_literal(std::string_view bytes, GenerationContext& context) {
    return emit_protected_literal(quoted_cpp_bytes(bytes), context);
}

} // namespace ZOQ::Compiler
