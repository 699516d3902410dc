/*
 * Lowers letters by byte arithmetic on a copy, so the process locale plays no part.
 */
#include "base/ascii_case.h"

namespace ZOQ::Compiler {

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace ZOQ::Compiler
