#pragma once

#include <string>

#include "base/shared_name.h"

namespace ZOQ::Compiler {

class Expr;
struct ClassInfo;
struct CompilationModel;
struct Parameter;
struct SemanticType;

// Rewrites `text` to its qualified C++ spelling when the type it names (the
// alternative text wins when not empty) cannot be written as it stands from
// `scope`: const handles of objects (points_at_const_object), weak
// references written with "@", plugin and implicit-handle types, mangled
// namespaces, names found in an outer namespace, funcdefs of classes.
void resolve_type_symbol(std::string& text, const std::string& alternative, const std::string& scope,
                         const CompilationModel& model);
void resolve_type_symbol(SharedName& text, const std::string& alternative, const std::string& scope,
                         const CompilationModel& model);

// Qualifies a parameter's type text and, for a value passed as an owned
// copy, replaces it with the holder type.
void resolve_parameter_type(Parameter& parameter, const std::string& scope, const CompilationModel& model);

// The funcdef a lambda initialising or assigned to a value of `type` must
// match; null for other expressions and types.
const ClassInfo* lambda_target_funcdef(const Expr* expression, const SemanticType& type, const CompilationModel& model);

} // namespace ZOQ::Compiler
