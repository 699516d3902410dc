// Runs scripts and prints what they do, so that the patched engine can be
// compared with the stock engine: built once against each.
//   subscripts_stock_run [--null-records|--passthrough-records] script.as...
#include <angelscript.h>
#include <scriptarray.h>
#include <scripthelper.h>
#include <scriptstdstring.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "zoq_scripting_execution.hpp"

#ifdef AS_USE_NAMESPACE
using namespace AngelScript;
#endif

namespace {

void print(const std::string& text) { std::printf("%s\n", text.c_str()); }

void message(const asSMessageInfo* info, void*) {
    std::printf("message %s (%d, %d) %d: %s\n", info->section, info->row, info->col, int(info->type), info->message);
}

// Runs a function of the calling script on the active context, as a nested
// state, or on a context of its own.
void call_nested(const std::string& declaration, bool own_context) {
    asIScriptContext* active = asGetActiveContext();
    // The lookup uses the calling function's own module, so the text must be a full declaration
    // such as "void f()".
    asIScriptFunction* function = active->GetFunction()->GetModule()->GetFunctionByDecl(declaration.c_str());
    if (function == nullptr) {
        // Raises the exception in the calling script, which sees it once this native function
        // returns.
        active->SetException("no such function");
        return;
    }
    asIScriptContext* context = own_context ? active->GetEngine()->CreateContext() : active;
    // The active context is in the middle of a call and can't be prepared again until its state is
    // pushed aside.
    if (!own_context) context->PushState();
    context->Prepare(function);
    const int result = context->Execute();
    // The exception text belongs to the context, so it is printed before the release or pop below.
    // A nested exception ends here and isn't raised again in the caller.
    std::printf("nested %s: %d %s\n", declaration.c_str(), result,
                result == asEXECUTION_EXCEPTION ? context->GetExceptionString() : "");
    if (own_context)
        context->Release();
    else
        context->PopState();
}

void nested_state(const std::string& declaration) { call_nested(declaration, false); }
void nested_context(const std::string& declaration) { call_nested(declaration, true); }

int begin_run() { return 1; }
void end_run() {}
// The pass_ callbacks ignore their arguments and write nothing through the pointers they get.
int pass_system_call(void*, int, int*) { return 0; }
int pass_object_copy(void*, void*, void*, int) { return 0; }
int pass_property_address(void*, void*, int, void**) { return 0; }
int pass_script_call(void*, int) { return 0; }
int pass_script_destructor(void*, void*) { return 0; }
int pass_handle_store(void*, void*) { return 0; }

// Empty braces make every member null, so these records are attached but supply no callbacks.
zoq_scripting_execution_observer null_admission{};
zoq_scripting_native_reference_observer null_observer{};
// Entries are matched by position, so they must follow the member order of the struct. The engine
// keeps only the pointer, which is why the records have static lifetime.
zoq_scripting_execution_observer passthrough_admission{begin_run, end_run, nullptr, nullptr,
                                                       nullptr,   nullptr, nullptr, nullptr};
zoq_scripting_native_reference_observer passthrough_observer{pass_system_call,       pass_object_copy,
                                                             pass_property_address,  pass_script_call,
                                                             pass_script_destructor, pass_handle_store};

// Each script gets an engine of its own, so no registration, module or garbage count carries over
// to the next.
void run(const char* path, const char* mode) {
    std::ifstream file(path);
    std::stringstream code;
    code << file.rdbuf();

    asIScriptEngine* engine = asCreateScriptEngine();
    // The records go in before any registration or script code. Any other mode, including the
    // empty one, attaches nothing.
    if (std::strcmp(mode, "--null-records") == 0) {
        engine->SetUserData(&null_admission, zoq_scripting_execution_user_data);
        engine->SetUserData(&null_observer, zoq_scripting_native_reference_user_data);
    } else if (std::strcmp(mode, "--passthrough-records") == 0) {
        engine->SetUserData(&passthrough_admission, zoq_scripting_execution_user_data);
        engine->SetUserData(&passthrough_observer, zoq_scripting_native_reference_user_data);
    }
    engine->SetMessageCallback(asFUNCTION(message), nullptr, asCALL_CDECL);
    // Order matters: the string utilities need both string and array registered, and the
    // declarations below name string.
    RegisterStdString(engine);
    RegisterScriptArray(engine, true);
    RegisterStdStringUtils(engine);
    RegisterExceptionRoutines(engine);
    engine->RegisterGlobalFunction("void print(const string &in)", asFUNCTION(print), asCALL_CDECL);
    engine->RegisterGlobalFunction("void nested_state(const string &in)", asFUNCTION(nested_state), asCALL_CDECL);
    engine->RegisterGlobalFunction("void nested_context(const string &in)", asFUNCTION(nested_context), asCALL_CDECL);

    asIScriptModule* module = engine->GetModule("script", asGM_ALWAYS_CREATE);
    module->AddScriptSection(path, code.str().c_str());
    // A failed build prints a negative number and leaves no main to find, so the run goes straight
    // on to the cleanup and the gc line.
    std::printf("build %d\n", module->Build());
    if (asIScriptFunction* main = module->GetFunctionByDecl("void main()")) {
        asIScriptContext* context = engine->CreateContext();
        context->Prepare(main);
        const int result = context->Execute();
        // A normal finish prints "result 0"; an uncaught exception prints "result 3" with its text
        // and line.
        std::printf("result %d", result);
        if (result == asEXECUTION_EXCEPTION)
            std::printf(" exception '%s' at line %d", context->GetExceptionString(), context->GetExceptionLineNumber());
        std::printf("\n");
        context->Release();
    }
    // Discarding the module first lets go of its global variables, so the full cycle can also
    // collect what they kept alive.
    module->Discard();
    engine->GarbageCollect(asGC_FULL_CYCLE);
    asUINT size = 0, destroyed = 0, detected = 0;
    engine->GetGCStatistics(&size, &destroyed, &detected);
    std::printf("gc %u %u %u\n", size, destroyed, detected);
    engine->ShutDownAndRelease();
}

} // namespace

int main(int argc, char** argv) {
    // Only the first argument can be a mode. With "--null-records a.as b.as" the scripts start at
    // index 2; with "a.as b.as" mode is empty and they start at 1.
    const char* mode = argc > 1 && std::strncmp(argv[1], "--", 2) == 0 ? argv[1] : "";
    for (int i = *mode ? 2 : 1; i < argc; i++) run(argv[i], mode);
    return 0;
}
