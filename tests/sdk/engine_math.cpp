// The math functions of the engine API in the shape of generated calls (zoq_math:: for the C
// library's names, the script's own names otherwise), checked against known values; the bit
// patterns it prints must be the same on every target.
#include "api/zoq.hpp"
#include "sdk_test_checks.h"

#include <cstdio>

int main() {
    // 1.0f has a biased exponent of 127 and no fraction bits, hence 0x3F800000. 0xC0000000 is the
    // sign bit with exponent 128, which is -2.
    check(fp_to_IEEE(1.0f) == 0x3F800000u && fp_from_IEEE(0xC0000000u) == -2.0f, "fp_to_IEEE, fp_from_IEEE");
    check(fpToIEEE(1.0) == 0x3FF0000000000000ull && fpFromIEEE(0x4008000000000000ull) == 3.0, "fpToIEEE, fpFromIEEE");
    // The two double cases bracket the default tolerance between 1e-11 and 1e-9; the float version
    // has to accept a difference of about 1e-6.
    check(close_to(1.0, 1.0 + 1e-11) && !close_to(1.0, 1.0 + 1e-9) && close_to(1.0f, 1.000001f), "close_to");
    check(absf(-2.5f) == 2.5f && lerp(0.0, 10.0, 0.25) == 2.5 && lerp(2.0f, 4.0f, 0.5f) == 3.0f, "absf, lerp");
    // gamma(5) is 4! = 24, and lgamma(10) is the natural logarithm of 9! = 362880.
    check(calculate_gamma(5.0) == 24.0 && close_to(calculate_lgamma(10.0), 12.801827480081469), "gamma functions");
    check(dmax(1.0, 2.0) == 2.0 && dmin(1.0, 2.0) == 1.0, "dmax, dmin");
    // 1.25 and -2.5 are exact in binary, so they are true ties and show rounding away from zero. A
    // negative precision rounds left of the point: -2 takes 1234.5 to whole hundreds.
    check(round(1.25, 1) == 1.3 && round(-2.5) == -3.0 && round(1234.5, -2) == 1200.0 && round(2.5, 0) == 3.0,
          "round with a precision");
    check(clamp(5, 0, 3) == 3 && clamp(-1, 0, 3) == 0 && clamp(1.5f, 0.0f, 1.0f) == 1.0f, "clamp");
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Zero is finite but not normal, so is_normal must not be read as "an ordinary number".
    check(is_nan(nan) && is_inf(-inf) && !is_finite(inf) && is_finite(1.0f) && is_normal(1.0) && !is_normal(0.0),
          "classification");
    // -0.0 compares equal to 0.0, so is_negative has to look at the sign bit. NaN is unordered
    // with every number, so both less-or-greater and greater are false for it.
    check(is_negative(-0.0) && !is_negative(0.0f) && is_unordered(nan, 1.0) && !is_less_greater(nan, 1.0) &&
              is_less_greater(1.0f, 2.0f) && is_greater_equal(2.0, 2.0) && is_less(1.0, 2.0) && !is_greater(nan, 0.0),
          "comparisons without exceptions");
    // The argument's type sets the width: uint16(1) has 15 leading zeroes, where a silent widening
    // to 32 bits would give 31.
    check(bit_width(uint32(5)) == 3 && bit_width(uint8(0)) == 0 && count_leading_zeroes(uint16(1)) == 15 &&
              count_trailing_zeroes(uint64(8)) == 3 && count_leading_ones(uint8(0xF0)) == 4 &&
              count_trailing_ones(uint64(7)) == 3 && popcount(uint8(0xFF)) == 8 && popcount(uint64(0)) == 0,
          "bit counts per width");
    int quotient = 0;
    // 7 / 2 is 3.5, and the tie goes to the even quotient 4, so the remainder is 7 - 4 * 2 = -1.
    check(::zoq_math::remquo(double(7), double(2), quotient) == -1.0 && quotient == 4, "remquo");

    // These results are printed as raw bits, since decimal output could hide a difference in the
    // last place. They do not touch the failure count; a difference shows when outputs are
    // compared.
    const double inputs[] = {0.5, 1.0, 2.0, 10.0};
    for (double x : inputs)
        std::printf("%g: %016llx %016llx %016llx %016llx %016llx %08x\n", x,
                    (unsigned long long)fpToIEEE(::zoq_math::sin(double(x))),
                    (unsigned long long)fpToIEEE(::zoq_math::exp(double(x))),
                    (unsigned long long)fpToIEEE(::zoq_math::log(double(x))),
                    (unsigned long long)fpToIEEE(::zoq_math::pow(double(x), double(1.5))),
                    (unsigned long long)fpToIEEE(::zoq_math::sqrt(double(x))), fp_to_IEEE(::zoq_math::sinf(float(x))));
    std::printf(failures ? "%d failures\n" : "engine math passed\n", failures);
    return failures ? 1 : 0;
}
