#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

struct ClassInfo;
struct CompilationModel;
struct FunctionInfo;

// opConv, opImplConv, opCast and opImplCast: conversion operators, which differ by their return types.
bool is_conversion_operator_name(std::string_view name);

// True when the class itself declares a method named `first` (or `second`).
bool owns_method_named(const ClassInfo& record, const CompilationModel& model, std::string_view first,
                       std::string_view second = {});

// True when the class or a base class (at most 32 levels up) has an
// opImplConv or opConv method returning a plain bool. With
// disable_bool_conversion_mode set, false unless `ignore_mode_setting`.
bool find_bool_conversion_method(const ClassInfo& record, const CompilationModel& model, int32_t depth,
                                 bool ignore_mode_setting);

// The C++ name of a conversion method (opImplConv, opConv or opImplCast without parameters): its own
// name for the return type of the first method of that name in its class's hierarchy (from the topmost
// base down), which it overrides, else its name, "__zoq_" and its sanitised return type text, since C++
// cannot overload on the return type alone.
std::string conversion_method_name(const FunctionInfo& method, const CompilationModel& model);

// The opImplCast method of a script class that converts `source` to a
// handle of `target`, or null. `cpp_name` receives the method's C++ name.
const FunctionInfo* find_implicit_cast_method(const SemanticType& source, const SemanticType& target,
                                              const CompilationModel& model, std::string* cpp_name = nullptr);
// So for an explicit cast<T>, which takes an opCast method first, then an opImplCast one.
const FunctionInfo* find_cast_method(const SemanticType& source, const SemanticType& target,
                                     const CompilationModel& model, bool explicit_cast, std::string* cpp_name);

// The methods of those names without parameters of the class, then of its bases, nearest first,
// each class's in the order they are declared.
std::vector<const FunctionInfo*> conversion_methods_named(const ClassInfo& record,
                                                          const std::vector<std::string_view>& names,
                                                          const CompilationModel& model);

// The conversion method through which an object of a script class becomes a number or bool of the
// type named `target`: of its opImplConv methods (with `explicit_cast` its opConv ones too) and its
// bases', the first declared of those whose result the target ranks first. An integer target ranks
// its own type, then the other signedness of its size, the wider integers from the nearest, the
// narrower ones from the nearest, double and float; a real target itself, the other real, then the
// integers from the widest, signed first; bool takes bool only. Null when none converts.
const FunctionInfo* number_conversion_method(const ClassInfo& record, const std::string& target, bool explicit_cast,
                                             const CompilationModel& model);

// The member pointer through which the generated C++ calls a script class's conversion method.
std::string conversion_method_pointer(const FunctionInfo& method, const CompilationModel& model);

} // namespace ZOQ::Compiler
