// ZOQ SDK: arithmetic, math and the order of operands.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// Arithmetic

// The engine runtime's pow, the same bits on every target (C libraries differ by many units).
extern "C" double zoq_runtime_pow(double x, double y);

template <class T>
auto zoq_bit_not(T value) {
    // An integer keeps its own type: ~ on uint8 or uint16 must not widen to int.
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(~value);
    else
        return ~value;
}

// e++ and e-- of an enum value: the value steps by one and the old one is the result.
template <class E>
E zoq_enum_step(E& value, int32 step) {
    const E old = value;
    value = static_cast<E>(static_cast<int32>(value) + step);
    return old;
}

// An object operand (a class or engine object, by value or by handle) of a helper operator calls
// its operator method, or the right operand's reversed one, on the object itself.
#define ZOQ_OPERATOR_METHOD_HELPER(helper, method)                                                                 \
    template <class L, class R>                                                                                    \
    concept zoq_has_operator_method_##method =                                                                     \
        requires(L& l, R& r) { zoq_deref(l).method(r); } || requires(L& l, R& r) { zoq_deref(r).method##_r(l); }; \
    template <class L, class R>                                                                                    \
        requires zoq_has_operator_method_##method<L, R>                                                            \
    decltype(auto) helper(L&& left, R&& right) {                                                                   \
        if constexpr (requires { zoq_deref(left).method(right); })                                                 \
            return zoq_deref(left).method(std::forward<R>(right));                                                 \
        else                                                                                                       \
            return zoq_deref(right).method##_r(std::forward<L>(left));                                             \
    }
ZOQ_OPERATOR_METHOD_HELPER(zoq_divide, opDiv)
ZOQ_OPERATOR_METHOD_HELPER(zoq_modulo, opMod)
ZOQ_OPERATOR_METHOD_HELPER(zoq_power, opPow)
ZOQ_OPERATOR_METHOD_HELPER(zoq_shift_left, opShl)
ZOQ_OPERATOR_METHOD_HELPER(zoq_shift_right_logical, opShr)
ZOQ_OPERATOR_METHOD_HELPER(zoq_shift_right_arithmetic, opUShr)
#undef ZOQ_OPERATOR_METHOD_HELPER

template <class L, class R>
    requires(!zoq_has_operator_method_opDiv<L, R>)
auto zoq_divide(L left, R right) {
    using Result = decltype(left / right);
    if (right == 0) zoq_raise("Divide by zero"); // reals too
    if constexpr (std::is_integral_v<Result>) {
        if constexpr (std::is_signed_v<Result>) {
            if (static_cast<Result>(right) == -1 && static_cast<Result>(left) == std::numeric_limits<Result>::min())
                zoq_raise("Overflow in integer division");
        }
    }
    return static_cast<Result>(left / right);
}

template <class L, class R>
    requires(!zoq_has_operator_method_opMod<L, R>)
auto zoq_modulo(L left, R right) {
    using Result = decltype(left + right);
    if (right == 0) zoq_raise("Divide by zero"); // reals too
    if constexpr (std::is_integral_v<Result>) {
        if constexpr (std::is_signed_v<Result>) {
            if (static_cast<Result>(right) == -1 && static_cast<Result>(left) == std::numeric_limits<Result>::min())
                zoq_raise("Overflow in integer division");
        }
        return static_cast<Result>(left % right);
    } else {
        return static_cast<Result>(std::fmod(static_cast<Result>(left), static_cast<Result>(right)));
    }
}

template <class L, class R>
    requires(!zoq_has_operator_method_opPow<L, R>)
auto zoq_power(L base, R exponent) {
    using Result = decltype(base + exponent);
    if constexpr (std::is_integral_v<Result>) {
        // 0 ** 0 and 0 ** -n overflow; any other negative exponent truncates to 0; a result whose
        // magnitude passes the largest positive value overflows, the smallest negative one too.
        if (base == 0 && exponent <= 0) zoq_raise("Overflow in exponent operation");
        if constexpr (std::is_signed_v<Result>) {
            if (exponent < 0) return Result(0);
        }
        Result result = 1, factor = static_cast<Result>(base);
        for (auto e = exponent; e > 0; e /= 2) {
            if (e % 2 && __builtin_mul_overflow(result, factor, &result)) zoq_raise("Overflow in exponent operation");
            if (e > 1 && __builtin_mul_overflow(factor, factor, &factor)) zoq_raise("Overflow in exponent operation");
        }
        if constexpr (std::is_signed_v<Result>) {
            if (result == std::numeric_limits<Result>::min()) zoq_raise("Overflow in exponent operation");
        }
        return result;
    } else {
        const auto result =
            static_cast<Result>(zoq_runtime_pow(static_cast<double>(base), static_cast<double>(exponent)));
        if (result == std::numeric_limits<Result>::infinity()) zoq_raise("Overflow in exponent operation");
        return result;
    }
}

// Shifts have the type of the left operand, widened to 32 bits with its signedness (C++ makes
// uint8 and uint16 signed), and use the count modulo that width, as the processor does.
template <class L>
using zoq_shift_result = std::conditional_t<std::is_unsigned_v<L>, std::make_unsigned_t<decltype(+std::declval<L>())>,
                                            decltype(+std::declval<L>())>;

template <class L, class R>
    requires(!zoq_has_operator_method_opShl<L, R>)
auto zoq_shift_left(L left, R count) {
    using Result = zoq_shift_result<L>;
    using Bits = std::make_unsigned_t<Result>;
    return static_cast<Result>(static_cast<Bits>(left) << (static_cast<unsigned>(count) % (sizeof(Result) * 8)));
}

// ">>": the vacated bits are zero.
template <class L, class R>
    requires(!zoq_has_operator_method_opShr<L, R>)
auto zoq_shift_right_logical(L left, R count) {
    using Result = zoq_shift_result<L>;
    using Bits = std::make_unsigned_t<Result>;
    return static_cast<Result>(static_cast<Bits>(static_cast<Result>(left)) >>
                               (static_cast<unsigned>(count) % (sizeof(Result) * 8)));
}

// ">>>": the vacated bits copy the sign bit.
template <class L, class R>
    requires(!zoq_has_operator_method_opUShr<L, R>)
auto zoq_shift_right_arithmetic(L left, R count) {
    using Result = zoq_shift_result<L>;
    using Signed = std::make_signed_t<Result>;
    return static_cast<Result>(static_cast<Signed>(static_cast<Result>(left)) >>
                               (static_cast<unsigned>(count) % (sizeof(Result) * 8)));
}

// An operation between integers of different signedness: both operands converted to one type, signed
// or unsigned as the language decides, as wide as C++ makes the two.
template <bool Signed, class L, class R, class Operation>
auto zoq_mixed_sign(L left, R right, Operation operation) {
    using Wide = decltype(left + right);
    using Common = std::conditional_t<Signed, std::make_signed_t<Wide>, std::make_unsigned_t<Wide>>;
    return operation(static_cast<Common>(left), static_cast<Common>(right));
}

// A compound assignment between integers of different signedness, the operation run as above.
template <bool Signed, class L, class R, class Operation>
L& zoq_mixed_sign_assign(L& left, R right, Operation operation) {
    left = static_cast<L>(zoq_mixed_sign<Signed>(left, right, operation));
    return left;
}

// The value a compound assignment stores into a T: a real converts to an integer as above.
template <class T, class V>
T zoq_stored_number(V value) {
    if constexpr (std::is_integral_v<T> && std::is_floating_point_v<V>)
        return zoq_real_to_integer<T>(value);
    else
        return static_cast<T>(value);
}

// "+=", "-=" and "*=" of a real to an integer: the operation runs on reals.
template <class L, class R, class Operation>
L& zoq_real_operation_assign(L& left, R right, Operation operation) {
    left = zoq_stored_number<L>(operation(left, right));
    return left;
}

// A script object's own compound operator method (opDivAssign, ...) serves where it has one.
#define ZOQ_COMPOUND_ASSIGNMENT(name, method)                                                                          \
    template <class L, class R>                                                                                        \
    decltype(auto) name##_assign(L& left, R right) {                                                                   \
        if constexpr (requires { zoq_deref(left).method##Assign(right); }) {                                          \
            return zoq_deref(left).method##Assign(right);                                                              \
        } else {                                                                                                       \
            left = zoq_stored_number<L>(name(left, right));                                                            \
            return (left);                                                                                             \
        }                                                                                                              \
    }
ZOQ_COMPOUND_ASSIGNMENT(zoq_divide, opDiv)
ZOQ_COMPOUND_ASSIGNMENT(zoq_modulo, opMod)
ZOQ_COMPOUND_ASSIGNMENT(zoq_power, opPow)
ZOQ_COMPOUND_ASSIGNMENT(zoq_shift_left, opShl)
ZOQ_COMPOUND_ASSIGNMENT(zoq_shift_right_logical, opShr)
ZOQ_COMPOUND_ASSIGNMENT(zoq_shift_right_arithmetic, opUShr)
#undef ZOQ_COMPOUND_ASSIGNMENT

template <class T, class V>
constexpr T zoq_numeric_cast(const V& value) {
    if constexpr (zoq_is_handle<V>::value || zoq_is_owned<V>::value) {
        return zoq_numeric_cast<T>(zoq_deref(value));
    } else if constexpr (std::is_floating_point_v<V> && std::is_integral_v<T>) {
        return zoq_real_to_integer<T>(static_cast<double>(value));
    } else if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V>) {
        return static_cast<T>(value);
    } else if constexpr (requires { requires std::is_same_v<std::remove_cvref_t<decltype(value.opImplConv())>, T>; }) {
        return value.opImplConv();
    } else if constexpr (requires { requires std::is_same_v<std::remove_cvref_t<decltype(value.opConv())>, T>; }) {
        return value.opConv();
    } else if constexpr (std::is_base_of_v<zoq_managed_object, V> && requires { static_cast<T>(value); }) {
        return static_cast<T>(value); // a script class's conversions choose the one for T's kind
    } else if constexpr (requires { static_cast<T>(value.opImplConv()); }) {
        return static_cast<T>(value.opImplConv());
    } else if constexpr (requires { value.opConv(); }) {
        return static_cast<T>(value.opConv());
    } else {
        return static_cast<T>(value);
    }
}

