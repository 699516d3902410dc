#pragma once

#include <string>

namespace ZOQ::Compiler {

class BinaryExpr;
class Expr;
struct AnalysisContext;
struct CompilationModel;
struct ExprResult;

// Refuses arithmetic and comparisons that have no meaning: with void, on
// bool, between operator-less script classes, between string literals.
void resolve_binary_operator(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                             const ExprResult& right, const std::string& scope, CompilationModel& model);

// Refuses an operator, compound assignments included, between null and a number, bool, enum or
// string: only handles compare with null. True when it reported.
bool check_null_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                        const ExprResult& right, const std::string& scope, CompilationModel& model);

// Refuses a string operand of a compound assignment, bitwise operator or shift whose other side is a
// number.
void check_string_number_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                 const ExprResult& right, CompilationModel& model);

// Refuses a float or double operand of a bitwise operator, or on the left of a shift (the right one
// is converted), compound assignments included.
void check_floating_integer_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                    const ExprResult& right, CompilationModel& model);

// Refuses a string beside a var in an operator other than "+", a comparison or a string repeated by
// "*", compound assignments included. True when it reported.
bool check_string_var_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                              const ExprResult& right, CompilationModel& model);

// Refuses a var operand of a bitwise operator or shift, compound assignments included: a var may
// hold a real or a string, which no integer operation takes. True when it reported.
bool check_var_integer_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                               const ExprResult& right, CompilationModel& model);

// Refuses a funcdef handle (not written with "@") in arithmetic, a bitwise operation, a shift or a
// comparison beside a number, bool, string or another funcdef handle: only handles compare with it.
// True when it reported.
bool check_funcdef_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                           const ExprResult& right, const std::string& scope, CompilationModel& model);

// Refuses a bool in arithmetic, a bitwise operation or a shift.
void check_bool_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                        const ExprResult& right, CompilationModel& model);

// Refuses a compound assignment from a call that returns nothing: to a number or a string. True when
// it reported.
bool check_void_compound_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                 const ExprResult& right, CompilationModel& model);

// Refuses a compound assignment to a number from a script object that converts to no number.
void check_compound_object_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                   const ExprResult& right, const std::string& scope, CompilationModel& model);

// A script object operand as the messages show it: "C&" for a variable, "C@&" for a handle or a
// made object, "const " before a const one; a string as "string" ("const string" for a literal).
std::string object_operand_text(const ExprResult& operand, const Expr* node, const std::string& scope,
                                const CompilationModel& model);

// Refuses a string operation whose object operand reaches no string overload.
void report_unreached_string_operand(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                                     const ExprResult& right, const std::string& scope, CompilationModel& model);

// Refuses "==" and "!=" between script objects, or an object and a number or bool, and "<" and its
// kin between an object and a number or bool, when no comparison method takes the other side (handles compare with "is"
// or "@a == @b"), and operators between script objects whose operator methods all refuse the other side.
void check_object_operands(const AnalysisContext& context, const BinaryExpr& binary, const ExprResult& left,
                           const ExprResult& right, const std::string& scope, CompilationModel& model);

} // namespace ZOQ::Compiler
