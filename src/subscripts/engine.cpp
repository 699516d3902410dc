// The process-wide script engine: configuration, creation, per-thread errors
// and the engine-wide operations of the C interface.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine_configuration.h"
#include "engine_options.h"
#include "host_bridge.h"
#include "script_array.h"
#include "zoq_engine_access.h"

namespace zoq_subscripts {

namespace {

// One configured engine property, held from zoq_scripting_configure until apply_engine_properties
// hands it to an engine.
struct PendingProperty {
    int property;
    long long value;
};

// Heap objects that live as long as the process; the engine is never destroyed.
std::vector<PendingProperty>& pending_properties() {
    static auto* properties = new std::vector<PendingProperty>;
    return *properties;
}

// Stays null until create_engine has completed every step, so a failed creation leaves nothing
// behind and the next ensure_engine tries again.
asIScriptEngine* live_engine = nullptr;

// The admission record the engine consults around every context execution.
const zoq_scripting_execution_observer admission_record = {
    execution_admission_begin, execution_admission_end, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Collects compile and registration errors for the current thread; warnings and information are
// dropped. Each error is stored twice: joined into last_error as "main:3:5: text" for section
// main, row 3, column 5, and as a separate multi-line entry in message_texts.
void message_callback(const asSMessageInfo* message, void*) {
    if (message->type != asMSGTYPE_ERROR) return;
    ThreadState& state = thread_state();
    const std::string section = message->section ? message->section : "";
    const std::string text = message->message ? message->message : "";
    if (!state.last_error.empty()) state.last_error += "\n";
    // A message without a section appears as "<dynamic>" here but with an empty file name in
    // message_texts.
    state.last_error += (message->section ? section : "<dynamic>") + ":" + std::to_string(message->row) + ":" +
                        std::to_string(message->col) + ": " + (message->message ? text : "AngelScript error");
    state.message_texts.push_back("file: " + section + "\r\nline: " + std::to_string(message->row) + " (" +
                                  std::to_string(message->col) + ")\r\nERROR: : " + text + "\r\n\r\n");
    // Set only while a script has asked for its own error list, which then receives the same text
    // as message_texts.
    if (state.current_error_list) script_array_insert_last(state.current_error_list, &state.message_texts.back());
}

// Sends the call stack of a script exception to the compiled program.
void exception_report(asIScriptContext* context, void*) {
    const zoq_scripting_host_callback callback = host_callback().load();
    if (callback == nullptr) return;
    try {
        std::string text;
        const asUINT levels = context->GetCallstackSize();
        // Level 0 is the function that was running when the exception was raised; higher levels
        // are its callers.
        for (asUINT level = 0; level < levels; level++) {
            asIScriptFunction* function = context->GetFunction(level);
            int column = 0;
            const char* section = nullptr;
            const int line = context->GetLineNumber(level, &column, &section);
            text += std::string("Function: ") +
                    (function ? function->GetDeclaration(true, false, false) : "(unknown)") +
                    "\r\nFile: " + (section ? section : "(unknown)") + "\r\n";
            if (line != 0) text += "Line: " + std::to_string(line) + " (" + std::to_string(column) + ")\r\n";
            text += "\r\n";
        }
        // The text travels as the argument pointer and the number of levels as the count. It
        // belongs to this call, so the pointer is valid only until the callback returns.
        callback(exception_report_function, reinterpret_cast<const host_argument*>(text.c_str()), levels, nullptr);
    } catch (...) {}
}

// Installing the exception callback here gives it to each context obtained through RequestContext,
// so callers need not set it themselves.
asIScriptContext* create_context(asIScriptEngine* engine, void*) {
    asIScriptContext* context = engine->CreateContext();
    if (context) context->SetExceptionCallback(asFUNCTION(exception_report), nullptr, asCALL_CDECL);
    return context;
}

void release_context(asIScriptEngine*, asIScriptContext* context, void*) { context->Release(); }

// The library wants UTF-8 texts in its locale, but the host's number
// formatting and parsing stay as they were.
void set_process_locale() {
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because the next setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string kept = numeric ? numeric : "C";
    std::setlocale(LC_ALL, ".UTF8");
    std::setlocale(LC_NUMERIC, kept.c_str());
}

// A null text keeps the error already recorded. The engine was never published in live_engine, so
// it can be shut down here without leaving a dangling pointer.
bool fail_creation(asIScriptEngine* engine, const char* text) {
    if (text != nullptr) set_last_error(text);
    engine->ShutDownAndRelease();
    return false;
}

bool create_engine() {
    // Must come first: any error text present after registration counts as a failure, so one left
    // over from an earlier call would reject a good engine.
    clear_thread_errors();
    set_process_locale();
    asPrepareMultithread();
    asIScriptEngine* engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (engine == nullptr) {
        set_last_error("unable to create AngelScript runtime engine");
        return false;
    }
    // The cast only satisfies the void pointer parameter. The record has static storage, so the
    // address stays valid for as long as the engine uses it.
    engine->SetUserData(const_cast<zoq_scripting_execution_observer*>(&admission_record),
                        zoq_scripting_execution_user_data);
    attach_native_reference_hooks(engine);
    // Installed before the registration below, so that errors reported there reach last_error and
    // are seen by the check that follows it.
    if (engine->SetMessageCallback(asFUNCTION(message_callback), nullptr, asCALL_CDECL) < 0)
        return fail_creation(engine, "unable to install AngelScript message callback");
    if (engine->SetContextCallbacks(create_context, release_context, nullptr) < 0)
        return fail_creation(engine, "unable to install AngelScript context callbacks");
    if (!register_runtime_interface(engine))
        set_last_error_if_empty("unable to register the runtime script engine interface");
    // Catches both a registration that returned false and one that returned true although the
    // message callback recorded an error.
    if (!thread_state().last_error.empty()) return fail_creation(engine, nullptr);
    live_engine = engine;
    return true;
}

// Reads the option lines of a configuration text into property pairs.
std::vector<PendingProperty> read_configuration(const std::string& text) {
    static const std::string option = "//@zoq-option ";
    static const std::string section = "//@zoq-section ";
    std::vector<PendingProperty> properties;
    size_t start = 0;
    // Runs up to and including the text's size; the extra pass sees an empty line, which matches
    // nothing.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.compare(0, section.size(), section) == 0) break;
        const size_t blank = line.find(' ', option.size());
        // In "//@zoq-option max_nested_calls 10" the prefix has 14 characters and the blank is
        // found at 30, giving the name between them and the value 10. Lines without that second
        // blank are skipped.
        if (line.size() > option.size() && line.compare(0, option.size(), option) == 0 && blank != std::string::npos) {
            const std::string name = line.substr(option.size(), blank - option.size());
            // Names missing from engine_options are ignored. A repeated name adds a second pair,
            // and since pairs are applied in order the last one wins.
            for (const EngineOption& entry : engine_options)
                if (name == entry.name)
                    properties.push_back({entry.property, std::strtoll(line.c_str() + blank + 1, nullptr, 10)});
        }
        start = end + 1;
    }
    return properties;
}

} // namespace

// Recursive because zoq_scripting_engine_configuration holds it while calling ensure_engine, which
// locks it again.
std::recursive_mutex& library_mutex() {
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

asIScriptEngine* process_engine() { return live_engine; }

// Creates the engine on first need. The lock makes concurrent first callers wait, so that one
// engine is created and the others find it.
bool ensure_engine() {
    std::lock_guard lock(library_mutex());
    return live_engine != nullptr || create_engine();
}

void clear_thread_errors() {
    ThreadState& state = thread_state();
    state.last_error.clear();
    state.message_texts.clear();
    state.function_error_texts.clear();
}

void set_last_error(std::string text) { thread_state().last_error = std::move(text); }

void set_last_error_if_empty(std::string text) {
    if (thread_state().last_error.empty()) set_last_error(std::move(text));
}

// The pointer refers to the thread's result buffer and stays valid until the next return_text on
// the same thread, so callers must copy what they want to keep.
const char* return_text(std::string text) {
    std::string& buffer = thread_state().result_text;
    buffer = std::move(text);
    return buffer.c_str();
}

// Engine properties at creation: fixed values first, then the configured ones.
void apply_engine_properties(asIScriptEngine* engine) {
    engine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, 1);
    engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, 0);
    engine->SetEngineProperty(asEP_MEMBER_INIT_MODE, 0);
    engine->SetEngineProperty(asEP_BOOL_CONVERSION_MODE, 1);
    engine->SetEngineProperty(asEP_MAX_NESTED_CALLS, 10000);
    // Since these follow the fixed values, a configured value for the same property replaces the
    // one set above, such as the 10000 nested calls.
    for (const PendingProperty& pending : pending_properties())
        engine->SetEngineProperty(asEEngineProp(pending.property), asPWORD(pending.value));
}

