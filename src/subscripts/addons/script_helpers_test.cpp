#include "script_helpers.h"

#include "addons.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace zoq_subscripts;

void collect(const asSMessageInfo* message, void* messages) {
    *static_cast<std::string*>(messages) += std::string(message->section) + ": " + message->message + "\n";
}

struct Engine {
    Engine() {
        engine->SetMessageCallback(asFUNCTION(collect), &messages, asCALL_CDECL);
        register_standard_addons(engine);
    }
    ~Engine() { engine->ShutDownAndRelease(); }
    asIScriptModule* build(const char* source) {
        asIScriptModule* module = engine->GetModule("m", asGM_ALWAYS_CREATE);
        module->SetAccessMask(0xFFFFFFFF);
        module->AddScriptSection("helpers.as", source);
        EXPECT_GE(module->Build(), 0) << messages;
        return module;
    }
    asIScriptEngine* engine = asCreateScriptEngine();
    std::string messages;
};

TEST(ExecuteString, ReturnsValuesStatesAndCompileErrors) {
    Engine e;
    int sum = 0;
    EXPECT_EQ(execute_string(e.engine, "return 1 + 2;", &sum, asTYPEID_INT32, nullptr, nullptr), 0);
    EXPECT_EQ(sum, 3);
    int untouched = 7;
    EXPECT_EQ(execute_string(e.engine, "throw(\"no\"); return 1;", &untouched, asTYPEID_INT32, nullptr, nullptr),
              asEXECUTION_EXCEPTION);
    EXPECT_EQ(untouched, 7);
    EXPECT_LT(execute_string(e.engine, "int x = ;", nullptr, nullptr), 0);
    EXPECT_NE(e.messages.find("ExecuteString: "), std::string::npos);
    std::string text;
    int string_type = e.engine->GetTypeIdByDecl("string");
    EXPECT_EQ(execute_string(e.engine, "return \"a\" + 1;", &text, string_type, nullptr, nullptr), 0);
    EXPECT_EQ(text, "a1");
    EXPECT_EQ(e.engine->GetModuleCount(), 0u);
}

// The engine compiles one function at a time (a concurrent compilation is
// told asBUILD_IN_PROGRESS); no call may lose its module to another one.
TEST(ExecuteString, ConcurrentCallsWithoutModuleDoNotShareOne) {
    Engine e;
    auto run = [&e](bool* sound) {
        for (int i = 0; i < 50; ++i) {
            int result = 0;
            int status = execute_string(e.engine, "int s = 0; for (int i = 0; i < 100; ++i) s += i; return s;", &result,
                                        asTYPEID_INT32, nullptr, nullptr);
            if (status == asBUILD_IN_PROGRESS) continue;
            *sound = *sound && status == 0 && result == 4950;
        }
        asThreadCleanup();
    };
    bool first_sound = true, second_sound = true;
    std::thread first(run, &first_sound), second(run, &second_sound);
    first.join();
    second.join();
    EXPECT_TRUE(first_sound);
    EXPECT_TRUE(second_sound);
    EXPECT_EQ(e.engine->GetModuleCount(), 0u);
}

TEST(ExceptionInfo, DescribesFunctionLineAndCallStack) {
    Engine e;
    asIScriptModule* module = e.build("void inner() {\n  throw(\"broken\");\n}\nvoid outer() {\n  inner();\n}\n");
    asIScriptContext* context = e.engine->CreateContext();
    context->Prepare(module->GetFunctionByName("outer"));
    ASSERT_EQ(context->Execute(), asEXECUTION_EXCEPTION);
    EXPECT_EQ(exception_info_text(context, true),
              "in function: void inner()\nfile: helpers.as\nline: 2\ndescription: broken\n"
              "--- call stack ---\nhelpers.as (5): void outer()\n");
    context->Release();
}

TEST(ExceptionRoutines, ScriptFunctionsReportTheCaughtException) {
    Engine e;
    asIScriptModule* module =
        e.build("string f() {\n  try { int[] a; a[1] = 0; } catch {\n"
                "    return get_exception_info() + '|' + get_exception_line() + '|' + get_exception_function() + '|' + "
                "get_exception_file(); }\n  return '';\n}\n");
    asIScriptContext* context = e.engine->CreateContext();
    context->Prepare(module->GetFunctionByName("f"));
    ASSERT_EQ(context->Execute(), asEXECUTION_FINISHED);
    EXPECT_EQ(*static_cast<std::string*>(context->GetReturnObject()), "Index out of bounds|2|string f()|helpers.as");
    context->Release();
}

TEST(CompareRoutines, UseOpCmpAndOpEquals) {
    Engine e;
    asIScriptModule* module = e.build(
        "class A { int v; int opCmp(const A &in o) const { return v - o.v; } }\n"
        "class B { int v; int opCmp(A &inout o) { return 0; } int opCmp(const B &in o) const { return 0; } }\n");
    asITypeInfo* a_type = module->GetTypeInfoByName("A");
    auto* left = static_cast<asIScriptObject*>(e.engine->CreateScriptObject(a_type));
    auto* right = static_cast<asIScriptObject*>(e.engine->CreateScriptObject(a_type));
    *static_cast<int*>(right->GetAddressOfProperty(0)) = 2;
    int order = 0;
    EXPECT_EQ(compare_relation(e.engine, left, right, a_type->GetTypeId(), order), 0);
    EXPECT_LT(order, 0);
    bool equal = true;
    EXPECT_EQ(compare_equality(e.engine, left, right, a_type->GetTypeId(), equal), 0);
    EXPECT_FALSE(equal);
    asITypeInfo* b_type = module->GetTypeInfoByName("B");
    void* b = e.engine->CreateScriptObject(b_type);
    EXPECT_EQ(compare_relation(e.engine, b, b, b_type->GetTypeId(), order), -1);
    e.engine->ReleaseScriptObject(b, b_type);
    left->Release();
    right->Release();
}

TEST(ExceptionRoutines, DoNothingOutsideAScript) {
    Engine e;
    asIScriptFunction* line = e.engine->GetGlobalFunctionByDecl("int get_exception_line()");
    ASSERT_NE(line, nullptr);
    asIScriptContext* context = e.engine->CreateContext();
    EXPECT_EQ(exception_info_text(context, true), "");
    context->Release();
}

TEST(StringFactory, EnginesSetUpAtOnceBothGetTheirConstants) {
    bool returned[2] = {};
    auto set_up = [&returned](int slot) {
        asIScriptEngine* engine = asCreateScriptEngine();
        register_standard_addons(engine);
        asIScriptModule* module = engine->GetModule("m", asGM_ALWAYS_CREATE);
        module->AddScriptSection("s", "string hello() { return \"hello\"; }");
        if (module->Build() >= 0) {
            asIScriptContext* context = engine->CreateContext();
            context->Prepare(module->GetFunctionByName("hello"));
            returned[slot] = context->Execute() == asEXECUTION_FINISHED &&
                             *static_cast<std::string*>(context->GetReturnObject()) == "hello";
            context->Release();
        }
        engine->ShutDownAndRelease();
        asThreadCleanup();
    };
    // Engines on several threads at once need the library's thread manager.
    asPrepareMultithread();
    std::thread first(set_up, 0), second(set_up, 1);
    first.join();
    second.join();
    asUnprepareMultithread();
    EXPECT_TRUE(returned[0]);
    EXPECT_TRUE(returned[1]);
}

} // namespace