// A script object (or a handle of one: a null one raises) converted through the conversion method the
// analysis chose, a member pointer, and its result then to T.
template <class T, class V, class Method>
T zoq_converted_through(const V& value, Method method) {
    if constexpr (zoq_is_handle<V>::value || zoq_is_owned<V>::value)
        return zoq_converted_through<T>(zoq_deref(value), method);
    else
        return zoq_numeric_cast<T>((const_cast<V&>(value).*method)());
}

// Explicit casts: a handle cast yields null when the object is not of the target class.
template <class T, class V>
auto zoq_cast(V&& value) {
    using D = std::remove_cvref_t<V>;
    if constexpr (zoq_is_handle<T>::value && zoq_is_handle<D>::value &&
                  requires(const typename D::element_type& held, T& target) {
                      held.retrieve(target);
                      requires !std::is_same_v<std::remove_cv_t<typename T::element_type>,
                                               std::remove_cv_t<typename D::element_type>>;
                  }) {
        // A var (or any) gives the handle it holds when that is of the target class, else null; cast
        // to its own type, it is itself.
        T result;
        if (value.get()) value.get()->retrieve(result);
        return result;
    } else if constexpr (std::is_same_v<D, var> && (zoq_is_handle<std::remove_cv_t<T>>::value ||
                                                    zoq_is_funcdef<std::remove_cv_t<T>>::value)) {
        // So does a var value (a dictionary's); a funcdef or handle, const or not, names the handle type.
        using H = std::remove_cv_t<T>;
        std::conditional_t<zoq_is_handle<H>::value, H, zoq_handle<H>> result;
        value.retrieve(result);
        return result;
    } else if constexpr (zoq_is_handle<T>::value && (zoq_is_handle<D>::value || zoq_is_owned<D>::value)) {
        return T(zoq_owner_cast<typename T::element_type>(value.shared()));
    } else if constexpr (zoq_is_handle<T>::value && std::is_same_v<D, std::nullptr_t>) {
        return T();
    } else if constexpr (zoq_is_handle<T>::value && std::is_base_of_v<zoq_managed_object, D>) {
        // An object is cast through a handle of it; a temporary becomes a new object first.
        if constexpr (std::is_lvalue_reference_v<V> && requires { zoq_handle_of(value); })
            return zoq_cast<T>(zoq_handle_of(value));
        else
            return zoq_cast<T>(zoq_held_value([&]() { return D(std::move(value)); }));
    } else if constexpr (std::is_arithmetic_v<T>) {
        return zoq_numeric_cast<T>(value);
    } else {
        return static_cast<T>(std::forward<V>(value));
    }
}

