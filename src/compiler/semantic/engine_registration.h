#pragma once

#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {

struct AnalysisContext;

// Registers the built-in type names and the engine API (global functions,
// object types with their methods, global properties, funcdefs, enums) in
// the model, as script lookups must see them. With
// disallow_value_assign_for_ref_type, engine declarations that hold arrays of
// engine reference types by value are reported first, and any report leaves
// the model without registration.
void build_engine_registration(AnalysisContext& context, CompilationModel& model);

// The registration made under the thread's module namespaces and options,
// built once per process for each combination and shared read-only; an
// analysis starts from a copy.
const CompilationModel& engine_registration();

} // namespace ZOQ::Compiler
