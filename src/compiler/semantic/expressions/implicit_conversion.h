#pragma once

#include <cstdint>
#include <string>

#include "semantic/analysis_context.h"
#include "semantic/expr_result.h"

namespace ZOQ::Compiler {

class Expr;
struct CompilationModel;

// Where a value is converted: a variable and a list element are reached through a reference, a
// returned value is not (the messages show the difference).
enum ConversionSite : int32_t {
    conversion_into_variable = 0,
    conversion_into_element = 1,
    conversion_into_return = 2,
    conversion_into_assigned = 3, // the variable an assignment writes
};

// Errors for the conversions that are never implicit: the null handle,
// strings and integers into enums, numbers and bools into each other, and
// into arrays of any kind, an array into an array of another element type,
// a value into an object or handle of a class that takes no such value; each
// element of a brace list likewise. A returned value into a number or enum is
// left to its return statement.
void check_implicit_conversion(const AnalysisContext& context, const Expr* expression, const ExprResult& value,
                               const SemanticType& target, CompilationModel& model,
                               ConversionSite site = conversion_into_variable);

// The value as conversion messages show it: an object or handle through its reference, a
// constructed object as its new handle (one made from a single value as an object), the null
// handle as "<null handle>"; constants are const when asked.
std::string conversion_source_text(const Expr* expression, const ExprResult& value, const CompilationModel& model,
                                   bool constants_as_const);

// Warns when an implicit numeric conversion can change the value. Constants
// are evaluated when `check_value` is set; `line` 0 places the warning at
// the expression.
void check_constant_narrowing(const AnalysisContext& context, const Expr* expression, const ExprResult& value,
                              const SemanticType& target, CompilationModel& model, bool check_value, int32_t line,
                              int32_t column);

// An argument that an &inout or &out parameter writes other than directly: a string that no variable
// holds is passed as a copy; a number variable of another type given to an &out number (or an object
// variable to an &out handle of its class) is written through a temporary of the parameter's type
// converted back (a real truncated into an integer); the write-back into an enum variable, or into a
// variable of a class derived from the parameter's, is refused.
void pass_written_argument(Expr* argument, const ExprResult& value, const SemanticType& type,
                           const std::string& fallback_file, const std::string& scope, CompilationModel& model);

// An array, dictionary or grid handle given where such a value is wanted gives its object (a null
// handle raises).
void dereference_array_handle(Expr* expression, const ExprResult& value, const SemanticType& target);

// An overloaded script function given for a funcdef handle names the overload of the funcdef's
// signature.
void choose_funcdef_overload(Expr* expression, const ExprResult& value, const SemanticType& target,
                             const CompilationModel& model);

// A handle given a value that a constructor of its script class takes holds a new object made from it.
void construct_handle_target(Expr* expression, const ExprResult& value, const SemanticType& target,
                             const CompilationModel& model);

// A script object (or a handle to one) that converts to a number is converted explicitly: C++ would
// reach the target through the handle only from the class's first conversion's exact type.
void convert_script_object_to_number(Expr* expression, const ExprResult& value, const SemanticType& target,
                                     const CompilationModel& model);

// Records on the node the implicit cast operator (and a number conversion) that converts the value's
// class to the target.
void record_implicit_cast(Expr* expression, const ExprResult& value, const SemanticType& target,
                          const CompilationModel& model);
// Only the opImplCast method of that conversion.
void record_cast_method(Expr* expression, const ExprResult& value, const SemanticType& target,
                        const CompilationModel& model);

// A string element: a string value indexed once.
bool is_string_element(const Expr* expression, const CompilationModel& model);
// A string element, or a conditional with one as a branch.
bool gives_string_element(const Expr* expression, const CompilationModel& model);

// The string elements that a number target takes, through conditionals and
// brace lists too, are read as their byte values; a real that an integer
// target takes converts as an explicit conversion does.
void read_string_elements_as_bytes(Expr* expression, const SemanticType& target, const CompilationModel& model);

// A string element passed to an output parameter of its own type, uint8, is
// written back through a byte slot.
void pass_written_string_element(Expr* expression, const SemanticType& target, const CompilationModel& model);

// A brace list that initialises an array of handles or of script class
// values: the elements' wrapping flags, and the constructor calls among the
// elements adopted by the array; nested lists likewise.
void annotate_array_literal(const SemanticType& target, Expr* expression, const CompilationModel& model);

} // namespace ZOQ::Compiler
