// One compiled script function as the F line and C lines of the stack
// measurement report: its stack need and, per call site, the caller's stack
// depth at the call and the call's source position.
#pragma once

#include <angelscript.h>

#include <string>

namespace zoq_subscripts::measure {

// Appends nothing for functions that are not script functions with byte code.
void measure_function_stack(asIScriptFunction* function, const char* kind, const std::string& owner,
                            std::string& report);

} // namespace zoq_subscripts::measure
