#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

struct CompilationModel;
struct FieldInfo;
struct FunctionInfo;
struct SemanticType;

// A private or protected field may be used only through an object of the
// class whose code is compiled (`scope`); otherwise an error.
void check_property_access(const FieldInfo& field, const SemanticType& object, const std::string& scope,
                           CompilationModel& model, const std::string& file, int32_t line, int32_t column);

// The member may be reported as missing from the object's type: it was not
// found among the script's declarations, and no engine type of the
// hierarchy provides it.
bool is_missing_member(const CompilationModel& model, const SemanticType& object, const std::string& scope,
                       const std::string& member);

// The refusal of a call of a private or protected method (a constructor too) from `scope`; empty
// when it is allowed.
std::string method_access_refusal(const FunctionInfo& function, const std::string& scope,
                                  const CompilationModel& model);
// "Illegal call to private method '...'" for a method that may not be
// called from `scope`.
void check_method_access(const FunctionInfo& function, const std::string& scope, CompilationModel& model,
                         const std::string& file, int32_t line, int32_t column);

// Keeps the property accessors with exactly `parameters` parameters.
void keep_accessors_with_arity(std::vector<const FunctionInfo*>& candidates, size_t parameters);

// A const object keeps its const methods; another keeps its non-const ones
// when it has any.
void keep_candidates_by_constness(const SemanticType& object, std::vector<const FunctionInfo*>& candidates);

// The C++ type an accessor's argument for `parameter` is passed as; empty
// for a reference parameter.
std::string accessor_argument_text(const FunctionInfo& function, size_t parameter, const CompilationModel& model);

} // namespace ZOQ::Compiler