template <class X, class Method>
auto zoq_script_ref_cast(X&& x, Method&& method) {
    decltype(auto) value = zoq_field_value(x);
    using D = std::remove_cvref_t<decltype(value)>;
    if constexpr (zoq_is_handle<D>::value) {
        using Result = decltype(method(*value));
        if (!value) return Result{};
        return method(*value);
    } else {
        return method(value);
    }
}

// ---------------------------------------------------------------------------------------------
// Math: the functions that script calls reach as zoq_math::name. Programs are compiled without the
// compiler's built-in versions, so results come from the C library of the target.

namespace zoq_math {
using ::acosf;
using ::asinf;
using ::atan2f;
using ::atanf;
using ::ceilf;
using ::cosf;
using ::floorf;
using ::logf;
inline float powf(float a, float b) { return static_cast<float>(zoq_runtime_pow(a, b)); }
using ::sinf;
using ::sqrtf;
using ::tanf;
using std::abs;
using std::acos;
using std::acosh;
using std::asin;
using std::asinh;
using std::atan;
using std::atan2;
using std::atanh;
using std::cbrt;
using std::ceil;
using std::copysign;
using std::cos;
using std::cosh;
using std::erf;
using std::erfc;
using std::exp;
using std::exp2;
using std::expm1;
using std::fdim;
using std::floor;
using std::fma;
using std::fmax;
using std::fmin;
using std::fmod;
using std::fpclassify;
using std::frexp;
using std::hypot;
using std::ilogb;
using std::ldexp;
using std::log;
using std::log10;
using std::log1p;
using std::log2;
using std::logb;
using std::modf;
using std::nearbyint;
using std::nextafter;
using std::nexttoward;
inline double pow(double base, double exponent) { return zoq_runtime_pow(base, exponent); }
using std::remainder;
using std::remquo;
using std::rint;
using std::scalbn;
using std::sin;
using std::sinh;
using std::sqrt;
using std::tan;
using std::tanh;
using std::trunc;
// The script's out parameters are references.
inline float remquo(float a, float b, int& quo) { return std::remquo(a, b, &quo); }
inline double remquo(double a, double b, int& quo) { return std::remquo(a, b, &quo); }
inline float frexp(float x, int& exp) { return std::frexp(x, &exp); }
inline double frexp(double x, int& exp) { return std::frexp(x, &exp); }
inline float modf(float num, float& iptr) { return std::modf(num, &iptr); }
inline double modf(double num, double& iptr) { return std::modf(num, &iptr); }
} // namespace zoq_math

