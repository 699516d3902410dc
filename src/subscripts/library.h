// Internals shared by the parts of libsubscripts.
#pragma once

#include <angelscript.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "subscripts.h"

namespace zoq_subscripts {

class CScriptArray;

// Per-thread values of the C interface, created on a thread's first call.
struct ThreadState {
    std::string last_error;
    std::string result_text;
    std::string bytecode_buffer;
    std::vector<std::string> function_error_texts;
    std::vector<std::string> message_texts;
    std::vector<void*> call_array_stack;
    std::string type_text;
    std::vector<std::string> output_texts;
    // Script string array that compiler errors are appended to, while a
    // script_module or script_function operation has set it.
    CScriptArray* current_error_list = nullptr;
};
ThreadState& thread_state();

// A frame of the compiled program's call stack, as its observer visited it.
struct CallerFrame {
    std::string declaration;
    std::string file;
    int line = 0;
    int column = 0;
};

struct AdmissionEntry {
    asIScriptContext* context = nullptr;
    const zoq_scripting_execution_observer* observer = nullptr;
    bool reused = false;
    std::vector<CallerFrame> frames;
};

// Runtime execution storage: one per thread, moved by the coroutine exchange.
struct ExecutionStorage {
    std::vector<AdmissionEntry> entries;
    AdmissionEntry last;
};
// Null when the platform refuses the storage (the last error says why).
ExecutionStorage* execution_storage();
// Swaps the calling thread's storage with the given one (0, or the platform's error).
int swap_execution_storage(void*& storage);
void destroy_execution_storage(void* storage);

// Process-wide state.
std::recursive_mutex& library_mutex();
asIScriptEngine* process_engine();
bool ensure_engine();
std::atomic<const zoq_scripting_execution_observer*>& execution_observer();
std::atomic<const zoq_scripting_source_access*>& source_access();

// Errors and returned texts of the calling thread.
void clear_thread_errors();
void set_last_error(std::string text);
void set_last_error_if_empty(std::string text);
const char* return_text(std::string text);

// Engine set-up.
void apply_engine_properties(asIScriptEngine* engine);
bool register_runtime_interface(asIScriptEngine* engine);
bool register_script_module_types(asIScriptEngine* engine);
bool register_async(asIScriptEngine* engine);
// The array methods go in while the standard add-ons are registered, the
// generator interface after them.
void register_array_random_methods(asIScriptEngine* engine);
bool register_array_randomness(asIScriptEngine* engine);
bool register_memory_buffer(asIScriptEngine* engine);
int execution_admission_begin();
void execution_admission_end();
asIScriptContext* request_context();
void return_context(asIScriptContext* context);

// Call stacks of contexts.
struct StackFrame {
    std::string declaration;
    std::string section;
    int line = 0;
    int column = 0;
};
std::vector<StackFrame> collect_call_stack(asIScriptContext* context, bool with_namespace);
std::string format_call_stack(const std::vector<StackFrame>& frames);
std::string call_stack_text(asIScriptContext* context);

// Host binding state: the note on left-out program declarations and the
// program import table.
struct HostBinding {
    std::string program_declarations_note;
    std::vector<int> program_import_indices;
};
HostBinding& host_binding();

// Runs body and turns any escaping exception into the last error.
template <typename Result, typename Body>
Result guarded(Result failure, Body body) {
    try {
        return body();
    } catch (const std::exception& error) {
        set_last_error(error.what());
    } catch (...) {
        set_last_error("unexpected failure in the script-module library");
    }
    return failure;
}
template <typename Body>
void guarded_void(Body body) {
    try {
        body();
    } catch (const std::exception& error) {
        set_last_error(error.what());
    } catch (...) {
        set_last_error("unexpected failure in the script-module library");
    }
}

} // namespace zoq_subscripts