// Each context obtained here is handed back through return_context; the result is null while there
// is no engine.
asIScriptContext* request_context() {
    asIScriptEngine* engine = process_engine();
    return engine ? engine->RequestContext() : nullptr;
}

void return_context(asIScriptContext* context) {
    if (context != nullptr) context->GetEngine()->ReturnContext(context);
}

HostBinding& host_binding() {
    static auto* binding = new HostBinding;
    return *binding;
}

} // namespace zoq_subscripts

using namespace zoq_subscripts;

extern "C" {

int zoq_scripting_configure(const char* text) {
    return guarded(int(asERROR), [&] {
        std::lock_guard lock(library_mutex());
        // Properties are applied while an engine is being created, so a configuration that arrives
        // later is refused. Until then each call replaces the whole earlier list, and a null text
        // empties it.
        if (process_engine() != nullptr) return int(asINVALID_ARG);
        pending_properties() = read_configuration(text ? text : "");
        return int(asSUCCESS);
    });
}

int zoq_scripting_initialize(void) {
    return guarded(int(asERROR), [] { return ensure_engine() ? int(asSUCCESS) : int(asERROR); });
}

// The pointer refers to the thread's own error text, so the next call that sets or clears errors
// on this thread may invalidate it.
const char* zoq_scripting_last_error(void) {
    return guarded<const char*>("", [] { return thread_state().last_error.c_str(); });
}

int zoq_scripting_message_count(void) {
    return guarded(0, [] { return int(thread_state().message_texts.size()); });
}

// An index past the end gives an empty text instead of a failure, so the count from
// zoq_scripting_message_count is the way to tell the two apart.
const char* zoq_scripting_message(unsigned index) {
    return guarded<const char*>("", [&] {
        const auto& texts = thread_state().message_texts;
        return index < texts.size() ? texts[index].c_str() : "";
    });
}

int zoq_scripting_function_error_count(void) {
    return guarded(0, [] { return int(thread_state().function_error_texts.size()); });
}

const char* zoq_scripting_function_error(unsigned index) {
    return guarded<const char*>("", [&] {
        const auto& texts = thread_state().function_error_texts;
        return index < texts.size() ? texts[index].c_str() : "";
    });
}

void zoq_scripting_garbage_collect(unsigned flags) {
    guarded_void([&] {
        // Asks for one iteration of the collector and does nothing without an engine; a collection
        // is no reason to create one.
        if (asIScriptEngine* engine = process_engine()) engine->GarbageCollect(flags, 1);
    });
}

const char* zoq_scripting_engine_configuration(void) {
    return guarded<const char*>(nullptr, []() -> const char* {
        std::lock_guard lock(library_mutex());
        if (!ensure_engine()) return nullptr;
        // Cleared only after the engine is known to exist, so that the errors of a failed creation
        // remain readable by the caller.
        clear_thread_errors();
        std::ostringstream text;
        if (write_engine_configuration(process_engine(), text) < 0) {
            set_last_error("unable to write the script engine configuration");
            return nullptr;
        }
        return return_text(text.str());
    });
}

int zoq_scripting_thread_cleanup(void) {
    // Frees what the script library keeps for the calling thread, and passes on its error code if
    // a context is still active there.
    return guarded(int(asERROR), [] { return asThreadCleanup(); });
}

#ifndef _WIN32
// Swaps the running thread's state with that stored in the record: slot 0 holds the script
// library's thread state and slot 1 the execution storage. Afterwards the record holds what was
// active before, so a second call with the same record switches back.
int zoq_scripting_coroutine_exchange(void** record) {
    return guarded(int(asERROR), [&] {
        record[0] = zoq_engine::exchange_thread_state(record[0]);
        return swap_execution_storage(record[1]);
    });
}

void zoq_scripting_coroutine_release(void** record) {
    guarded_void([&] {
        zoq_engine::destroy_thread_state(record[0]);
        destroy_execution_storage(record[1]);
        // Both slots are cleared so that the record keeps no pointers to the destroyed states.
        record[0] = record[1] = nullptr;
    });
}
#endif

} // extern "C"
