#pragma once

#include <string>

namespace ZOQ::Compiler {

struct FunctionInfo;

// Every byte other than an ASCII letter, digit or "_" becomes "_"; an empty
// text gives "anonymous".
std::string sanitize_identifier(const std::string& text);

// Sets the record's cpp_name: the native name of an engine or plugin
// function that has one, "zoq_main" for the global main, else "zoq_fn_" with
// the sanitised name and one part per parameter type. While an analysis runs,
// a C++ name that another script name already holds gets a numeric suffix.
void mangle_function_name(FunctionInfo& record);

} // namespace ZOQ::Compiler
