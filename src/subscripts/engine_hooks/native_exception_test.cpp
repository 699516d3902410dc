// A native exception that leaves a run still ends its admission. The stock
// engine then leaves the context on the thread's active list, which keeps its
// function and thread data alive: leak_suppressions.txt names this file.
#include <angelscript.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "zoq_scripting_execution.hpp"

namespace {

int begins = 0, ends = 0;
int count_begin() { return begins++, 1; }
void count_end() { ends++; }
void throw_native(asIScriptContext*, void*) { throw std::runtime_error("native"); }

TEST(NativeException, LeavesTheRunAfterItsEnd) {
    const zoq_scripting_execution_observer counting{count_begin, count_end, nullptr, nullptr,
                                                    nullptr,     nullptr,   nullptr, nullptr};
    asIScriptEngine* engine = asCreateScriptEngine();
    engine->SetUserData(const_cast<zoq_scripting_execution_observer*>(&counting), zoq_scripting_execution_user_data);
    asIScriptModule* module = engine->GetModule("test", asGM_ALWAYS_CREATE);
    module->AddScriptSection("test", "void main() { int a = 1; a++; }");
    ASSERT_GE(module->Build(), 0);
    asIScriptContext* context = engine->CreateContext();
    context->SetLineCallback(asFUNCTION(throw_native), nullptr, asCALL_CDECL);
    context->Prepare(module->GetFunctionByDecl("void main()"));
    EXPECT_THROW(context->Execute(), std::runtime_error);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    context->Abort();
    context->Release();
    engine->ShutDownAndRelease();
}

} // namespace
