// async<T>: runs a script function on a worker thread of its own. The context
// is prepared on the calling thread; the worker executes it and stores the
// outcome. At library unload running workers are aborted and awaited.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "access_masks.h"
#include "library.h"
#include "script_helpers.h"

namespace zoq_subscripts {

namespace {

// The largest number of arguments a script can write in async<T>(...). The function itself is one
// of them, which leaves 15 for its parameters.
constexpr int async_arguments = 16;

// The state shared by the script's handle and the worker. The worker fills in result or exception
// first and sets complete last, under the lock; readers look at the two only once complete is set.
struct AsyncCall {
    // Starts at 1 for the handle returned to the script. start() adds one for the worker, so the
    // object survives when the script drops its handle early.
    std::atomic<int> references{1};
    // A block of at least 8 bytes holding either the primitive value or a pointer to the returned
    // object. It stays null for void functions and failed calls.
    void* result = nullptr;
    asITypeInfo* type = nullptr;
    int result_type_id = 0;
    // Null means that no call was started. The worker gives the context back to the engine when it
    // is done, yet the pointer stays set as the mark of a started call, so the script-facing
    // methods compare it with null and never use it.
    asIScriptContext* context = nullptr;
    // Objects made for the arguments, with their types. They must stay alive until the function
    // has run.
    std::unordered_map<void*, asITypeInfo*> argument_copies;
    // Empty as long as no failure is recorded; get_failed() relies on that.
    std::string exception;
    mutable std::mutex lock;
    std::condition_variable condition;
    bool complete = false;
};

// Contexts of the running workers, so that unloading the library can stop
// them before the engine's code goes away.
struct RunningWorkers {
    // Guards the set. A context stays in it from just before its thread is created until its
    // execution is over.
    std::mutex lock;
    std::condition_variable done;
    std::set<asIScriptContext*> contexts;
};
RunningWorkers& running_workers() {
    static auto* workers = new RunningWorkers; // outlives the static destructors
    return *workers;
}
struct StopWorkersAtUnload {
    ~StopWorkersAtUnload() {
        RunningWorkers& workers = running_workers();
        std::unique_lock<std::mutex> guard(workers.lock);
        // Aborting under the lock is what makes the pointers usable: a worker has to remove its
        // context under the same lock before it returns it to the engine.
        for (asIScriptContext* context : workers.contexts) context->Abort();
        // Waiting gives up the lock, so the workers can remove themselves. After five seconds
        // unloading goes on regardless.
        workers.done.wait_for(guard, std::chrono::seconds(5), [&] { return workers.contexts.empty(); });
    }
} stop_workers_at_unload;

// True for an object passed or returned by value, false for handles and primitives. The
// distinction decides whether a copy or a counted reference is kept.
bool is_value_object(int type_id) { return (type_id & asTYPEID_MASK_OBJECT) && !(type_id & asTYPEID_OBJHANDLE); }

void release_copies(AsyncCall* call) {
    for (auto& [object, type] : call->argument_copies) type->GetEngine()->ReleaseScriptObject(object, type);
    call->argument_copies.clear();
}

void async_add_ref(AsyncCall* call) { call->references.fetch_add(1); }

void async_release(AsyncCall* call) {
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference.
    if (call->references.fetch_sub(1) != 1) return;
    release_copies(call);
    // For value objects and handles alike the block holds a pointer that owns one reference, which
    // store_result() created or added.
    if (call->result && (call->result_type_id & asTYPEID_MASK_OBJECT)) {
        void* object = *static_cast<void**>(call->result);
        if (object) call->type->GetEngine()->ReleaseScriptObject(object, call->type->GetSubType(0));
    }
    delete[] static_cast<unsigned char*>(call->result);
    delete call;
}

// Moves the return value out of the context. It has to run before the context goes back to the
// engine, because the value still belongs to the context.
void store_result(AsyncCall* call) {
    asIScriptContext* context = call->context;
    const int type_id = call->result_type_id;
    asIScriptEngine* engine = context->GetEngine();
    const int size = (type_id & asTYPEID_MASK_OBJECT) ? 8 : engine->GetSizeOfPrimitiveType(type_id);
    // The block is zeroed and never smaller than a pointer, so a one-byte bool gets 8 bytes as
    // well.
    auto* storage = new unsigned char[size > 8 ? size : 8]();
    if (is_value_object(type_id)) {
        // The returned object goes away with the context's state, so the call keeps a copy of its
        // own.
        void* object = engine->CreateScriptObjectCopy(context->GetReturnObject(), call->type->GetSubType(0));
        std::memcpy(storage, &object, sizeof object);
    } else if (type_id & asTYPEID_OBJHANDLE) {
        void* handle = context->GetReturnObject();
        // The context gives up its own reference to the handle later; this one belongs to the
        // call.
        if (handle) engine->AddRefScriptObject(handle, call->type->GetSubType(0));
        std::memcpy(storage, &handle, sizeof handle);
    } else {
        asQWORD value = 0;
        switch (type_id) {
        case asTYPEID_BOOL:
        case asTYPEID_INT8:
        case asTYPEID_UINT8:
            value = context->GetReturnByte();
            break;
        case asTYPEID_INT16:
        case asTYPEID_UINT16:
            value = context->GetReturnWord();
            break;
        case asTYPEID_INT64:
        case asTYPEID_UINT64:
            value = context->GetReturnQWord();
            break;
        // The bits are copied, not the number converted: assigning 1.5 to the integer would leave
        // 1.
        case asTYPEID_FLOAT: {
            const float number = context->GetReturnFloat();
            std::memcpy(&value, &number, sizeof number);
            break;
        }
        case asTYPEID_DOUBLE: {
            const double number = context->GetReturnDouble();
            std::memcpy(&value, &number, sizeof number);
            break;
        }
        // Takes the 32-bit integers and every other type not listed above.
        default:
            value = context->GetReturnDWord();
        }
        std::memcpy(storage, &value, size);
    }
    call->result = storage;
}

// The body of the worker thread. The order of the steps matters: save the outcome, leave the set
// of running workers, return the context, free the argument copies, and only then report
// completion and drop the worker's reference.
void run_worker(AsyncCall* call) {
    asIScriptContext* context = call->context;
    const int outcome = context->Execute();
    // A void function that finishes stores nothing, so its result stays null.
    if (outcome == asEXECUTION_FINISHED && call->result_type_id != asTYPEID_VOID)
        store_result(call);
    else if (outcome == asEXECUTION_SUSPENDED)
        call->exception = "function call suspended";
    else if (outcome == asEXECUTION_ABORTED)
        call->exception = "function call aborted";
    else if (outcome == asEXECUTION_EXCEPTION)
        call->exception = context->GetExceptionString() ? context->GetExceptionString() : "";
    {
        // Leaving the set comes before the context is returned. Otherwise unloading could abort a
        // context that the engine has meanwhile handed to someone else.
        RunningWorkers& workers = running_workers();
        std::lock_guard<std::mutex> guard(workers.lock);
        workers.contexts.erase(context);
        workers.done.notify_all();
    }
    context->GetEngine()->ReturnContext(context);
    release_copies(call);
    {
        // Setting the flag under the lock keeps a waiter from missing the notification between its
        // test and its sleep. It also makes the result and the exception text visible to the
        // waiting thread.
        std::lock_guard<std::mutex> guard(call->lock);
        call->complete = true;
    }
    // Has to come before the release below, which may delete the call together with its condition
    // variable.
    call->condition.notify_all();
    async_release(call);
    // Frees the data the engine keeps for this thread, so it comes after the last use of the
    // engine here.
    asThreadCleanup();
}

// Makes a call without a context. This is all that async<T>() does, and get_value on such an
// object raises an exception instead of waiting.
AsyncCall* create_idle(asITypeInfo* type) {
    auto* call = new AsyncCall;
    call->type = type;
    call->result_type_id = type->GetSubTypeId(0);
    return call;
}

// Sets the argument at position p from the passed value; the engine's code.
int set_passed_argument(AsyncCall* call, asIScriptGeneric* generic, asUINT p, int parameter, std::string& error) {
    asIScriptEngine* engine = generic->GetEngine();
    asIScriptContext* context = call->context;
    // Position 0 of the generic call is the template type and 1 the function, so the argument for
    // parameter p sits at p + 2.
    const int passed = generic->GetArgTypeId(p + 2);
    void* address = generic->GetArgAddress(p + 2);
    const std::string n = std::to_string(p + 1);
    // A literal null arrives with type id 0, having no type of its own.
    if (passed == 0) return context->SetArgAddress(p, nullptr);
    // An object fits if its type is the wanted one, derives from it or implements it.
    if (passed & asTYPEID_MASK_OBJECT) {
        asITypeInfo* given = engine->GetTypeInfoById(passed);
        asITypeInfo* wanted = engine->GetTypeInfoById(parameter);
        if (!given || !wanted || !(given == wanted || given->DerivesFrom(wanted) || given->Implements(wanted)))
            return asINVALID_TYPE;
    }
    switch (passed) {
    case asTYPEID_BOOL:
    case asTYPEID_INT8:
    case asTYPEID_UINT8:
        return context->SetArgByte(p, *static_cast<asBYTE*>(address));
    case asTYPEID_INT16:
    case asTYPEID_UINT16:
        return context->SetArgWord(p, *static_cast<asWORD*>(address));
    case asTYPEID_INT32:
    case asTYPEID_UINT32:
        return context->SetArgDWord(p, *static_cast<asDWORD*>(address));
    case asTYPEID_INT64:
    case asTYPEID_UINT64:
        return context->SetArgQWord(p, *static_cast<asQWORD*>(address));
    case asTYPEID_FLOAT:
        return context->SetArgFloat(p, *static_cast<float*>(address));
    case asTYPEID_DOUBLE:
        return context->SetArgDouble(p, *static_cast<double*>(address));
    }
    // For a handle the address points to the handle, so the object itself is passed on without a
    // copy. The worker and the caller then share it.
    if (passed & asTYPEID_OBJHANDLE) return context->SetArgObject(p, *static_cast<void**>(address));
    if (!(passed & asTYPEID_MASK_OBJECT)) return asNOT_SUPPORTED;
    asITypeInfo* type = engine->GetTypeInfoById(passed);
    // The worker may still run when the caller's value has changed or gone out of scope, so it
    // gets a copy.
    void* copy = engine->CreateScriptObjectCopy(address, type);
    if (!copy) {
        // Failures with a text of their own go into error and return 0. The caller looks at the
        // text before it looks at the code.
        error = "Cannot copy object for argument " + n + " of async function call";
        return 0;
    }
    const int code = context->SetArgObject(p, copy);
    // A refused copy is released at once. An accepted one is recorded and released by
    // release_copies() after the run.
    if (code < 0)
        engine->ReleaseScriptObject(copy, type);
    else
        call->argument_copies[copy] = type;
    return code;
}

// Sets the argument at position p from its default expression.
int set_default_argument(AsyncCall* call, asIScriptFunction* function, asUINT p, int parameter,
                         const char* default_text, asIScriptContext*& defaults, std::string& error) {
    asIScriptEngine* engine = function->GetEngine();
    const std::string n = std::to_string(p + 1);
    // A parameter without a default expression can't be left out.
    if (!default_text) {
        error = "Not enough arguments";
        return 0;
    }
    // Requested on first need and shared by all later defaults of the same call. It is given back
    // by start(), or by the factory if start() fails.
    if (!defaults && !(defaults = engine->RequestContext())) {
        error = "Cannot attain context to evaluate default async call argument expressions";
        return 0;
    }
    if (std::strcmp(default_text, "void") == 0) return call->context->SetArgObject(p, nullptr);
    // The expression runs as a small function in the module of the called function, so it can use
    // the names known there. A default of 5 becomes "return 5;".
    const std::string code = std::string("return ") + default_text + ";";
    // Handles and primitives are written straight into the argument's slot in the prepared
    // context.
    if (!is_value_object(parameter))
        return execute_string(engine, code.c_str(), call->context->GetAddressOfArg(p), parameter, function->GetModule(),
                              defaults);
    asITypeInfo* type = engine->GetTypeInfoById(parameter);
    void* object = type ? engine->CreateScriptObject(type) : nullptr;
    if (!object) {
        error = "Cannot create empty object for default assign of argument " + n + " of async function call";
        return 0;
    }
    // Recorded before the expression is evaluated, so the object is released even if that fails.
    call->argument_copies[object] = type;
    const int result = execute_string(engine, code.c_str(), object, parameter, function->GetModule(), defaults);
    return result < 0 ? result : call->context->SetArgObject(p, object);
}

// The error text when the call cannot be started; empty when it was.
std::string start(AsyncCall* call, asIScriptGeneric* generic, asIScriptContext*& defaults) {
    asIScriptEngine* engine = generic->GetEngine();
    const int function_type = generic->GetArgTypeId(1);
    asITypeInfo* funcdef = engine->GetTypeInfoById(function_type);
    if (!funcdef || !(funcdef->GetFlags() & asOBJ_FUNCDEF))
        return "First argument to async must be a callable function";
    void* address = generic->GetArgAddress(1);
    // As with the arguments, a handle needs one more step to reach the function, and it may be
    // null.
    auto* function =
        static_cast<asIScriptFunction*>((function_type & asTYPEID_OBJHANDLE) ? *static_cast<void**>(address) : address);
    if (!function) return "Cannot call a null function asynchronously";
    const std::string declaration = function->GetDeclaration(true, false, false);
    // The types must be identical, as nothing converts the result later: async<int> refuses a
    // function that returns float.
    if (function->GetReturnTypeId() != call->result_type_id)
        return "return type of " + declaration + " is incompatible with async result type " +
               engine->GetTypeDeclaration(call->result_type_id, false);
    asIScriptContext* active = asGetActiveContext();
    asIScriptEngine* context_engine = active ? active->GetEngine() : engine;
    call->context = context_engine->RequestContext();
    // Preparing happens on the calling thread, so that arguments and defaults are in place before
    // the worker exists.
    if (!call->context || call->context->Prepare(function) < 0) return "Async can't prepare calling context";
    for (asUINT p = 0; p < function->GetParamCount(); p++) {
        int parameter = 0;
        asDWORD flags = 0;
        const char* default_text = nullptr;
        const int found = function->GetParam(p, &parameter, &flags, nullptr, &default_text);
        if (found < 0)
            return "Angelscript error " + std::to_string(found) + " while setting arg " + std::to_string(p) +
                   " of async call to " + declaration;
        std::string error;
        // For async<int>(f, 1) the argument count is 3: parameter 0 is at position 2 and was
        // passed, while parameter 1 would be at 3 and takes its default.
        const bool passed = int(p) + 2 < generic->GetArgCount();
        const int code = passed ? set_passed_argument(call, generic, p, parameter, error)
                                : set_default_argument(call, function, p, parameter, default_text, defaults, error);
        if (!error.empty()) return error;
        if (code < 0)
            return "Angelscript error " + std::to_string(code) + " while setting " + (passed ? "" : "default ") +
                   "argument " + std::to_string(p + 1) + " in async call to " + declaration;
    }
    if (defaults) engine->ReturnContext(defaults), defaults = nullptr;
    // Taken before the thread exists, because a quick worker could finish and drop its reference
    // before this function goes on.
    async_add_ref(call);
    {
        RunningWorkers& workers = running_workers();
        std::lock_guard<std::mutex> guard(workers.lock);
        // Entered before the thread starts, so that the worker always finds its context to remove
        // and unloading can't overlook it.
        workers.contexts.insert(call->context);
    }
    try {
        // No one joins the thread. Its end is seen through the condition variables and the set of
        // running contexts.
        std::thread(run_worker, call).detach();
    } catch (const std::system_error&) {
        // The thread never ran, so its entry and its reference are taken back here. The creator's
        // reference remains, so the count can't reach 0 at this point.
        std::lock_guard<std::mutex> guard(running_workers().lock);
        running_workers().contexts.erase(call->context);
        call->references.fetch_sub(1);
        return "thread constructor failed";
    }
    return "";
}

// The hidden first argument is the address of the template type, from which create_idle() reads T.
void async_factory_plain(asIScriptGeneric* generic) {
    *static_cast<AsyncCall**>(generic->GetAddressOfReturnLocation()) =
        create_idle(*static_cast<asITypeInfo**>(generic->GetAddressOfArg(0)));
}

// Creates the call and starts it. If that fails, the script gets an exception and a null handle,
// and all that start() had acquired is given back.
void async_factory_call(asIScriptGeneric* generic) {
    AsyncCall* call = create_idle(*static_cast<asITypeInfo**>(generic->GetAddressOfArg(0)));
    asIScriptContext* defaults = nullptr;
    const std::string error = start(call, generic, defaults);
    AsyncCall* result = call;
    if (!error.empty()) {
        if (asIScriptContext* active = asGetActiveContext()) active->SetException(error.c_str());
        // The context goes back before the call is released, because the release frees the
        // argument copies that the context may still refer to.
        if (call->context) call->context->GetEngine()->ReturnContext(call->context);
        if (defaults) generic->GetEngine()->ReturnContext(defaults);
        call->context = nullptr;
        async_release(call);
        result = nullptr;
    }
    *static_cast<AsyncCall**>(generic->GetAddressOfReturnLocation()) = result;
}

void raise(const std::string& text) {
    if (asIScriptContext* context = asGetActiveContext()) context->SetException(text.c_str());
}

// Blocks the calling thread without a time limit until the worker reports completion.
void wait_for(AsyncCall* call) {
    if (!call->context) return; // nothing was started: nothing to wait for
    std::unique_lock<std::mutex> guard(call->lock);
    // The condition is tested before sleeping and after each wake-up, so a call that is already
    // complete returns at once and a spurious wake-up does no harm.
    call->condition.wait(guard, [&] { return call->complete; });
}

// Waits if needed, then raises the worker's failure as an exception in the calling script. After
// the wait, result and exception are read without the lock, as the worker no longer writes them.
void* get_value(AsyncCall* call) {
    if (!call->context) {
        raise("Object not initialized");
        return nullptr;
    }
    wait_for(call);
    if (!call->exception.empty()) {
        raise(call->exception);
        return nullptr;
    }
    // The script expects a reference to T. For a value object that is the object the block points
    // to; for primitives and handles it is the block itself.
    if (is_value_object(call->result_type_id)) return *static_cast<void**>(call->result);
    return call->result;
}

bool get_complete(const AsyncCall* call) {
    if (!call->context) return false;
    std::lock_guard<std::mutex> guard(call->lock);
    return call->complete;
}

// Needs no test for a started call, since complete stays false on an idle object.
bool get_failed(const AsyncCall* call) {
    std::lock_guard<std::mutex> guard(call->lock);
    return call->complete && !call->exception.empty();
}

// Gives an empty text while the worker is running, even if it has already stored one.
std::string get_exception(const AsyncCall* call) {
    std::lock_guard<std::mutex> guard(call->lock);
    return call->complete ? call->exception : "";
}

// Returns true as soon as the call is complete, or false when the time runs out first. With 0 it
// only asks for the current state.
bool try_wait(AsyncCall* call, asUINT milliseconds) {
    std::unique_lock<std::mutex> guard(call->lock);
    call->condition.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return call->complete; });
    return call->complete;
}

} // namespace

