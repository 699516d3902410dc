// The stack-profile table names of a program's declarations, as the stack
// measurement gives them to the back end.
#pragma once

#include <map>
#include <string>

namespace ZOQ::Compiler {

class ClassDeclStmt;
class FuncDeclStmt;

struct FunctionStackProfiles {
    std::string stack_profile; // a constructor's "construct" record
    std::string factory_profile;
};

struct ClassStackProfiles {
    std::string default_constructor, default_factory, copy_constructor, copy_factory;
};

struct DeclarationStackProfiles {
    std::map<const FuncDeclStmt*, FunctionStackProfiles> functions;
    std::map<const ClassDeclStmt*, ClassStackProfiles> classes;
};

} // namespace ZOQ::Compiler
