#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class Expr;
struct CompilationModel;
struct ExprResult;

// Width in bits and signedness of the ten sized integer names ("int8" ..
// "uint64", "int", "uint"); false for every other name.
bool integer_type_range(const std::string& name, int32_t& width, bool& is_unsigned);

// As integer_type_range for a plain type, in bytes.
bool integer_type_info(const SemanticType& type, int32_t& width_bytes, bool& is_signed);

// Plain types only. Integers are the fifteen integer names (size_t, char,
// short and long too) and enums: engine enums, and enums of the model under
// analysis by their full or last name.
bool is_integer_type(const SemanticType& type);
bool is_floating_type(const SemanticType& type);
bool is_numeric_type(const SemanticType& type);
bool type_is_named(const SemanticType& type, const std::string& name);

enum class LiteralStatus : int32_t { value, not_integer, out_of_range };

// The one reading of integer literal texts: decimal unless the text starts
// with "0b", "0o", "0d" or "0x" (either case), "'" and "_" between digits
// skipped. A value beyond uint64 is out_of_range, never wrapped.
struct IntegerLiteral {
    LiteralStatus status = LiteralStatus::not_integer;
    uint64_t bits = 0;
    bool decimal = true;
    bool is_unsigned = false;
    int32_t width = 32; // of the literal's own type
};

IntegerLiteral read_integer_literal(const std::string& text);
// The same for a literal that may end in suffix letters ("L U" after a hexadecimal one, "D F L U"
// after a decimal one, either case): the value of the text before them, a uint (the value's low 32
// bits) when a "U" is among them. Constant evaluation takes no suffixed literal.
IntegerLiteral read_suffixed_integer_literal(const std::string& text);

// "int", "int64", "uint" or "uint64" for a literal that has a value.
std::string integer_literal_type(const IntegerLiteral& literal);

constexpr const char* literal_range_error = "integer literal is outside the supported uint64 range";

// A compile-time constant: a float (value) or an integer (bits of a
// `width`-bit type, not reduced to the width).
struct ConstantResult {
    bool is_float = false;
    double value = 0;
    bool is_unsigned = false;
    int32_t width = 0;
    int64_t bits = 0;
    bool valid = false;
    bool overflow = false; // set, without a value, on a "**" of two constants that overflows
};

// Literals, integer and real conversions ("int8(x)", "double(x)") and unary
// "+ - ~" of constants, "+ - * / % ** & | ^ << >> >>>" of two constants and
// const variables with an initializer and enum values (ints), named by an identifier or a scope
// access, in their declared type (through the model's expression results), up
// to 16 levels deep. Integer results take the type the checker recorded; an
// integer division that raises has no value, nor has a real one by 0.0; by -0.0 it gives 0.
// "**" follows zoq_power, a real's conversion to an integer zoq_real_to_integer.
ConstantResult evaluate_constant(const Expr* expression, const CompilationModel& model, int32_t depth = 0);
// A constant converted to the named integer or real type; none for any other name.
ConstantResult converted_to(const ConstantResult& value, const std::string& type_name);
double constant_as_double(const ConstantResult& constant);
// An integer constant converted to the integer type of `width` bits, extended to 64.
int64_t constant_integer_bits(const ConstantResult& constant, int32_t width, bool is_unsigned);
std::optional<int32_t> constant_top_bit(const CompilationModel& model, const Expr* expression);

// The value, modulo 2^64, of an integer literal or of "+ - *" and unary "+ -" of such values and
// their conversions ("uint(7)", truncated to the width of an unsigned type); none for anything else.
std::optional<uint64_t> evaluate_integer_literal(const Expr* expression);

// True for a number literal whose value is zero.
bool is_zero_literal(const Expr* expression);

// Whether a divisor is a constant zero: an integer 0 of its type or a real +0.0 (a division by -0.0 is
// left to run time); none while it is no constant, or names constants not yet compiled.
std::optional<bool> is_zero_divisor(const Expr* divisor, const CompilationModel& model);

// The result type of an operation between integers of different signedness,
// or empty.
std::string mixed_sign_result_type(const SemanticType& left, const SemanticType& right, bool left_constant,
                                   bool right_constant);

// The type of an arithmetic or bitwise operation on two numbers; `mixed` is the type an operation
// between integers of different signedness runs in, or empty.
SemanticType arithmetic_type(const std::string& mixed, const ExprResult& left, const ExprResult& right);

// Operand tests of the operator checks.
bool is_plain_type_named(const ExprResult& result, const std::string& name);
bool is_basic_operand_type(const ExprResult& result);
bool is_numeric_operand_type(const ExprResult& result);
std::string operand_display_name(const ExprResult& result, const Expr* expression);

// The name a script class operand without any operator method is shown by
// ("Foo", "const Foo@&": const, handle, assignable), or none.
std::optional<std::string> operator_less_class_description(const CompilationModel& model, const std::string& scope,
                                                           const ExprResult& result);

} // namespace ZOQ::Compiler
