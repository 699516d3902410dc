#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

struct ClassInfo;
struct CompilationModel;
struct FunctionInfo;
struct ParameterInfo;
struct ExprResult;

// How well a compiled value fits a parameter type: 0 exact, higher worse,
// 100 for a value without a type, -1 when it cannot be passed.
int32_t conversion_cost(const ExprResult& value, const SemanticType& parameter, const CompilationModel& model);

// The opImplConv method of the value's class through which it reaches the parameter, and that cost
// (the cost of its result + 6): for a number or bool parameter the one its type ranks first
// (number_conversion_method), else the cheapest, the first of equal ones; none when no result fits
// at a cost of 11 or less.
struct ConversionMethod {
    const FunctionInfo* method = nullptr;
    int32_t cost = 0;
};
std::optional<ConversionMethod> conversion_method(const SemanticType& value, const SemanticType& parameter,
                                                  const CompilationModel& model);

// The value's object reaches the string parameter through a conversion to a number or bool: as
// that value's text.
bool reaches_string_through_number(const SemanticType& value, const SemanticType& parameter,
                                   const CompilationModel& model);

// An array or grid constructor takes the arguments: an array (), (length) or (length, value); a grid (), (width,
// height) or (width, height, value); a number or bool is no value for string elements. True for any other type.
bool template_constructor_takes(const SemanticType& type, const std::vector<ExprResult>& arguments,
                                const CompilationModel& model);

// A plain type named by a typedef becomes the type the typedef names, with its const and reference
// mode; any other type stays as it is.
SemanticType through_typedef(const SemanticType& type, const CompilationModel& model);

// The value can be written through an output reference: assignable, not const (a handle to a
// const object is itself written) and held in storage, not reached through property accessors.
bool is_writable(const ExprResult& value);

// A property with a set accessor, of a number, bool, enum, string or handle: an output parameter
// writes a variable that the set accessor takes after the call.
bool sets_output_property(const ExprResult& value, const CompilationModel& model);

// A string that no variable holds (a literal, the result of a call or an operator) given to a
// non-const &inout string: passed as a temporary copy, which the call may write.
bool passes_temporary_string(const ExprResult& value, const SemanticType& parameter);

// A handle variable of a script class given to an &out object of its class, or an object variable to
// an &out handle of it: the call writes the handle's object, or the object is assigned the written
// handle's (a null handle raises).
bool writes_across_handle(const ExprResult& value, const SemanticType& parameter, const CompilationModel& model);

// An &out object or handle of a script class given a variable of a class derived from it (or a handle
// variable of one for an object): the call matches, the write-back is refused.
bool writes_base_into_derived(const SemanticType& variable, const SemanticType& parameter,
                              const CompilationModel& model);

// The first argument that an &out or &inout parameter cannot take, with the message for it
// ("Output argument expression is not assignable", "Not a valid reference", a handle to a const
// object written into a plain handle).
struct UnwritableArgument {
    size_t position = 0;
    std::string message;
};
std::optional<UnwritableArgument> unwritable_argument(const std::vector<ParameterInfo>& parameters,
                                                      const std::vector<ExprResult>& arguments,
                                                      const CompilationModel& model);

// The value reaches a plain or input parameter of a script class only through
// one of the class's one-parameter constructors.
bool converts_through_script_constructor(const ExprResult& value, const SemanticType& parameter,
                                         const CompilationModel& model);

// True when the class is the base or derives from it. Names are compared as
// qualified names; a name written without namespace matches the class it
// resolves to from the global scope.
bool derives_from(const CompilationModel& model, const std::string& base, const std::string& class_name);

// The function has the funcdef's return and parameter types.
bool function_matches_funcdef(const FunctionInfo& function, const ClassInfo& funcdef);

// The funcdef a function named as a value takes: the first script funcdef of its signature.
const ClassInfo* first_matching_funcdef(const FunctionInfo& function, const CompilationModel& model);

// Two funcdefs of one return type and parameter signature.
bool same_funcdef_signature(const ClassInfo& a, const ClassInfo& b);

// Parameters of one type each, passed alike (by value, or by reference of the same kind and constness).
bool same_parameter_signature(const std::vector<ParameterInfo>& a, const std::vector<ParameterInfo>& b);

// One of the functions named by the symbol matches the funcdef.
bool matches_funcdef(const CompilationModel& model, const std::string& symbol, const ClassInfo& funcdef);

} // namespace ZOQ::Compiler
