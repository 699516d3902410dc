// execute_string, the comparison routines and the exception functions.
#include "script_helpers.h"

#include "addon_common.h"
#include "addons.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace zoq_subscripts {

namespace {

using String = std::string;

// A module name no other call of execute_string uses at the same time.
String private_module_name() {
    static std::atomic<unsigned long long> next{0};
    return "ExecuteString" + std::to_string(next++);
}

// The engine's clean-up of discarded modules must not run on two threads at
// once (both would delete the same module), so private modules go one at a time.
void discard_private_module(asIScriptModule* module) {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    module->Discard();
}

void copy_return_value(asIScriptEngine* engine, asIScriptContext* context, void* address, int type_id) {
    if (is_handle_type_id(type_id)) {
        void* object = *static_cast<void**>(context->GetAddressOfReturnValue());
        *static_cast<void**>(address) = object;
        if (object) engine->AddRefScriptObject(object, engine->GetTypeInfoById(type_id));
    } else if (is_object_type_id(type_id)) {
        engine->AssignScriptObject(address, context->GetAddressOfReturnValue(), engine->GetTypeInfoById(type_id));
    } else {
        std::memcpy(address, context->GetAddressOfReturnValue(), engine->GetSizeOfPrimitiveType(type_id));
    }
}

// The first method of the given name and return type with one parameter;
// null when there is none or its parameter does not take type_id as input.
asIScriptFunction* operator_method(asITypeInfo* type, const char* name, int return_type_id, int type_id, bool& found) {
    found = false;
    for (asUINT i = 0; type && i < type->GetMethodCount(); ++i) {
        asIScriptFunction* method = type->GetMethodByIndex(i);
        asDWORD return_flags = 0;
        if (std::strcmp(method->GetName(), name) != 0 || method->GetReturnTypeId(&return_flags) != return_type_id ||
            return_flags != asTM_NONE || method->GetParamCount() != 1)
            continue;
        found = true;
        int param_type_id = 0;
        asDWORD flags = 0;
        method->GetParam(0, &param_type_id, &flags);
        bool input = (flags & asTM_INREF) && (!(flags & asTM_OUTREF) || (flags & asTM_CONST));
        return param_type_id == type_id && input ? method : nullptr;
    }
    return nullptr;
}

bool call_operator(asIScriptEngine* engine, asIScriptFunction* method, void* left, void* right, asDWORD& result) {
    asIScriptContext* context = engine->CreateContext();
    bool finished = context && context->Prepare(method) >= 0 && context->SetObject(left) >= 0 &&
                    context->SetArgAddress(0, right) >= 0 && context->Execute() == asEXECUTION_FINISHED;
    if (finished) result = context->GetReturnDWord();
    if (context) context->Release();
    return finished;
}

String declared_section(asIScriptFunction* function) {
    const char* section = function ? function->GetScriptSectionName() : nullptr;
    return section ? section : "";
}

void throw_exception(const String& message) {
    if (asIScriptContext* context = asGetActiveContext()) context->SetException(message.c_str(), true);
}

String exception_info() {
    asIScriptContext* context = asGetActiveContext();
    const char* text = context ? context->GetExceptionString() : nullptr;
    return text ? text : "";
}

int exception_line() {
    asIScriptContext* context = asGetActiveContext();
    return context ? context->GetExceptionLineNumber() : 0;
}

String exception_function() {
    asIScriptContext* context = asGetActiveContext();
    asIScriptFunction* function = context ? context->GetExceptionFunction() : nullptr;
    return function ? function->GetDeclaration(true, false, false) : "";
}

String exception_file() {
    asIScriptContext* context = asGetActiveContext();
    return declared_section(context ? context->GetExceptionFunction() : nullptr);
}

} // namespace