// The engine's numeric constants: limits and the machine parameters of float and double (the
// exponents of epsilon and of the negative epsilon, exponent bits, rounding mode 5: to nearest,
// gradual underflow; no guard digits), and the time spans in microseconds.
inline constexpr float FLOAT_MAX = std::numeric_limits<float>::max();
inline constexpr float FLOAT_MIN_NORMALIZED = std::numeric_limits<float>::min();
inline constexpr double DOUBLE_MAX = std::numeric_limits<double>::max();
inline constexpr double DOUBLE_MIN_NORMALIZED = std::numeric_limits<double>::min();
inline constexpr int FLOAT_RADIX = std::numeric_limits<float>::radix;
inline constexpr int FLOAT_MANTISSA_DIGITS = std::numeric_limits<float>::digits;
inline constexpr int FLOAT_EPSILON_EXPONENT = 1 - std::numeric_limits<float>::digits;
inline constexpr float FLOAT_EPSILON = std::numeric_limits<float>::epsilon();
inline constexpr int FLOAT_NEG_EPSILON_EXPONENT = -std::numeric_limits<float>::digits;
inline constexpr float FLOAT_NEG_EPSILON = std::numeric_limits<float>::epsilon() / 2;
inline constexpr int FLOAT_EXPONENT_BITS = 8;
inline constexpr int FLOAT_MIN_EXPONENT = std::numeric_limits<float>::min_exponent - 1;
inline constexpr int FLOAT_MAX_EXPONENT = std::numeric_limits<float>::max_exponent;
inline constexpr int FLOAT_ROUNDING_MODE = 5;
inline constexpr int FLOAT_GUARD_DIGITS = 0;
inline constexpr int DOUBLE_RADIX = std::numeric_limits<double>::radix;
inline constexpr int DOUBLE_MANTISSA_DIGITS = std::numeric_limits<double>::digits;
inline constexpr int DOUBLE_EPSILON_EXPONENT = 1 - std::numeric_limits<double>::digits;
inline constexpr double DOUBLE_EPSILON = std::numeric_limits<double>::epsilon();
inline constexpr int DOUBLE_NEG_EPSILON_EXPONENT = -std::numeric_limits<double>::digits;
inline constexpr double DOUBLE_NEG_EPSILON = std::numeric_limits<double>::epsilon() / 2;
inline constexpr int DOUBLE_EXPONENT_BITS = 11;
inline constexpr int DOUBLE_MIN_EXPONENT = std::numeric_limits<double>::min_exponent - 1;
inline constexpr int DOUBLE_MAX_EXPONENT = std::numeric_limits<double>::max_exponent;
inline constexpr int DOUBLE_ROUNDING_MODE = 5;
inline constexpr int DOUBLE_GUARD_DIGITS = 0;
inline constexpr int64 MICROSECONDS = 1;
inline constexpr int64 MILLISECONDS = 1000 * MICROSECONDS;
inline constexpr int64 SECONDS = 1000 * MILLISECONDS;
inline constexpr int64 MINUTES = 60 * SECONDS;
inline constexpr int64 HOURS = 60 * MINUTES;
inline constexpr int64 DAYS = 24 * HOURS;

