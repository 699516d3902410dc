#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class Expr;
class IdentifierExpr;
class MemberAccessExpr;
struct ClassInfo;
struct CompilationModel;

// "::" and the class's C++ name (its cpp_name, else made from its name).
std::string global_cpp_name(const ClassInfo& record);

// The C++ text of a template instance ("weakref<Foo>" becomes
// "::weakref<::Foo>"), its arguments spelled as cpp_type_spelling spells
// them; empty for another name. `renamed` tells whether an argument, at any depth, names a
// type of a C++ name of its own.
std::string template_instance_cpp_text(const std::string& name, const CompilationModel& model, const std::string& scope,
                                       bool* renamed = nullptr);

// A const handle of an array, a script class or interface, or an SDK object (dictionary, any, grid)
// points at a const object: "zoq_handle<const ::Foo>". `record` is the type's record, if any.
bool points_at_const_object(const SemanticType& type, const ClassInfo* record);

// The C++ text of a type in declarations: "zoq_handle<const ::Foo>",
// "const int&", "zoq_handle<zoq_array<int>>".
std::string cpp_type_spelling(const SemanticType& type, const CompilationModel& model, const std::string& scope);

// The script declaration form of a type: "const int[]@&inout".
std::string script_type_declaration_text(const SemanticType& type);

// A plain string or primitive type.
bool is_string_or_primitive_type(const SemanticType& type);

// Where "auto" stands among the template arguments of a type text, else npos.
size_t auto_subtype_position(const std::string& text);

// Bytes of the reduced primitive names (double 8, float 4, int16 2, ...); 1
// for any other name.
int32_t primitive_type_size(const std::string& name);

// Synthetic nodes at their default positions; the caller owns them.
std::unique_ptr<IdentifierExpr> make_identifier_expr(const std::string& name);
std::unique_ptr<MemberAccessExpr> make_member_access_expr(std::unique_ptr<Expr> object, const std::string& member);

} // namespace ZOQ::Compiler
