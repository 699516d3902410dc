// What the stack measurement reads of a compiled script function beyond the
// engine's public interface. Compiled into the engine library.
#pragma once

#include <angelscript.h>

namespace zoq_engine {

struct CompiledFunction {
    const asDWORD* byte_code = nullptr;
    asUINT length = 0;
    asUINT variable_space = 0;
    int stack_needed = 0;
    // {position, row | column << 20} pairs, ascending position
    const int* line_numbers = nullptr;
    asUINT line_number_values = 0;
    // {position, row, column} triples of the calls of call expressions
    const int* call_positions = nullptr;
    asUINT call_position_values = 0;
    // Parameters, plus the object pointer, plus the hidden return address
    int argument_words = 0;
    // Words of the value returned on the stack; 0 when none
    int returned_value_words = 0;
};

// False for anything but a script function with byte code.
bool compiled_function(asIScriptFunction* function, CompiledFunction* out);

struct CallTarget {
    asIScriptFunction* callee = nullptr; // null: an allocation without constructor
    int popped_words = 0;                // arguments, object pointer, return address
};

// The callee of the call instruction (CALL, CALLSYS, CALLINTF, CALLBND, ALLOC
// or CallPtr) at the position of the caller's byte code, found as the
// engine finds it.
CallTarget call_target(asIScriptFunction* caller, asUINT position);

} // namespace zoq_engine
