#pragma once

#include <string>

namespace ZOQ::Compiler {

class Expr;
class VarDeclStmt;
struct AnalysisContext;
struct ClassInfo;
struct CompilationModel;
struct ExprResult;
struct SemanticType;

// A class whose constructors all take arguments and none copies: a copy of one is made by default
// construction and assignment, which it cannot have.
bool copies_through_missing_default_constructor(const ClassInfo& record, const CompilationModel& model);

// The script class of which a parameter by value or by non-const &in takes the argument as a copy that
// the class makes through a default constructor it lacks; null for any other argument (a made object
// is passed itself).
const ClassInfo* copied_without_default_constructor(const SemanticType& parameter, const Expr* argument,
                                                    const ExprResult& value, const std::string& scope,
                                                    const CompilationModel& model);

// Reports the copy of `argument` that `record` (when not null) cannot make; tells whether it did.
bool report_copy_without_default_constructor(const std::string& file, const Expr* argument, const ClassInfo* record,
                                             CompilationModel& model);

// An output argument for a parameter of a class without a default value, which the parameter starts
// as, or without a copy assignment, which gives the value back: reported at the argument.
void check_out_constructible(const SemanticType& type, const Expr* argument, const std::string& file,
                             const std::string& scope, CompilationModel& model);

// Puts the named constructor arguments of a declaration in their places: an array's, or a class's
// where its constructor takes the arguments in order with defaults after them. Reports the others.
void place_named_arguments(VarDeclStmt& declaration, const std::string& scope, CompilationModel& model,
                           const std::string& fallback_file);

// Picks the constructor that builds a declared class value from its
// constructor arguments (none: the default constructor) and leaves one
// wrapper text per argument in `argument_texts`; reports when none fits.
// `fallback_file` names the file when the declaration has none.
void resolve_call(VarDeclStmt& declaration, const std::string& scope, CompilationModel& model,
                  const std::string& fallback_file);

} // namespace ZOQ::Compiler
