#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/ast_node.h"
#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

struct CompilationModel;
struct ExprResult;
class Expr;
struct FunctionInfo;
struct ParameterInfo;

// "int f(string, int = 3)": the script signature without parameter names.
std::string function_signature_text(const SemanticType& return_type, const std::string& name,
                                    const std::vector<ParameterInfo>& parameters);

// The signature of the first free function the name denotes from the scope;
// false, and `out` untouched, when there is none.
bool describe_named_function(const std::function<std::string()>& name_source, const CompilationModel& model,
                             const std::string& scope, std::string& out);

// A C++ expression that builds the text as a string: "::string(\"a\\012\", 2)".
std::string cpp_string_expression(const std::string& text);

// Call-site predicates.
bool is_c_math_function_name(const FunctionInfo& function);
bool is_builtin_type_name(const std::string& name);
// A bare function name (not a property's get accessor) used as a value.
bool names_function(const Expr* node, const ExprResult& value);
// A call's result as a value: not the function it names.
ExprResult call_result_value(const Expr* node, const ExprResult& value);
// The operand of "@x"; any other node itself.
const Expr* without_handle_mark(const Expr* node);
// A function named as an argument, bare or written "@f": a handle of the function, no value of
// its return type.
bool names_function_argument(const Expr* node, const ExprResult& value);
// A method named through an object without a call: no value (only a delegate's argument).
bool names_method_value(const Expr* node, const ExprResult& value);
// The name an operand that gives a function shows: a function name, written with its scope, or the
// function a conditional chose; empty for any other operand.
std::string function_operand_name(const Expr* node, const ExprResult& value);
// A bare name of one function or of several overloads used as a value.
bool names_any_function(const Expr* node, const ExprResult& value, const CompilationModel& model,
                        const std::string& scope);
// A method, named through an object or bare inside its class, used as a value.
bool names_method(const Expr* node, const ExprResult& value, const CompilationModel& model, const std::string& scope);

// An operand written with "@".
bool is_handle_expression(const Expr* operand);
// A local, parameter, global or field: a value held by a variable.
bool names_variable(const ExprResult& value);

// A bare type name used as a value.
bool names_type(const Expr* node, const ExprResult& value);
// A qualifier whose first part is a namespace the script declares, seen from `scope`.
bool in_script_namespace(const CompilationModel& model, const std::string& qualifier, const std::string& scope);

bool is_bool_number_pair(const SemanticType& a, const SemanticType& b);
// A number or bool given for a string parameter that it need not write, passed as its text.
bool primitive_becomes_string(const SemanticType& value, const SemanticType& parameter);
bool is_copy_constructor_or_assignment(const FunctionInfo& function, const CompilationModel& model);
// The reference through which a copy operation takes its class: "&in", for an assignment also "&inout".
bool is_copy_reference(const SemanticType& type, bool constructor);
bool has_named_arguments(const std::vector<std::string>& argument_names);
bool has_no_named_arguments(const std::vector<std::string>& argument_names);

// The places of an array construction's arguments, the named ones ("length", "value") among them:
// for each place, the index of the written argument; none when the names do not fit.
std::optional<std::vector<size_t>> array_argument_order(const std::vector<std::string>& argument_names, size_t count);
template <class T>
void reorder(std::vector<T>& values, const std::vector<size_t>& order) {
    std::vector<T> placed;
    for (size_t index : order) placed.push_back(std::move(values[index]));
    values = std::move(placed);
}

// "(int,const string&in)".
std::string parameter_list_text(const FunctionInfo& function);
bool has_placeholder_argument(const ExpressionList& arguments);
bool all_constructors(const std::vector<const FunctionInfo*>& functions);

// The type with every name that resolves from the scope replaced by the
// name of what it resolves to that reads alike from every scope, element types included.
SemanticType qualify_type_names(SemanticType type, const CompilationModel& model, const std::string& scope);

} // namespace ZOQ::Compiler