// The math functions that script calls reach by their own names. Bit counts use the portable
// forms of <bit>; rounding and classification come from the C library of the target.
inline float fp_from_IEEE(uint raw) { return std::bit_cast<float>(raw); }
inline uint fp_to_IEEE(float fp) { return std::bit_cast<uint>(fp); }
inline double fpFromIEEE(uint64 raw) { return std::bit_cast<double>(raw); }
inline uint64 fpToIEEE(double fp) { return std::bit_cast<uint64>(fp); }
inline bool close_to(float a, float b, float epsilon = 0.00001f) { return std::fabs(a - b) <= epsilon; }
inline bool close_to(double a, double b, double epsilon = 0.0000000001) { return std::fabs(a - b) <= epsilon; }
inline float absf(float v) { return std::fabs(v); }
inline float lerp(float a, float b, float c) { return a + (b - a) * c; }
inline double lerp(double a, double b, double c) { return a + (b - a) * c; }
inline float calculate_gamma(float x) { return std::tgamma(x); }
inline double calculate_gamma(double x) { return std::tgamma(x); }
inline float calculate_lgamma(float x) { return std::lgamma(x); }
inline double calculate_lgamma(double x) { return std::lgamma(x); }
inline double dmax(double a, double b) { return std::fmax(a, b); }
inline double dmin(double a, double b) { return std::fmin(a, b); }
// round(value) with one argument is the C library's, rounding halves away from zero.
// The power of ten is built by multiplication, exact up to 1e22 on every target.
inline double round(double value, int precision) {
    if (precision == 0 || !std::isfinite(value)) return std::round(value);
    double scale = 1;
    for (int i = 0; i < (precision < 0 ? -precision : precision) && std::isfinite(scale); i++) scale *= 10;
    if (precision < 0) return std::round(value / scale) * scale;
    const double scaled = value * scale;
    return std::isfinite(scaled) ? std::round(scaled) / scale : value;
}
inline int clamp(int value, int min, int max) { return value < min ? min : value > max ? max : value; }
inline float clamp(float value, float min, float max) { return value < min ? min : value > max ? max : value; }
template <class T> requires std::is_floating_point_v<T> inline bool is_finite(T x) { return std::isfinite(x); }
template <class T> requires std::is_floating_point_v<T> inline bool is_inf(T x) { return std::isinf(x); }
template <class T> requires std::is_floating_point_v<T> inline bool is_nan(T x) { return std::isnan(x); }
template <class T> requires std::is_floating_point_v<T> inline bool is_normal(T x) { return std::isnormal(x); }
template <class T> requires std::is_floating_point_v<T> inline bool is_negative(T x) { return std::signbit(x); }
template <class T> requires std::is_floating_point_v<T> inline bool is_greater(T x, T y) { return std::isgreater(x, y); }
template <class T> requires std::is_floating_point_v<T> inline bool is_greater_equal(T x, T y) {
    return std::isgreaterequal(x, y);
}
template <class T> requires std::is_floating_point_v<T> inline bool is_less(T x, T y) { return std::isless(x, y); }
template <class T> requires std::is_floating_point_v<T> inline bool is_less_equal(T x, T y) {
    return std::islessequal(x, y);
}
template <class T> requires std::is_floating_point_v<T> inline bool is_less_greater(T x, T y) {
    return std::islessgreater(x, y);
}
template <class T> requires std::is_floating_point_v<T> inline bool is_unordered(T x, T y) {
    return std::isunordered(x, y);
}
template <class T> requires std::is_unsigned_v<T> inline int bit_width(const T x) { return std::bit_width(x); }
template <class T> requires std::is_unsigned_v<T> inline int count_leading_zeroes(T x) { return std::countl_zero(x); }
template <class T> requires std::is_unsigned_v<T> inline int count_trailing_zeroes(T x) { return std::countr_zero(x); }
template <class T> requires std::is_unsigned_v<T> inline int count_leading_ones(T x) { return std::countl_one(x); }
template <class T> requires std::is_unsigned_v<T> inline int count_trailing_ones(T x) { return std::countr_one(x); }
template <class T> requires std::is_unsigned_v<T> inline int popcount(T x) { return std::popcount(x); }

