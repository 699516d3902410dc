#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::Compiler {

struct AnalysisContext;
struct ClassInfo;
struct CompilationModel;
struct SemanticType;

// scope + "::" + name, or the name alone at the global scope.
std::string join_scoped_name(const std::string& scope, const std::string& name);

// The part after the last "::", or the whole name.
std::string unqualified_name(const std::string& name);

// The type record a name denotes from `scope`: the first record named
// scope::name, then each enclosing namespace, then the global one; failing
// that, the only record whose last component is the name. A name starting
// with "::" is looked up from the global scope.
const ClassInfo* lookup_scoped_name(const CompilationModel& model, const std::string& name, const std::string& scope);

// The qualified name of the type the script declares under `name` as seen from `scope` (its own
// namespace first, then each enclosing one; "::name" from the global one), also before the type's
// record exists; empty for none.
std::string declared_type_name(const CompilationModel& model, const std::string& name, std::string scope);

// The name of a declared type (its qualified name) that reads alike from every scope: a global
// type whose name some namespace declares again is written "::Name".
std::string scope_independent_name(const CompilationModel& model, const std::string& qualified);

// A type that names one of the class's funcdefs holds its qualified name, which reads alike from
// anywhere; other names stay as written.
SemanticType qualify_class_funcdefs(SemanticType type, const std::string& class_name, const CompilationModel& model);

// A funcdef's return type as its declaration's scope reads it.
SemanticType funcdef_return_type(const ClassInfo& funcdef);

// A built-in template name at the global scope, or an engine or plugin type.
bool is_extended_data_type(const CompilationModel& model, const std::string& scope, const std::string& name);

bool is_primitive_type_name(const std::string& name);

// The type's name (of the innermost type for arrays) is a primitive, an
// engine or plugin type, or a type the script declares, seen from `scope`.
bool names_data_type(const CompilationModel& model, const SemanticType& type, const std::string& scope);

// weakref<const T> or grid<const T>: neither takes a read-only subtype (a handle to a const object
// is a handle).
bool read_only_template_subtype(const SemanticType& type);

// Reports a type used for a variable, parameter or return value that names
// no data type, a handle that the type cannot have, or an array of void or
// (unless `read_only_checked`: a local reports it at its "const") of
// read-only values: at `line` and `column`, or where the statement being
// compiled starts when `line` is 0.
void resolve_data_type_identifier(const AnalysisContext& context, const SemanticType& type, CompilationModel& model,
                                  int32_t line = 0, int32_t column = 0, bool read_only_checked = false);

} // namespace ZOQ::Compiler
