#pragma once

#include <cstdint>

namespace ZOQ::Compiler {

class Expr;
class ReturnStmt;
struct CompilationModel;
struct SemanticType;

// Checks the value of a return statement of a function that returns a
// reference: at most one error at the statement. An accepted value gets its
// conditional expressions flagged to yield references. In a const method the
// fields of this are read-only.
void check_return_reference(ReturnStmt& statement, const SemanticType& return_type, bool const_method,
                            CompilationModel& model);

// Why the compiled expression cannot be returned by reference: 0 it can;
// 1 not a reference, 2 a local value, 3 an object clean-up may destroy,
// 4 deferred arguments.
int32_t reference_return_problem(const Expr* expression, const CompilationModel& model);

// The chain of member and index accesses starts at a local variable or
// parameter that holds an object.
bool root_is_local_object(const Expr* expression, const CompilationModel& model);

} // namespace ZOQ::Compiler
