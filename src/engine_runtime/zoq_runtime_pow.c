/* pow() of the engine API, the same code on every target: the logarithm and the exponential in
   double-double arithmetic (about 100 bits), so that the result is within one unit in the last
   place and nearly always correctly rounded. Products are split as Dekker does, without fma,
   since fused operations would change the results between targets. */
#include "zoq_runtime.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#pragma STDC FP_CONTRACT OFF

typedef struct {
    double hi, lo;
} dd;

static dd two_sum(double a, double b) {
    const double s = a + b, v = s - a;
    return (dd){s, (a - (s - v)) + (b - v)};
}

static dd quick_two_sum(double a, double b) {
    const double s = a + b;
    return (dd){s, b - (s - a)};
}

/* The exact product of two doubles whose magnitudes keep the halves finite. */
static dd two_product(double a, double b) {
    const double split = 134217729.0; /* 2^27 + 1 */
    const double ta = split * a, a_hi = ta - (ta - a), a_lo = a - a_hi;
    const double tb = split * b, b_hi = tb - (tb - b), b_lo = b - b_hi;
    const double p = a * b;
    return (dd){p, ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo};
}

static dd dd_add(dd a, dd b) {
    const dd s = two_sum(a.hi, b.hi), t = two_sum(a.lo, b.lo);
    const dd u = quick_two_sum(s.hi, s.lo + t.hi);
    return quick_two_sum(u.hi, u.lo + t.lo);
}

static dd dd_mul(dd a, dd b) {
    const dd p = two_product(a.hi, b.hi);
    return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

static dd dd_mul_double(dd a, double b) {
    const dd p = two_product(a.hi, b);
    return quick_two_sum(p.hi, p.lo + a.lo * b);
}

static dd dd_div(dd a, dd b) {
    const double q1 = a.hi / b.hi;
    const dd r = dd_add(a, dd_mul_double(b, -q1));
    const double q2 = r.hi / b.hi;
    const dd r2 = dd_add(r, dd_mul_double(b, -q2));
    return dd_add(quick_two_sum(q1, q2), (dd){r2.hi / b.hi, 0});
}

static dd dd_scale(dd a, double power_of_two) { return (dd){a.hi * power_of_two, a.lo * power_of_two}; }

static const dd ln2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};

/* log(x) for a finite x > 0: k ln 2 + 2 atanh(s), s = (m - 1) / (m + 1), m in [sqrt(1/2), sqrt(2)),
   with atanh(s) = s (1 + z/3 + z^2/5 + ...), z = s^2 <= 0.0295. */
static dd dd_log(double x) {
    int k = 0;
    double m = frexp(x, &k);
    if (m < 0x1.6a09e667f3bcdp-1) m *= 2, k--;
    const dd s = dd_div((dd){m - 1, 0}, two_sum(m, 1));
    const dd z = dd_mul(s, s);
    /* The terms from z^5 on are below 2^-25 of the sum: double is enough for them. */
    double tail = 0;
    for (int n = 41; n >= 11; n -= 2) tail = tail * z.hi + 1.0 / n;
    dd series = {tail, 0};
    for (int n = 9; n >= 1; n -= 2) series = dd_add(dd_mul(series, z), dd_div((dd){1, 0}, (dd){n, 0}));
    return dd_add(dd_mul_double(ln2, k), dd_scale(dd_mul(s, series), 2));
}

/* exp(t) for |t| below about 746: 2^n exp(r), r = t - n ln 2, exp(r) = (exp(r / 256))^256. */
static double dd_exp(dd t) {
    if (t.hi > 709.8) return HUGE_VAL;
    if (t.hi < -745.2) return 0;
    const double n = floor(t.hi / ln2.hi + 0.5);
    const dd r = dd_scale(dd_add(t, dd_mul_double(ln2, -n)), 0x1p-8);
    /* e = exp(r) - 1 = r (1 + r/2 (1 + r/3 (1 + ...))), |r| < 2^-9. */
    dd e = {1, 0};
    for (int i = 10; i >= 2; i--) e = dd_add((dd){1, 0}, dd_div(dd_mul(r, e), (dd){i, 0}));
    e = dd_mul(r, e);
    for (int i = 0; i < 8; i++) e = dd_add(dd_scale(e, 2), dd_mul(e, e));
    const dd v = dd_add((dd){1, 0}, e);
    return scalbn(v.hi + v.lo, (int)n);
}

double zoq_runtime_pow(double x, double y) {
    if (y == 0 || x == 1) return 1;
    if (isnan(x) || isnan(y)) return x + y;
    if (isinf(y)) {
        const double size = fabs(x);
        return size == 1 ? 1 : (size < 1) == (y < 0) ? HUGE_VAL : 0;
    }
    const int integral = trunc(y) == y, odd = integral && fabs(y) < 0x1p53 && fmod(y, 2) != 0;
    if (x == 0) return y < 0 ? (odd ? copysign(HUGE_VAL, x) : HUGE_VAL) : (odd ? x : 0);
    if (isinf(x)) {
        const double size = y < 0 ? 0 : HUGE_VAL;
        return x < 0 && odd ? -size : size;
    }
    double sign = 1;
    if (x < 0) {
        if (!integral) return NAN;
        if (odd) sign = -1;
        x = -x;
    }
    /* |y log x| passes 746 for every x other than 1: the result overflows or underflows. */
    if (fabs(y) > 0x1p64) return (x > 1) == (y > 0) ? HUGE_VAL : 0;
    return sign * dd_exp(dd_mul_double(dd_log(x), y));
}
