#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

struct ClassInfo;
struct CompilationModel;
struct FunctionInfo;

// True when the class itself declares a method named `first` (or `second`).
bool owns_method_named(const ClassInfo& record, const CompilationModel& model, std::string_view first,
                       std::string_view second = {});

// True when the class or a base class (at most 32 levels up) has an
// opImplConv or opConv method returning a plain bool. With
// disable_bool_conversion_mode set, false unless `ignore_mode_setting`.
bool find_bool_conversion_method(const ClassInfo& record, const CompilationModel& model, int32_t depth,
                                 bool ignore_mode_setting);

// The opImplCast method of a script class that converts `source` to a
// handle of `target`, or null. `cpp_name` receives the method's C++ name:
// "opImplCast" for the first of its class, else "opImplCast__zoq_" and its
// sanitised return type text.
const FunctionInfo* find_implicit_cast_method(const SemanticType& source, const SemanticType& target,
                                              const CompilationModel& model, std::string* cpp_name = nullptr);

} // namespace ZOQ::Compiler
