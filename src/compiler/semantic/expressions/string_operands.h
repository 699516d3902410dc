#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::Compiler {

class Expr;
struct CompilationModel;
struct ExprResult;
struct SemanticType;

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

// The conversion of "=" for a string made from a script class value (an initializer, a list
// element); a number's text constructs the string explicitly.
bool select_string_construction(Expr* operand, const ExprResult& value, const std::string& scope, int32_t line,
                                int32_t column, const std::string& file, CompilationModel& model);

// A script object given to a string where the cost rules choose its conversion (a returned value)
// goes through that conversion; through a number or bool, the string is made from the value's text.
void convert_object_to_string_text(Expr* operand, const ExprResult& value, const SemanticType& target,
                                   const CompilationModel& model);

} // namespace ZOQ::Compiler
