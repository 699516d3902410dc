// ref: a handle to an object of any reference type, with its type.
#include "script_handle.h"

#include "addon_common.h"
#include "addons.h"

#include <cstring>
#include <new>

namespace zoq_subscripts {

namespace {

void hold(script_handle& handle) {
    if (!handle.object || !handle.type) return;
    handle.type->GetEngine()->AddRefScriptObject(handle.object, handle.type);
    handle.type->GetEngine()->AddRef();
}

void let_go(script_handle& handle) {
    if (!handle.object || !handle.type) return;
    asIScriptEngine* engine = handle.type->GetEngine();
    engine->ReleaseScriptObject(handle.object, handle.type);
    engine->Release();
    handle.object = nullptr;
    handle.type = nullptr;
}

void assign_value(script_handle& handle, void* address, int type_id) {
    if (type_id == 0) {
        if (handle.object) {
            if (handle.type) let_go(handle);
            handle.object = nullptr;
            handle.type = nullptr;
        }
        return;
    }
    void* object = address;
    if (is_handle_type_id(type_id)) {
        object = *static_cast<void**>(address);
        type_id &= ~type_id_handle;
    }
    asITypeInfo* type = asGetActiveContext()->GetEngine()->GetTypeInfoById(type_id);
    if (type && std::strcmp(type->GetName(), "ref") == 0) {
        auto* inner = static_cast<script_handle*>(object);
        object = inner->object;
        type = inner->type;
    }
    script_handle_set(handle, object, type);
}

script_handle& assign_value_method(void* address, int type_id, script_handle& handle) {
    assign_value(handle, address, type_id);
    return handle;
}

script_handle& assign_handle(const script_handle& other, script_handle& handle) {
    if (other.object == handle.object) return handle;
    let_go(handle);
    handle = other;
    hold(handle);
    return handle;
}

void cast(void** out, int type_id, script_handle& handle) {
    *out = nullptr;
    if (!handle.type) return;
    asIScriptEngine* engine = handle.type->GetEngine();
    asITypeInfo* wanted = engine->GetTypeInfoById(type_id & ~type_id_handle);
    engine->RefCastObject(handle.object, handle.type, wanted, out);
}

bool equals_value(void* address, int type_id, const script_handle& handle) {
    void* object = is_handle_type_id(type_id) ? *static_cast<void**>(address) : type_id == 0 ? nullptr : address;
    return object == handle.object;
}

} // namespace

void script_handle_set(script_handle& handle, void* object, asITypeInfo* type) {
    if (object == handle.object) return;
    let_go(handle);
    handle.object = object;
    handle.type = type;
    hold(handle);
}

script_handle script_handle_make(void* object, asITypeInfo* type) {
    script_handle handle{object, type};
    hold(handle);
    return handle;
}

int script_handle_type_id(const script_handle& handle) {
    return handle.type ? handle.type->GetTypeId() | type_id_handle : 0;
}

void register_script_handle(asIScriptEngine* engine) {
    engine->RegisterObjectType("ref", sizeof(script_handle),
                               asOBJ_VALUE | asOBJ_ASHANDLE | asOBJ_GC | asOBJ_APP_CLASS_CDAK);
    engine->RegisterObjectBehaviour("ref", asBEHAVE_CONSTRUCT, "void f()",
                                    native([](void* memory) { new (memory) script_handle; }), asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("ref", asBEHAVE_CONSTRUCT, "void f(const ref &in other)",
                                    native([](void* memory, const script_handle& other) {
                                        auto* handle = new (memory) script_handle(other);
                                        hold(*handle);
                                    }),
                                    asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("ref", asBEHAVE_CONSTRUCT, "void f(const ?&in value)",
                                    native([](void* memory, void* address, int type_id) {
                                        assign_value(*new (memory) script_handle, address, type_id);
                                    }),
                                    asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("ref", asBEHAVE_DESTRUCT, "void f()", native([](script_handle* handle) {
                                        if (!handle->object || !handle->type) return;
                                        asIScriptEngine* owner = handle->type->GetEngine();
                                        owner->ReleaseScriptObject(handle->object, handle->type);
                                        owner->Release();
                                    }),
                                    asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("ref", asBEHAVE_ENUMREFS, "void f(int&in)",
                                    native([](script_handle* handle, asIScriptEngine* gc) {
                                        if (handle->object) gc->GCEnumCallback(handle->object);
                                        if (handle->type) gc->GCEnumCallback(handle->type);
                                    }),
                                    asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("ref", asBEHAVE_RELEASEREFS, "void f(int&in)",
                                    native([](script_handle* handle, asIScriptEngine*) {
                                        if (!handle->object) return;
                                        if (handle->type) {
                                            asIScriptEngine* owner = handle->type->GetEngine();
                                            owner->ReleaseScriptObject(handle->object, handle->type);
                                            owner->Release();
                                        }
                                        handle->object = nullptr;
                                        handle->type = nullptr;
                                    }),
                                    asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectMethod("ref", "void opCast(?&out value)", native(cast), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("ref", "ref &opHndlAssign(const ref &in other)", native(assign_handle),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("ref", "ref &opHndlAssign(const ?&in value)", native(assign_value_method),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("ref", "bool opEquals(const ref &in other) const",
                                 native([](const script_handle& other, const script_handle& handle) {
                                     return other.object == handle.object && other.type == handle.type;
                                 }),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("ref", "bool opEquals(const ?&in value) const", native(equals_value),
                                 asCALL_CDECL_OBJLAST);
}

} // namespace zoq_subscripts
