#pragma once

#include <optional>
#include <string>
#include <vector>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class IdentifierExpr;
class LambdaExpr;
struct ClassInfo;
struct CompilationModel;
struct ExprResult;

// Same name, handle, array and element-is-handle flags, and equal element
// types (a const handle element differs from a plain one); const and
// reference mode of the types themselves are not compared.
bool types_equal(const SemanticType& a, const SemanticType& b);
// The element types of two arrays are equal, as types_equal compares them.
bool same_element_types(const SemanticType& a, const SemanticType& b);

// Why a value of the type cannot be made (an interface or an abstract class held by value), or empty.
std::string instantiation_refusal(const ClassInfo* record, const SemanticType& type);

// The part of a qualified name before its last "::", or empty.
std::string name_scope(const std::string& name);

bool is_all_digits(const std::string& text);

// "<auto> lambda(int, <auto>)".
std::string lambda_type_text(const LambdaExpr& lambda);

// One of the records is an enum that declares a value of the identifier's name.
bool any_enum_has_value_named(const std::vector<ClassInfo>& records, const IdentifierExpr& identifier);

// A value of an array, dictionary, any, grid or script class type, or of an engine type held by
// reference.
bool is_reference_type_value(const SemanticType& type, const std::string& scope, const CompilationModel& model);

// A value of the type is an object held by value.
bool is_object_value_type(const SemanticType& type, const std::string& scope, const CompilationModel& model);

// "dictionary", "any" or a grid type.
bool is_builtin_object_name(const std::string& name);

// The object type of a value, handle or reference: neither handle nor const nor reference.
SemanticType value_type_of(SemanticType type);

// A ref, also one written without "@": in C++ a handle.
bool is_ref_type(const SemanticType& type);
// A value no ref handle can refer to: a number, bool, enum, string or engine value held by value.
bool ref_cannot_hold(const ExprResult& value, const CompilationModel& model);

// A plain string or primitive type other than bool and void: no condition.
bool is_condition_value_type(const ExprResult& result);

// How a value that cannot serve as a condition is named in the message;
// empty when it can, or when it was reported otherwise.
std::string condition_type_text(const ExprResult& result);

// A script class value whose bool conversion disable_bool_conversion_mode
// switches off.
bool has_bool_conversion(const ExprResult& result);

// A typed plain value of a primitive type other than void, or a string.
bool is_primitive_or_string_value(const ExprResult& result);

// An array value, or the array behind a handle, that is const itself, not only through its elements
// ("const int[]", "const int[]@", not "array<const T@>").
bool is_const_array_value(const SemanticType& type);

// A const array (of elements that are not const) or a const dictionary, any or grid, whose methods
// that change it are not taken.
bool is_const_container(const SemanticType& type);

// A plain type that is an enum. A name that resolves to no class, interface
// or funcdef counts as an enum also when it is an engine enum name or ends
// in "_state", "_type", "_mode" or "_flags".
bool is_enum_type(const SemanticType& type, const CompilationModel& model);

// The handle through which a weak reference value ("weakref<T>", "const_weakref<T>") refers: T@,
// const for a const_weakref. Empty for any other type.
std::optional<SemanticType> weak_reference_target(const SemanticType& type);

} // namespace ZOQ::Compiler
