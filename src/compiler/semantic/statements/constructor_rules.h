#pragma once

#include <string>
#include <vector>

namespace ZOQ::Compiler {

class ClassDeclStmt;
class FuncDeclStmt;
class VarDeclStmt;
struct CompilationModel;

// After a constructor's body: member initialisation order, members used
// before the base constructor or initialised after a return, the implicit
// base construction and its default constructor.
void apply_constructor_rules(FuncDeclStmt& constructor, const std::string& owner, const std::string& scope,
                             CompilationModel& model);

// For a class that declares no constructor, whose implicit one constructs
// its base and members by their default constructors.
void check_implicit_constructor(const ClassDeclStmt& declared, const std::string& owner,
                                const std::vector<VarDeclStmt*>& members, const std::string& scope,
                                CompilationModel& model);

// Members declared without initializer or arguments (other than `skipped`)
// whose script class has no default constructor.
void check_default_constructible(const std::vector<VarDeclStmt*>& declarations, const std::vector<std::string>& skipped,
                                 const std::string& scope, CompilationModel& model);

} // namespace ZOQ::Compiler
