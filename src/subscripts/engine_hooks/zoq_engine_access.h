// Operations of the patched script engine that subscripts needs beyond the
// engine's public interface. Compiled into the engine library.
#pragma once

#include <angelscript.h>

namespace zoq_engine {

// Calls a registered function for the context; without bypass the native
// reference observer is offered the call first. Returns the stack words to pop.
int call_system_function(int function, asIScriptContext* context, bool bypass);

// Carries out a call of a script function (its arguments on the context's
// stack) through the generic function in its place, then releases the
// arguments the function owned: handles and objects passed by value. Returns
// and pops the stack words the call consumed.
int call_script_function_generic(asIScriptContext* context, asIScriptFunction* function, asGENFUNC_t generic);

// The stack slot of a function's parameter in a call about to be made (the
// slot of a reference parameter holds the referenced address).
void** parameter_slot(asIScriptContext* context, asIScriptFunction* function, asUINT index);

// The object pointer at the top of the context's stack: the receiver of a
// method call about to be made.
void* stack_top_object(asIScriptContext* context);

// Whether the context is running script code (it has a bytecode position).
bool running_bytecode(asIScriptContext* context);

// The embedding program's call frames below the context's calls, counted
// against the engine's call-stack limit (capacity 0: no limit of its own).
void set_call_frame_counters(asIScriptContext* context, asUINT used, asUINT capacity);

// Sets a script exception on the context from anywhere in its run (also from
// hook handlers, where the public SetException refuses); without allow_catch
// the script cannot catch it.
void raise_script_exception(asIScriptContext* context, const char* text, bool allow_catch);

enum class StackHandOver { done = 0, has_blocks = -1, invalid_position = -2, no_memory = -3 };

// Gives an unprepared context the stack blocks 0 to block (block j holds the
// initial block size shifted left by j words) and places its stack pointer
// free_words words from the start of the last one.
StackHandOver hand_over_stack(asIScriptContext* context, asUINT block, long long free_words);

// The context's current stack block and the 32-bit words between that block's
// start and the stack pointer; no_blocks before the context has any,
// invalid_block when the index is outside its blocks.
enum class StackPlace { placed = 0, no_blocks = 1, invalid_block = 2 };
StackPlace current_stack_position(asIScriptContext* context, asUINT& block, long long& free_words);

// Swaps the calling thread's engine thread data (its active contexts) with the
// given pointer and returns the old one; unchanged without a thread manager.
void* exchange_thread_state(void* state);
void destroy_thread_state(void* state);

} // namespace zoq_engine
