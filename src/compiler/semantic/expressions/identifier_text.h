#pragma once

#include <string>

namespace ZOQ::Compiler {

class Expr;
class IdentifierExpr;
struct AnalysisContext;
struct CompilationModel;
struct ExprResult;
struct SemanticType;

// Writes the C++ text of a resolved name into the node (functions, globals,
// locals and parameters of object type, enum values), and queues an enum
// value that more than one enum declares for the ambiguity report.
void write_identifier_text(const AnalysisContext& context, IdentifierExpr& identifier, ExprResult& result,
                           const std::string& scope, CompilationModel& model);

// An engine function named as a value (bare or "@f") has no C++ value of one type: it becomes a
// lambda of its script signature that calls it, which converts to a function pointer. `held` by a
// dynamic value, one that takes values of any type, whose signature no funcdef declares, becomes a
// function that none takes.
void write_engine_function_value(Expr* value, const ExprResult& result, const std::string& scope,
                                 const CompilationModel& model, bool held = false);

// A name of an object held by value that is stored into a handle: the
// handle shares the value's storage, so the name is written bare.
void share_value_into_handle(Expr* value, const SemanticType& target, const CompilationModel& model);
// An argument for a handle parameter: a construction is built as the handle's object, a variable
// or returned object is shared by it.
void pass_into_handle_parameter(Expr* argument, const SemanticType& parameter, const CompilationModel& model);
// An array field that a handle is made of ("@s.items", or given to a handle) is read as the
// variable that holds it, whose owner the handle shares.
void share_array_field(Expr* value, const CompilationModel& model);

// A script object that a call, a property or an operator method returns by value
// (also through a conditional), used as an object (a receiver, a handle's target,
// a value parameter): built under a shared owner, so that it stays the one object
// and "this" in it is a handle.
void hold_returned_object(Expr* value, const CompilationModel& model);
// An object constructed, returned or chosen for a weak reference is built as a handle's object.
void hold_weakly_referenced(Expr* value, const CompilationModel& model);
// A constructor call whose object is still built as a value.
bool is_unadopted_construction(const Expr* argument);

// A value or non-const &in parameter of `type` with the owned-copy `wrapper` takes over a construction or a
// returned object of its class or a derived one, without a copy: the wrapper becomes the owned value's adopt.
void adopt_new_object(Expr* argument, const ExprResult& value, const SemanticType& type, std::string& wrapper,
                      const CompilationModel& model);

} // namespace ZOQ::Compiler
