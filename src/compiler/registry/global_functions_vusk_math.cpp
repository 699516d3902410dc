#include "registry/global_function_rows.h"

#include <utility>

namespace ZOQ::Compiler::global_rows {

void add_vusk_math_rows(Rows& rows) {
    enum Types : uint8_t { float_only = 1, double_only = 2, both = 3 };
    struct Overload {
        std::string_view declaration; // "$" stands for float or double
        uint8_t types;
    };
    static constexpr Overload overloads[] = {
        {"$ fmod($ a, $ b)", both},
        {"$ remainder($ a, $ b)", both},
        {"$ fma($ a, $ b, $ c)", both},
        {"$ fmax($ a, $ b)", float_only},
        {"$ fmin($ a, $ b)", float_only},
        {"$ fdim($ a, $ b)", both},
        {"$ expm1($ a)", both},
        {"$ log1p($ a)", both},
        {"$ cbrt($ a)", both},
        {"$ hypot($ a, $ b)", both},
        {"$ hypot($ a, $ b, $ c)", both},
        {"$ tan($ x)", double_only},
        {"$ asin($ x)", double_only},
        {"$ acos($ x)", double_only},
        {"$ sinh($ x)", both},
        {"$ cosh($ x)", both},
        {"$ tanh($ x)", both},
        {"$ asinh($ x)", both},
        {"$ acosh($ x)", both},
        {"$ atanh($ x)", both},
        {"$ erf($ x)", both},
        {"$ erfc($ x)", both},
        {"$ rint($ x)", both},
        {"$ frexp($ x, int&out exp)", both},
        {"$ ldexp($ x, int exp)", both},
        {"int ilogb($ x)", both},
        {"$ nextafter($ from, $ to)", both},
        {"$ copysign($ mag, $ sgn)", both},
        {"bool is_finite($ x)", both},
    };
    for (auto [type, mask] : {std::pair<std::string_view, uint8_t>{"float", float_only}, {"double", double_only}})
        for (const Overload& overload : overloads)
            if (overload.types & mask) add_expanded_rows(rows, NativeForm::vusk, type, {overload.declaration});
}

} // namespace ZOQ::Compiler::global_rows
