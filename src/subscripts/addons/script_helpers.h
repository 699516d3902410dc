// Native routines around the engine: evaluating code texts, comparing
// objects through their operators, describing exceptions.
#pragma once

#include <angelscript.h>

#include <string>

namespace zoq_subscripts {

// Compiles code as the body of a function returning type_id and runs it.
// Without a module, each call uses a new module of its own.
int execute_string(asIScriptEngine* engine, const char* code, void* return_value, int return_type_id,
                   asIScriptModule* module, asIScriptContext* context);
int execute_string(asIScriptEngine* engine, const char* code, asIScriptModule* module, asIScriptContext* context);

int compare_relation(asIScriptEngine* engine, void* left, void* right, int type_id, int& result);
int compare_equality(asIScriptEngine* engine, void* left, void* right, int type_id, bool& result);

std::string exception_info_text(asIScriptContext* context, bool with_call_stack);

} // namespace zoq_subscripts