bool register_async(asIScriptEngine* engine) {
    // The mask applies to all that is registered until it is set back, so only modules granted
    // this access can use async. Failures don't return early, which lets the line near the end
    // restore it in every case.
    const asDWORD previous = engine->SetDefaultAccessMask(async_mask);
    constexpr asECallConvTypes first = asCALL_CDECL_OBJFIRST;
    bool registered = engine->RegisterObjectType("async<class T>", 0, asOBJ_REF | asOBJ_TEMPLATE) >= 0 &&
                      engine->RegisterObjectBehaviour("async<T>", asBEHAVE_FACTORY, "async<T>@ f(int&in)",
                                                      asFUNCTION(async_factory_plain), asCALL_GENERIC) >= 0;
    std::string parameters;
    // Each number of arguments needs a factory of its own, all served by the same function, which
    // asks the generic call for the actual count.
    for (int count = 1; registered && count <= async_arguments; count++) {
        parameters += "const ?&in";
        registered = engine->RegisterObjectBehaviour("async<T>", asBEHAVE_FACTORY,
                                                     ("async<T>@ f(int&in, " + parameters + ")").c_str(),
                                                     asFUNCTION(async_factory_call), asCALL_GENERIC) >= 0;
        // Added after the registration, so the list used in a declaration never ends in a comma:
        // first "const ?&in", then "const ?&in, const ?&in".
        parameters += ", ";
    }
    // After an earlier failure the chain registers nothing more, and the result stays false.
    registered =
        registered &&
        engine->RegisterObjectBehaviour("async<T>", asBEHAVE_ADDREF, "void f()", asFUNCTION(async_add_ref), first) >=
            0 &&
        engine->RegisterObjectBehaviour("async<T>", asBEHAVE_RELEASE, "void f()", asFUNCTION(async_release), first) >=
            0 &&
        engine->RegisterObjectMethod("async<T>", "const T& get_value() property", asFUNCTION(get_value), first) >= 0 &&
        engine->RegisterObjectMethod("async<T>", "bool get_complete() const property", asFUNCTION(get_complete),
                                     first) >= 0 &&
        engine->RegisterObjectMethod("async<T>", "bool get_failed() const property", asFUNCTION(get_failed), first) >=
            0 &&
        engine->RegisterObjectMethod("async<T>", "string get_exception() const property", asFUNCTION(get_exception),
                                     first) >= 0 &&
        engine->RegisterObjectMethod("async<T>", "void wait()", asFUNCTION(wait_for), first) >= 0 &&
        engine->RegisterObjectMethod("async<T>", "bool try_wait(uint ms)", asFUNCTION(try_wait), first) >= 0;
    engine->SetDefaultAccessMask(previous);
    return registered;
}

} // namespace zoq_subscripts
