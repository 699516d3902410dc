#include "addons.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

struct Celsius {
    int degrees;
};

std::string run(asIScriptEngine* engine, const char* body) {
    asIScriptModule* module = engine->GetModule("m", asGM_ALWAYS_CREATE);
    module->SetAccessMask(0xFFFFFFFF);
    std::string source = std::string("string f() { ") + body + " }";
    module->AddScriptSection("print", source.c_str());
    if (module->Build() < 0) return "build failed";
    asIScriptContext* context = engine->CreateContext();
    context->Prepare(module->GetFunctionByName("f"));
    std::string result = context->Execute() == asEXECUTION_FINISHED
                             ? *static_cast<std::string*>(context->GetReturnObject())
                             : "not finished";
    context->Release();
    return result;
}

// Registered types print through their string conversion; script classes
// by name and address; types without one as "RegisteredObject".
TEST(ValueText, RegisteredTypesUseTheirStringConversion) {
    asIScriptEngine* engine = asCreateScriptEngine();
    zoq_subscripts::register_standard_addons(engine);
    engine->RegisterObjectType("Celsius", sizeof(Celsius), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_PRIMITIVE);
    engine->RegisterObjectMethod("Celsius", "string opImplConv() const", asFunctionPtr(+[](const Celsius& value) {
                                     return std::to_string(value.degrees) + " C";
                                 }),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectType("Plain", sizeof(Celsius), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_PRIMITIVE);
    EXPECT_TRUE(run(engine, "Celsius c; return '%0'.format(c);").ends_with(" C"));
    EXPECT_EQ(run(engine, "Plain p; return '%0'.format(p);"), "RegisteredObject");
    EXPECT_EQ(run(engine, "any a; return '%0'.format(@a);"), "RegisteredObject");
    std::string object = run(engine, "return string(@dictionary());");
    EXPECT_EQ(object, "{\n\n}");
    engine->ShutDownAndRelease();
}

} // namespace
