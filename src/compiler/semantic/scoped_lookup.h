#pragma once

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
// that, the only record whose last component is the name.
const ClassInfo* lookup_scoped_name(const CompilationModel& model, const std::string& name, const std::string& scope);

// A built-in template name at the global scope, or an engine or plugin type.
bool is_extended_data_type(const CompilationModel& model, const std::string& scope, const std::string& name);

bool is_primitive_type_name(const std::string& name);

// Reports a type used for a variable, parameter or return value that names
// no data type, or a handle that the type cannot have.
void resolve_data_type_identifier(const AnalysisContext& context, const SemanticType& type, CompilationModel& model);

// Reports a declared type (of a field or a parameter) whose name is no type at all at the position.
void check_type_name_known(const SemanticType& type, const std::string& file, int32_t line, int32_t column,
                           CompilationModel& model);

} // namespace ZOQ::Compiler
