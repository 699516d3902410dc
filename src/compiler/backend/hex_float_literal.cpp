/*
 * Writes a double as hexadecimal text straight from its sign, exponent and fraction bits, so no
 * digit is lost to decimal rounding.
 */
#include "backend/hex_float_literal.h"

#include <bit>
#include <cstdint>

namespace ZOQ::Compiler {

std::string hex_float_literal(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int exponent_field = int((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    std::string out = bits >> 63 ? "-" : "";
    if (exponent_field == 0 && fraction == 0) return out + "0x0p+0";
    out += exponent_field ? "0x1." : "0x0.";
    for (int shift = 48; shift >= 0; shift -= 4) out += "0123456789abcdef"[(fraction >> shift) & 15];
    // The stored exponent is offset by 1023: 0.1 stores 1019 and gives p-4. A subnormal stores 0
    // and takes -1022 after "0x0.".
    const int exponent = exponent_field ? exponent_field - 1023 : -1022;
    return out + "p" + (exponent < 0 ? "-" : "+") + std::to_string(exponent < 0 ? -exponent : exponent);
}

} // namespace ZOQ::Compiler
