// libFuzzer target: deserialize (current and legacy layouts) on any input,
// then serialize what it read.
#include "serialization.h"

#include "addons.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

asIScriptFunction* reader() {
    // The initialiser runs on the first input and builds the engine and script once; later inputs
    // reuse the compiled function.
    static asIScriptFunction* function = [] {
        asIScriptEngine* engine = asCreateScriptEngine();
        zoq_subscripts::register_standard_addons(engine);
        zoq_subscripts::register_serialization(engine);
        asIScriptModule* module = engine->GetModule("fuzz", asGM_ALWAYS_CREATE);
        // Data can name classes and enumerations, so the module declares one of each; inputs that
        // spell Saved or Colour can then match a real type.
        const char* source = "class Saved { Saved(dictionary@ d) {} dictionary@ opCast() { return dictionary(); } }\n"
                             "enum Colour { red }\n"
                             "void read(const string &in data) { dictionary@ d = deserialize(data); "
                             "if (d !is null) d.serialize(); }";
        module->AddScriptSection("fuzz", source);
        module->Build();
        return module->GetFunctionByName("read");
    }();
    return function;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    asIScriptFunction* function = reader();
    asIScriptContext* context = function->GetEngine()->RequestContext();
    // Built from pointer and size, so zero bytes stay in the data. The script takes it by
    // reference, so it must outlive Execute.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    context->Prepare(function);
    context->SetArgObject(0, &bytes);
    context->Execute();
    function->GetEngine()->ReturnContext(context);
    return 0;
}
