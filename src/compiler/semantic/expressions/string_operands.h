#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::Compiler {

class Expr;
struct CompilationModel;
struct ExprResult;

// Which string overload a script class operand reaches and how.
enum StringOperandMode : int32_t {
    string_assign = 0,       // "=" into a string, a string's initializer
    string_add_assign = 1,   // "+=" on a string
    string_add = 2,          // string + operand; "+=" on a property or indexed accessor
    string_add_reversed = 3, // operand + string
};

// Chooses the implicit conversion of a script class operand for the string
// overload and records it in the operand's string_operand slots; reports a
// tie at the given position. False when the operand is a script object that
// has neither a conversion nor an operator method for the string.
bool select_string_operand_conversion(Expr* operand, const ExprResult& value, StringOperandMode mode,
                                      const std::string& scope, int32_t line, int32_t column, const std::string& file,
                                      CompilationModel& model);

} // namespace ZOQ::Compiler