// ---------------------------------------------------------------------------------------------
// Evaluation order

template <class... T>
struct zoq_reversed_arguments {
    std::tuple<T&&...> values;
    zoq_reversed_arguments(T&&... v) : values(std::forward<T>(v)...) {}
};
template <class... T>
zoq_reversed_arguments(T&&...) -> zoq_reversed_arguments<T...>;

template <class... T, class F>
auto zoq_call_reversed(zoq_reversed_arguments<T...>&& list, F&& f) -> decltype(auto) {
    return [&]<std::size_t... I>(std::index_sequence<I...>)->decltype(auto) {
        return f(std::forward<std::tuple_element_t<sizeof...(T) - 1 - I, std::tuple<T...>>>(
            std::get<sizeof...(T) - 1 - I>(list.values))...);
    }
    (std::index_sequence_for<T...>{});
}

template <class L, class R>
struct zoq_ordered_operands {
    L&& left;
    R&& right;
};
template <class L, class R>
zoq_ordered_operands(L&&, R&&) -> zoq_ordered_operands<L, R>;

template <class L, class R, class F>
auto zoq_apply_ordered(zoq_ordered_operands<L, R>&& operands, F&& f) -> decltype(auto) {
    return f(std::forward<L>(operands.left), std::forward<R>(operands.right));
}

// The operations of ordered operators whose operands need no conversion: one type for all uses of an
// operator, where a lambda would be a new one at each.
#define ZOQ_ORDERED_OPERATION(name, ...)                                         \
    struct zoq_ordered_##name {                                                  \
        template <class L, class R>                                              \
        constexpr decltype(auto) operator()(L&& zoq_left, R&& zoq_right) const { \
            return (__VA_ARGS__);                                                \
        }                                                                        \
    };
ZOQ_ORDERED_OPERATION(plus, zoq_left + zoq_right)
ZOQ_ORDERED_OPERATION(minus, zoq_left - zoq_right)
ZOQ_ORDERED_OPERATION(multiply, zoq_left * zoq_right)
ZOQ_ORDERED_OPERATION(divide, ::zoq_divide(zoq_left, zoq_right))
ZOQ_ORDERED_OPERATION(modulo, ::zoq_modulo(zoq_left, zoq_right))
ZOQ_ORDERED_OPERATION(power, ::zoq_power(zoq_left, zoq_right))
ZOQ_ORDERED_OPERATION(shift_left, ::zoq_shift_left(zoq_left, zoq_right))
ZOQ_ORDERED_OPERATION(shift_right_logical, ::zoq_shift_right_logical(zoq_left, zoq_right))
ZOQ_ORDERED_OPERATION(shift_right_arithmetic, ::zoq_shift_right_arithmetic(zoq_left, zoq_right))
ZOQ_ORDERED_OPERATION(bit_and, zoq_left & zoq_right)
ZOQ_ORDERED_OPERATION(bit_or, zoq_left | zoq_right)
ZOQ_ORDERED_OPERATION(bit_xor, zoq_left ^ zoq_right)
ZOQ_ORDERED_OPERATION(logical_xor, static_cast<bool>(zoq_left) != static_cast<bool>(zoq_right))
ZOQ_ORDERED_OPERATION(equal, zoq_left == zoq_right)
ZOQ_ORDERED_OPERATION(not_equal, zoq_left != zoq_right)
ZOQ_ORDERED_OPERATION(less, zoq_left < zoq_right)
ZOQ_ORDERED_OPERATION(less_equal, zoq_left <= zoq_right)
ZOQ_ORDERED_OPERATION(greater, zoq_left > zoq_right)
ZOQ_ORDERED_OPERATION(greater_equal, zoq_left >= zoq_right)
#undef ZOQ_ORDERED_OPERATION
