#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_floating_point_rows(Rows& rows) {
    add_rows(rows, NativeForm::script_name,
             {
                 {"double logb(double x)"},
                 {"float logb(float x)"},
                 {"double nearbyint(double x)"},
                 {"float nearbyint(float x)"},
                 {"double nexttoward(double from, double to)"},
                 {"float nexttoward(float from, double to)"},
                 {"double scalbn(double x, int exp)"},
                 {"float scalbn(float x, int exp)"},
                 {"float fp_from_IEEE(uint raw)"},
                 {"uint fp_to_IEEE(float fp)"},
                 {"double fpFromIEEE(uint64 raw)"},
                 {"uint64 fpToIEEE(double fp)"},
                 {"bool close_to(float a, float b, float epsilon = 0.00001f)"},
                 {"bool close_to(double a, double b, double epsilon = 0.0000000001)"},
                 {"float absf(float v)"},
                 {"float remquo(float a, float b, int&out quo)"},
                 {"double remquo(double a, double b, int&out quo)"},
                 {"float lerp(float a, float b, float c)"},
                 {"double lerp(double a, double b, double c)"},
                 {"float logf(float a)"},
                 {"float powf(float a, float b)"},
                 {"float sqrtf(float a)"},
                 {"float sinf(float x)"},
                 {"float cosf(float x)"},
                 {"float tanf(float x)"},
                 {"float asinf(float x)"},
                 {"float acosf(float x)"},
                 {"float atanf(float x)"},
                 {"float atan2f(float y, float x)"},
                 {"float calculate_gamma(float x)"},
                 {"double calculate_gamma(double x)"},
                 {"float calculate_lgamma(float x)"},
                 {"double calculate_lgamma(double x)"},
                 {"float ceilf(float x)"},
                 {"float floorf(float x)"},
                 {"float modf(float num, float&out iptr)"},
                 {"double modf(double num, double&out iptr)"},
                 {"float scalbn(float x, int64 exp)"},
                 {"double scalbn(double x, int64 exp)"},
                 {"double dmax(double a, double b)"},
                 {"double dmin(double a, double b)"},
                 {"int fpclassify(float x)", "zoq_vusk_fpclassify"},
                 {"int fpclassify(double x)", "zoq_vusk_fpclassify"},
             });
    for (std::string_view name : {"is_inf", "is_nan", "is_normal", "is_negative"})
        add_expanded_rows(rows, NativeForm::script_name, name, {"bool $(float x)", "bool $(double x)"});
    for (std::string_view name :
         {"is_greater", "is_greater_equal", "is_less", "is_less_equal", "is_less_greater", "is_unordered"})
        add_expanded_rows(rows, NativeForm::script_name, name,
                          {"bool $(float x, float y)", "bool $(double x, double y)"});
    for (std::string_view type : {"uint8", "uint16", "uint32", "uint64"})
        add_expanded_rows(rows, NativeForm::script_name, type,
                          {
                              "int bit_width(const $ x)",
                              "int count_leading_zeroes($ x)",
                              "int count_trailing_zeroes($ x)",
                              "int count_leading_ones($ x)",
                              "int count_trailing_ones($ x)",
                              "int popcount($ x)",
                          });
}

void add_elementary_math_rows(Rows& rows) {
    add_rows(
        rows, NativeForm::zoq,
        {
            {"double abs(double value)", "llvm.fabs.f64"},
            {"double floor(double value)", "llvm.floor.f64"},
            {"double ceil(double value)", "llvm.ceil.f64"},
            {"double round(double value, int precision = 0)"},
            {"double trunc(double value)", "llvm.trunc.f64"},
            {"double sqrt(double value)", "llvm.sqrt.f64"},
            {"double sin(double value)", "llvm.sin.f64"},
            {"double cos(double value)", "llvm.cos.f64"},
            {"double pow(double base, double exponent)", "llvm.pow.f64"},
            {"double log(double value)", "llvm.log.f64"},
            {"double log2(double value)", "llvm.log2.f64"},
            {"double log10(double value)", "llvm.log10.f64"},
            {"double exp(double value)", "llvm.exp.f64"},
            {"double exp2(double value)", "llvm.exp2.f64"},
            {"double atan2(double y, double x)"},
            {"double atan(double value)"},
            {"int clamp(int value, int min, int max)"},
            {"float clamp(float value, float min, float max)"},
            {"vector rotate(const vector& in point, const vector& in origin, double theta, bool maintain_z = true)"},
        });
}

void add_expression_rows(Rows& rows) { add_bound_rows(rows, {{2184, "double tinyexpr(const string &in expression)"}}); }

} // namespace ZOQ::Compiler::global_rows