int execute_string(asIScriptEngine* engine, const char* code, void* return_value, int return_type_id,
                   asIScriptModule* module, asIScriptContext* context) {
    String text = String(return_type_id ? engine->GetTypeDeclaration(return_type_id, true) : "void") +
                  " ExecuteString() {\n" + code + "\n;}";
    asITypeInfo* held_type = is_object_type_id(return_type_id) ? engine->GetTypeInfoById(return_type_id) : nullptr;
    if (held_type) held_type->AddRef();
    String own_module;
    if (!module) {
        own_module = private_module_name();
        module = engine->GetModule(own_module.c_str(), asGM_ALWAYS_CREATE);
    }
    if (held_type) held_type->Release();
    asIScriptFunction* function = nullptr;
    int result = module->CompileFunction("ExecuteString", text.c_str(), -1, 0, &function);
    if (result >= 0) {
        asIScriptContext* run = context ? context : engine->RequestContext();
        result = run->Prepare(function);
        if (result >= 0) {
            result = run->Execute();
            if (return_value && return_type_id && result == asEXECUTION_FINISHED)
                copy_return_value(engine, run, return_value, return_type_id);
        }
        if (!context) engine->ReturnContext(run);
        function->Release();
    }
    if (!own_module.empty()) discard_private_module(module);
    return result;
}

int execute_string(asIScriptEngine* engine, const char* code, asIScriptModule* module, asIScriptContext* context) {
    return execute_string(engine, code, nullptr, 0, module, context);
}

int compare_relation(asIScriptEngine* engine, void* left, void* right, int type_id, int& result) {
    bool found = false;
    asIScriptFunction* method =
        operator_method(engine->GetTypeInfoById(type_id), "opCmp", asTYPEID_INT32, type_id, found);
    asDWORD returned = 0;
    if (!method || !call_operator(engine, method, left, right, returned)) return -1;
    result = static_cast<int>(returned);
    return 0;
}

int compare_equality(asIScriptEngine* engine, void* left, void* right, int type_id, bool& result) {
    bool found = false;
    asIScriptFunction* method =
        operator_method(engine->GetTypeInfoById(type_id), "opEquals", asTYPEID_BOOL, type_id, found);
    if (method) {
        asDWORD returned = 0;
        if (!call_operator(engine, method, left, right, returned)) return -1;
        result = (returned & 0xFF) != 0;
        return 0;
    }
    int order = 0;
    int status = compare_relation(engine, left, right, type_id, order);
    if (status >= 0) result = order == 0;
    return status;
}

String exception_info_text(asIScriptContext* context, bool with_call_stack) {
    if (context->GetState() != asEXECUTION_EXCEPTION) return {};
    asIScriptFunction* function = context->GetExceptionFunction();
    String text = "in function: " + String(function ? function->GetDeclaration(true, false, false) : "") + "\n";
    if (String section = declared_section(function); !section.empty()) text += "file: " + section + "\n";
    if (int line = context->GetExceptionLineNumber()) text += "line: " + std::to_string(line) + "\n";
    text += "description: " + String(context->GetExceptionString() ? context->GetExceptionString() : "") + "\n";
    if (!with_call_stack || context->GetCallstackSize() <= 1) return text;
    text += "--- call stack ---\n";
    for (asUINT level = 1; level < context->GetCallstackSize(); ++level) {
        asIScriptFunction* caller = context->GetFunction(level);
        if (!caller) {
            text += "{...script engine...}\n";
        } else if (caller->GetFuncType() == asFUNC_SCRIPT) {
            String section = declared_section(caller);
            if (section.empty()) continue;
            text += section + " (" + std::to_string(context->GetLineNumber(level)) +
                    "): " + caller->GetDeclaration(true, false, false) + "\n";
        } else {
            text += String("{...application...}: ") + caller->GetDeclaration(true, false, false) + "\n";
        }
    }
    return text;
}

void register_exception_routines(asIScriptEngine* engine) {
    engine->RegisterGlobalFunction("void throw(const string &in message)", native(throw_exception), asCALL_CDECL);
    engine->RegisterGlobalFunction("string get_exception_info()", native(exception_info), asCALL_CDECL);
    engine->RegisterGlobalFunction("int get_exception_line()", native(exception_line), asCALL_CDECL);
    engine->RegisterGlobalFunction("string get_exception_function()", native(exception_function), asCALL_CDECL);
    engine->RegisterGlobalFunction("string get_exception_file()", native(exception_file), asCALL_CDECL);
}

} // namespace zoq_subscripts
