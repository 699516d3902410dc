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

std::string cpp_string_literal(std::string_view bytes, GenerationContext& context) {
    return emit_protected_literal(quoted_cpp_bytes(bytes), context);
}

} // namespace ZOQ::Compiler
