// Allocations of the add-ons that fail report "Out of memory" to the script.
#include "addons.h"
#include "script_array.h"
#include "script_dictionary.h"
#include "script_grid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The next allocation of the armed size (0: any size) fails.
bool armed = false;
size_t armed_size = 0;

// Disarms itself before returning null, so only one allocation fails and the script's catch block
// can allocate its result string.
void* failing_alloc(size_t size) {
    if (armed && (armed_size == 0 || size == armed_size)) {
        armed = false;
        return nullptr;
    }
    return std::malloc(size);
}

// Called by the script itself, which places the failure right before the statement under test.
void arm(asUINT size) {
    armed = true;
    armed_size = size;
}

// Kept as globals because the script reads them through their registered addresses.
asUINT dictionary_size = sizeof(zoq_subscripts::CScriptDictionary);
asUINT iterator_size = sizeof(zoq_subscripts::script_dictionary_iter_object);

// The allocators are replaced before the engine exists, so every block is obtained and freed by a
// matching pair. Returns the exception text, "none" when nothing was raised, or a note on a failed
// build or run.
std::string run(const char* body) {
    asSetGlobalMemoryFunctions(failing_alloc, std::free);
    zoq_subscripts::set_array_memory_functions(failing_alloc, std::free);
    zoq_subscripts::set_grid_memory_functions(failing_alloc, std::free);
    asIScriptEngine* engine = asCreateScriptEngine();
    zoq_subscripts::register_standard_addons(engine);
    engine->RegisterGlobalFunction("void arm(uint size = 0)", asFUNCTION(arm), asCALL_CDECL);
    engine->RegisterGlobalProperty("const uint dictionary_size", &dictionary_size);
    engine->RegisterGlobalProperty("const uint iterator_size", &iterator_size);
    asIScriptModule* module = engine->GetModule("m", asGM_ALWAYS_CREATE);
    std::string source =
        std::string("string f() { try { ") + body + " } catch { return get_exception_info(); } return 'none'; }";
    module->AddScriptSection("oom", source.c_str());
    std::string result = "build failed";
    if (module->Build() >= 0) {
        asIScriptContext* context = engine->CreateContext();
        context->Prepare(module->GetFunctionByName("f"));
        // The string belongs to the context, so it is copied before the context is released.
        result = context->Execute() == asEXECUTION_FINISHED ? *static_cast<std::string*>(context->GetReturnObject())
                                                            : "not finished";
        context->Release();
    }
    // An armed failure that was never used up must not hit the teardown.
    armed = false;
    // The engine goes first, while the functions that match its blocks are still installed.
    engine->ShutDownAndRelease();
    asResetGlobalMemoryFunctions();
    zoq_subscripts::set_array_memory_functions(asAllocMem, asFreeMem);
    zoq_subscripts::set_grid_memory_functions(asAllocMem, asFreeMem);
    return result;
}

TEST(OutOfMemory, FailedAllocationsRaiseOutOfMemory) {
    // A size singles out one object among other allocations; without a size the very next
    // allocation fails.
    const char* cases[] = {
        "arm(dictionary_size); dictionary d;",
        "arm(dictionary_size); dictionary d = {{'a', 1}};",
        "dictionary d = {{'a', 1}}; arm(iterator_size); dictionaryIter@ it = d.opForBegin();",
        "arm(); int[] a;",
        "int[] a; arm(); a.resize(3);",
        "arm(); grid<int> g(2, 2);",
        "grid<int> g(2, 2); arm(); g.resize(3, 3);",
    };
    for (const char* body : cases) EXPECT_EQ(run(body), "Out of memory") << body;
}

} // namespace
