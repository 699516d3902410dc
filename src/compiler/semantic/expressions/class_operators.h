#pragma once

#include <optional>
#include <string>
#include <utility>

#include "frontend/token.h"
#include "semantic/expr_result.h"

namespace ZOQ::Compiler {

class BinaryExpr;
class PostfixExpr;
class UnaryExpr;
class Expr;
struct ClassInfo;
struct CompilationModel;
struct FunctionInfo;
struct SemanticType;

// The class's own opAssign taking the class, not as an output; `declares_assignment` tells
// whether it declares any opAssign (always with always_impl_default_copy 2).
// A read-only or temporary object given to a copy operation's non-const reference: passed as a
// copy, as an "&in" parameter takes it.
void pass_copy_to_mutable_reference(Expr& operand, const ExprResult& value);
// "=" gives a copy assignment of a non-const reference a temporary itself, and the object behind a
// handle or a read-only one as a copy.
void pass_to_mutable_copy_assignment(Expr& operand, const ExprResult& value);

const FunctionInfo* find_copy_assign_method(const ClassInfo& record, const CompilationModel& model,
                                            bool& declares_assignment);

// The class itself (not its bases) declares opImplConv or opImplCast.
bool has_implicit_conversion_method(const ClassInfo& record, const CompilationModel& model);

// The C++ type of an operation between integers of different signedness, or empty: a constant
// operand gives way to the other's signedness.
std::string mixed_sign_type(const BinaryExpr& binary, const SemanticType& a, const SemanticType& b);

// A script object (value or handle) taken as a number of that type: the operand is written through
// the opImplConv giving that type, else through the widest one, converted; unchanged without one.
void convert_object_to_number(Expr& operand, const ExprResult& object, const SemanticType& number,
                              const std::string& scope, const CompilationModel& model);

// The class of the type has an implicit conversion method that gives a string.
bool converts_to_string(const SemanticType& type, const CompilationModel& model);

// A plain value of a script class whose hierarchy declares neither opImplConv
// nor opConv.
bool lacks_conversion_operators(const SemanticType& type, const std::string& scope, const CompilationModel& model);

// An index expression whose object has a recorded type that is not an array.
bool is_non_array_index_expression(const Expr* expression, const CompilationModel& model);

// A binary operator on a value or handle of a class (script or engine), served by an
// operator method: its result is the method's return type (the left operand's method, else
// the right operand's reversed one), else the left operand's type. A handle of a script
// class whose object the method takes is dereferenced. Empty when no operand is such an object.
std::optional<ExprResult> class_operator_result(BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                                                const std::string& scope, const CompilationModel& model);

// The operand that an &inout parameter of the chosen operator method takes although it is a constant,
// read-only or of another type (the method is chosen by class_operator_result); null when there is none.
const Expr* constant_reference_operand(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right);

// A const script method chosen beside a non-const overload of its name: C++ would weigh the receiver's
// constness against the arguments, so the call runs on a const view of the object.
bool needs_const_receiver(const FunctionInfo& method, const ExprResult& receiver, const std::string& scope,
                          const CompilationModel& model);

// A number given for a number parameter of another type converts to it, so that C++ reaches the
// chosen method; false for any other value.
bool convert_to_number_parameter(Expr& operand, const ExprResult& value, const SemanticType& parameter);

// The script method has other script overloads of its name on the receiver's class, also ones
// that differ from it only in constness: C++ would choose among them by its own rules.
bool has_script_overloads(const FunctionInfo& method, const ExprResult& receiver, const std::string& scope,
                          const CompilationModel& model);

// The script method has an overload of its name that differs from it in constness.
bool has_overload_of_other_constness(const FunctionInfo& method, const ExprResult& receiver, const std::string& scope,
                                     const CompilationModel& model);

// An operator that an operator method of a class may serve (no assignment).
bool is_class_operator(const BinaryExpr& binary);

// "==" or "!=" between an operand written with "@" and a number, bool or string.
bool compares_identity_with_value(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right);
// The number type a plain operand compares as: its own for a number or bool, int for an enum value;
// empty for any other operand.
std::string compared_number_name(const ExprResult& operand, const CompilationModel& model);

// "==" or "!=" between two values or handles of script classes or interfaces, or one of them and a
// number, bool, enum value or string, neither written with "@" nor null, where neither side has an opEquals or opCmp
// method that may take the other: the comparison has no operator. So too "<", "<=", ">" and ">="
// between such an object and a number or bool that no opCmp may take.
bool lacks_comparison_method(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                             const std::string& scope, const CompilationModel& model);

// An operator between a script object and an array or dictionary where no operator method of the
// object's class (for "==" an opEquals or opCmp, for "<" and its kin an opCmp, otherwise the
// operator's method or, for an object on the right, its "_r" form) takes the container.
bool lacks_container_operator_method(const BinaryExpr& binary, const ExprResult& object, const ExprResult& container,
                                     bool object_left, const std::string& scope, const CompilationModel& model);

// The number type a script object (value or handle) compares as through its opImplConv
// methods: the most precise one's, a narrow integer's widened to int or uint. Empty without one.
std::optional<std::string> comparison_number_type(const ExprResult& object, const std::string& scope,
                                                  const CompilationModel& model);

// An arithmetic or bitwise operator between two script objects whose classes have operator methods
// of its name (their own or a mixin's), none of which may take the other operand; or a bitwise
// operator or shift between two that have none of its name.
bool lacks_arithmetic_method(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                             const std::string& scope, const CompilationModel& model);

// An arithmetic, bitwise or shift operator between a script object without conversion methods and a
// number, where no operator method of the object (the reversed one when the object is on the right)
// may take the number: the object's class.
const ClassInfo* lacks_number_operator_method(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                                              const std::string& scope, const CompilationModel& model);

// A script object that converts to a number beside a bool in a bitwise operator or shift, or on the
// left of a shift, where no operator method of the object (the reversed one when the object is on the
// right) may take the other operand.
bool lacks_converted_operator_method(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                                     const std::string& scope, const CompilationModel& model);

// A compound assignment to an object served by its opAddAssign (and kin): as for the binary
// operators, a script handle is dereferenced and a handle parameter takes a constructed object.
void pass_compound_operands(BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                            const std::string& scope, const CompilationModel& model);
// "=" to a script object whose chosen opAssign writes its parameter (&out, or a non-const &inout):
// the value is passed as to any operator method taking it so. False for any other assignment.
bool pass_written_assignment_operand(BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                                     const std::string& scope, const CompilationModel& model);
// A compound assignment to an array, or to a script object without an operator method of its name
// that may take the other operand (a script object of another class must convert to its parameter).
bool lacks_compound_method(const BinaryExpr& binary, const ExprResult& left, const ExprResult& right,
                           const std::string& scope, const CompilationModel& model);

// The compound assignment method of a script or engine object that the right operand chooses; its
// return type is the assignment's result (a const reference gives a const result).
const FunctionInfo* compound_assignment_method(const BinaryExpr& binary, const ExprResult& left,
                                               const ExprResult& right, const std::string& scope,
                                               const CompilationModel& model);

// The operand that the chosen operator method of a script object takes as a copy its class cannot make
// (see copied_without_default_constructor), with that class; nulls for none.
std::pair<const Expr*, const ClassInfo*> uncopyable_operator_argument(const BinaryExpr& binary, const ExprResult& left,
                                                                      const ExprResult& right, const std::string& scope,
                                                                      const CompilationModel& model);

// "-", "~", "++" and "--" (prefix) on an object served by opNeg, opCom, opPreInc or opPreDec: the method's return type,
// the handle of a script object dereferenced. Empty otherwise.
std::optional<ExprResult> class_unary_result(UnaryExpr& unary, const ExprResult& operand, const std::string& scope,
                                             const CompilationModel& model);

// The operator method of "-", "~", "++" or "--" (prefix): "opNeg" and its kin; null for another operator.
const char* unary_method_name(TokenKind op);

// A const script object (not a conditional, which gives a copy) whose class has parameterless methods of
// that name, none of them const.
bool lacks_const_method(const char* name, const Expr* node, const ExprResult& operand, const std::string& scope,
                        const CompilationModel& model);

// "++" and "--" (postfix) on an object served by opPostInc or opPostDec, as for the prefix forms.
std::optional<ExprResult> class_postfix_result(PostfixExpr& postfix, const ExprResult& operand,
                                               const std::string& scope, const CompilationModel& model);

// Evaluating the expression calls a method of a script class that its syntax does not show: an
// operator method ("a < b", "-a", "a[i]") or a property accessor. Calls, lambdas and brace lists
// are not entered.
bool calls_hidden_method(const Expr* expression, const std::string& scope, const CompilationModel& model);

// The type of an expression as messages show it: "const int", "Foo&".
std::string expression_type_text(const Expr* expression, const ExprResult& result);

} // namespace ZOQ::Compiler
