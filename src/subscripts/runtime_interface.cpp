// The script interface that every module sees besides the compiled program's
// declarations, by access group.
#include <string>

#include "access_masks.h"
#include "addons.h"
#include "host_bridge.h"
#include "serialization.h"

namespace zoq_subscripts {

namespace {

void raise(const char* text) {
    if (asIScriptContext* context = asGetActiveContext()) context->SetException(text);
}

void garbage_collect(asIScriptGeneric* generic) {
    const bool full = generic->GetArgByte(0) != 0;
    generic->GetEngine()->GarbageCollect(full ? asGC_FULL_CYCLE : asGC_ONE_STEP | asGC_DETECT_GARBAGE, 1);
}

void function_signature(asIScriptGeneric* generic) {
    const int type_id = generic->GetArgTypeId(0);
    asITypeInfo* type = generic->GetEngine()->GetTypeInfoById(type_id);
    if (type == nullptr || (type->GetFlags() & asOBJ_FUNCDEF) == 0) {
        raise("not a function");
        return;
    }
    void* address = generic->GetArgAddress(0);
    auto* function = address ? *static_cast<asIScriptFunction**>(address) : nullptr;
    if (function == nullptr) {
        raise("null function handle");
        return;
    }
    std::string signature = function->GetDeclaration(true, true, true);
    new (generic->GetAddressOfReturnLocation()) std::string(std::move(signature));
}

void string_address(asIScriptGeneric* generic) {
    const auto* text = static_cast<const std::string*>(generic->GetObject());
    generic->SetReturnQWord(text->empty() ? 0 : asQWORD(reinterpret_cast<uintptr_t>(text->data())));
}

} // namespace

bool register_runtime_interface(asIScriptEngine* engine) {
    apply_engine_properties(engine);
    engine->SetDefaultAccessMask(general_mask);
    register_standard_addons(engine, register_array_random_methods);
    bool registered = register_serialization(engine) && register_script_module_types(engine) &&
                      register_async(engine) && register_array_randomness(engine);
    engine->SetDefaultAccessMask(signature_mask);
    registered = registered && engine->RegisterGlobalFunction("string get_function_signature(?&in)",
                                                              asFUNCTION(function_signature), asCALL_GENERIC) >= 0;
    engine->SetDefaultAccessMask(general_mask);
    registered = registered && engine->RegisterGlobalFunction("void garbage_collect(bool full = true)",
                                                              asFUNCTION(garbage_collect), asCALL_GENERIC) >= 0;
    engine->SetDefaultAccessMask(raw_memory_mask);
    registered = registered && engine->RegisterObjectMethod("string", "uint64 get_address() const property",
                                                            asFUNCTION(string_address), asCALL_GENERIC) >= 0;
    registered = registered && register_memory_buffer(engine);
    registered = registered && register_host_calls(engine);
    engine->SetDefaultAccessMask(general_mask);
    return registered;
}

} // namespace zoq_subscripts
