/*
 * Reads a literal once from left to right and builds two results side by side: an approximate
 * double, and an integer significand with a decimal scale. If the significand stayed exact and the
 * power of ten is small, the value comes from one multiplication or division and is rounded only
 * once. Otherwise the approximation is used, scaled by the exponent.
 */
#include "semantic/real_literal.h"

#include <cmath>
#include <cstdint>

namespace ZOQ::Compiler {
namespace {

constexpr uint64_t exact_limit = 9007199254740991; // 2^53 - 1

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The exact decimal significand while it fits in 53 bits.
struct Significand {
    uint64_t digits = 0;
    int32_t scale = 0;
    bool exact = true;

    void take(unsigned digit) {
        // The test is made before multiplying, so the result never passes the limit. With
        // 900719925474099 digits so far, a 1 still fits and gives 9007199254740991, but a 2 does
        // not. Once a digit is refused, exact stays false.
        if (exact && digits <= (exact_limit - digit) / 10)
            digits = digits * 10 + digit;
        else
            exact = false;
    }
};

// Powers of ten up to 1e22 have an exact double, which is why the table ends there.
constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

bool parse_real_literal(const std::string& text, double& value, bool& float_suffix) {
    if (text.empty() || !(is_digit(text[0]) || text[0] == '.')) return false;
    // This has to come before the search for an exponent, because a hexadecimal text such as
    // "0x1E" contains an "E".
    if (text.size() >= 2 && text[0] == '0' && std::string("bBdDoOxX").find(text[1]) != std::string::npos) return false;
    if (text.find_first_of(".eE") == std::string::npos) return false;

    Significand exact;
    double approximate = 0;
    size_t at = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
        approximate = approximate * 10 + (text[at] - '0');
        exact.take(unsigned(text[at] - '0'));
    }
    if (at < text.size() && text[at] == '.') {
        double factor = 0.1;
        // Zeros are held back until a nonzero digit follows, so trailing ones use up no precision:
        // "1.50" gives 15 with scale -1, while "1.05" gives 105 with scale -2.
        int32_t pending_zeros = 0;
        for (++at; at < text.size() && is_digit(text[at]); ++at, factor *= 0.1) {
            const unsigned digit = unsigned(text[at] - '0');
            approximate += digit * factor;
            if (digit == 0) {
                ++pending_zeros;
                continue;
            }
            for (; pending_zeros > 0 && exact.exact; --pending_zeros) {
                // This is the largest bound for which ten times the significand stays within
                // exact_limit.
                if (exact.digits < 900719925474100)
                    exact.digits *= 10, --exact.scale;
                else
                    exact.exact = false;
            }
            if (exact.exact) {
                exact.take(digit);
                if (exact.exact) --exact.scale;
            }
        }
    }
    int32_t exponent = 0;
    bool negative_exponent = false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative_exponent = text[at++] == '-';
        // The exponent stops growing once it reaches 10000, so a long row of digits cannot
        // overflow it.
        for (; at < text.size() && is_digit(text[at]); ++at)
            exponent = exponent >= 10000 ? 10000 : exponent * 10 + (text[at] - '0');
    }
    // For "1.5e3" the significand is 15 and the scale -1 + 3 = 2, which gives 15 * 100 = 1500.
    const int32_t scale = exact.scale + (negative_exponent ? -exponent : exponent);
    if (exact.exact && exponent <= 22 && scale >= -22 && scale <= 22)
        value = scale >= 0 ? double(exact.digits) * powers_of_ten[scale] : double(exact.digits) / powers_of_ten[-scale];
    else
        value = exponent == 0 ? approximate : approximate * std::pow(10.0, negative_exponent ? -exponent : exponent);
    float_suffix = at < text.size() && (text[at] == 'f' || text[at] == 'F');
    return true;
}

} // namespace ZOQ::Compiler
