/* tinyexpr(): the value of an arithmetic expression. Numbers (also "1e3" and ".5"), + - * / % ^
   (power, right-associative and above unary minus: -2^2 is -4), parentheses, the constants pi
   and e and the functions of one or two arguments below. Text that is no such expression raises
   an error naming the position. */
#include "zoq_runtime.h"

#include <math.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* `at` moves from `text` towards `end`. The text is bounded by `end`, not by a NUL, so each read
   of `*at` is preceded by a bounds check. Once set, `failed` stays set. */
struct parser {
    const char *text, *at, *end;
    bool failed;
};

/* tgamma(n + 1) is n!, so fac(4) is tgamma(5) = 24. Above 170 the result overflows to infinity. */
static double fac(double n) { return n < 0 || n != floor(n) ? NAN : tgamma(n + 1); }
/* ncr(5, 2) is 120 / (2 * 6) = 10. With r above n, fac(n - r) is NAN and so is the result. */
static double ncr(double n, double r) { return fac(n) / (fac(r) * fac(n - r)); }
static double npr(double n, double r) { return fac(n) / fac(n - r); }
static double mod(double a, double b) { return fmod(a, b); }

/* `arity` tells which of the two pointers is set. Names must be lower-case letters and digits
   starting with a letter, as primary() scans nothing else. "log" is the base-10 logarithm, "ln"
   the natural one. */
static const struct {
    const char* name;
    int arity;
    double (*one)(double);
    double (*two)(double, double);
} functions[] = {
    {"abs", 1, fabs, NULL},    {"acos", 1, acos, NULL},   {"asin", 1, asin, NULL},   {"atan", 1, atan, NULL},
    {"atan2", 2, NULL, atan2}, {"ceil", 1, ceil, NULL},   {"cos", 1, cos, NULL},     {"cosh", 1, cosh, NULL},
    {"exp", 1, exp, NULL},     {"fac", 1, fac, NULL},     {"floor", 1, floor, NULL}, {"ln", 1, log, NULL},
    {"log", 1, log10, NULL},   {"log10", 1, log10, NULL}, {"ncr", 2, NULL, ncr},     {"npr", 2, NULL, npr},
    {"pow", 2, NULL, pow},     {"sin", 1, sin, NULL},     {"sinh", 1, sinh, NULL},   {"sqrt", 1, sqrt, NULL},
    {"tan", 1, tan, NULL},     {"tanh", 1, tanh, NULL},
};

static void skip_blanks(struct parser* p) {
    while (p->at < p->end && (*p->at == ' ' || *p->at == '\t' || *p->at == '\n' || *p->at == '\r')) p->at++;
}

/* Blanks are skipped even when the character does not match; the character itself is consumed only
   on a match. */
static bool take(struct parser* p, char c) {
    skip_blanks(p);
    if (p->at < p->end && *p->at == c) return p->at++, true;
    return false;
}

/* The flag, not the NAN, marks a failure: sqrt(-1) is NAN too, yet a valid expression. */
static double fail(struct parser* p) {
    p->failed = true;
    return NAN;
}

static double sum(struct parser* p);

static double primary(struct parser* p) {
    skip_blanks(p);
    const char* start = p->at;
    if (p->at < p->end && (*p->at == '.' || (*p->at >= '0' && *p->at <= '9'))) {
        char number[64];
        size_t length = 0;
        /* A sign belongs to the number only right after an "e", so "1e-3+2" stops at the "+".
           Reading at[-1] stays inside the text because the first character is a digit or a point. */
        while (p->at < p->end && length < sizeof number - 1 &&
               (strchr("0123456789.", *p->at) || ((*p->at == 'e' || *p->at == 'E') && p->at + 1 < p->end) ||
                ((*p->at == '+' || *p->at == '-') && (p->at[-1] == 'e' || p->at[-1] == 'E'))))
            number[length++] = *p->at++;
        number[length] = 0;
        char* used;
        const double value = strtod(number, &used);
        /* strtod must use up all that was copied. "1.2.3" stops after "1.2", and the error names
           character 4. */
        if ((size_t)(used - number) != length) return p->at = start + (used - number), fail(p);
        return value;
    }
    if (take(p, '(')) {
        const double value = sum(p);
        return take(p, ')') ? value : fail(p);
    }
    while (p->at < p->end && ((*p->at >= 'a' && *p->at <= 'z') || (*p->at >= '0' && *p->at <= '9' && p->at > start)))
        p->at++;
    const size_t length = (size_t)(p->at - start);
    if (length == 2 && !memcmp(start, "pi", 2)) return 3.14159265358979323846;
    if (length == 1 && *start == 'e') return 2.71828182845904523536;
    for (size_t i = 0; length && i < sizeof functions / sizeof *functions; i++) {
        /* Comparing the length first keeps "log" from matching the start of "log10". */
        if (strlen(functions[i].name) != length || memcmp(functions[i].name, start, length)) continue;
        if (!take(p, '(')) return fail(p);
        const double a = sum(p);
        if (functions[i].arity == 1) return take(p, ')') ? functions[i].one(a) : fail(p);
        if (!take(p, ',')) return fail(p);
        const double b = sum(p);
        return take(p, ')') ? functions[i].two(a, b) : fail(p);
    }
    /* Back to the start of the unknown name, so that "2+foo(1)" is reported at character 3. */
    p->at = start;
    return fail(p);
}

static double unary(struct parser* p);

/* The exponent may carry a sign of its own: 2^-1 is 0.5. */
static double power(struct parser* p) {
    const double base = primary(p);
    /* Going through unary() makes the operator right-associative: 2^3^2 is 2^9 = 512. */
    return !p->failed && take(p, '^') ? pow(base, unary(p)) : base;
}

static double unary(struct parser* p) {
    if (take(p, '-')) return -unary(p);
    if (take(p, '+')) return unary(p);
    return power(p);
}

/* Works from left to right: 12/4*3 is 9. Division by zero follows floating-point rules and is no
   parse failure. */
static double product(struct parser* p) {
    double value = unary(p);
    for (;;) {
        if (take(p, '*'))
            value *= unary(p);
        else if (take(p, '/'))
            value /= unary(p);
        else if (take(p, '%'))
            value = mod(value, unary(p));
        else
            return value;
    }
}

/* Each operand is a whole product, so 10-4-3 is 3 and 1+2*3 is 7. */
static double sum(struct parser* p) {
    double value = product(p);
    for (;;) {
        if (take(p, '+'))
            value += product(p);
        else if (take(p, '-'))
            value -= product(p);
        else
            return value;
    }
}

ZOQ_RUNTIME_ENTRY(zoq_bind_2184) {
    (void)zoq_count;
    const struct zoq_bind_text* text = zoq_args[0];
    struct parser p = {text->data, text->data, text->data + text->size, false};
    const double value = sum(&p);
    skip_blanks(&p);
    /* Text left over is an error as well: "1 2" parses 1 and then stops at character 3. Empty text
       fails in primary() at character 1. */
    if (p.failed || p.at != p.end) {
        char message[160];
        snprintf(message, sizeof message, "the expression is invalid at character %zu", (size_t)(p.at - p.text) + 1);
        return zoq_runtime_fail(message);
    }
    *(double*)zoq_result = value;
    return 0;
}
