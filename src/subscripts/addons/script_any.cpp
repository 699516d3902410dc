// any: store, retrieve with int64/double conversion, GC support.
#include "script_any.h"

#include "addon_common.h"
#include "addons.h"

#include <cstring>

namespace zoq_subscripts {

namespace {

using Any = CScriptAny;

// Leaves the any empty. The object is released while the any still holds its type, and only then
// is that type reference given back.
void free_value(Any* any) {
    if (is_object_type_id(any->type_id)) {
        asITypeInfo* type = any->engine->GetTypeInfoById(any->type_id);
        any->engine->ReleaseScriptObject(any->value.object, type);
        if (type) type->Release();
    }
    any->value.object = nullptr;
    any->type_id = 0;
}

// Takes the type reference that free_value later gives back. Primitive ids have no such reference
// and yield null.
asITypeInfo* hold_type(asIScriptEngine* engine, int type_id) {
    asITypeInfo* type = is_object_type_id(type_id) ? engine->GetTypeInfoById(type_id) : nullptr;
    if (type) type->AddRef();
    return type;
}

// Both callers pass an 8-byte value, int64 or double, so the copy fills the number in the union
// exactly.
void store_number(Any* any, const void* value, int type_id) {
    free_value(any);
    any->value.integer = 0;
    any->type_id = type_id;
    std::memcpy(&any->value, value, 8);
}

// The script factory has no engine argument, so the engine comes from the running context; there
// must be one.
Any* current_engine_any() {
    asIScriptContext* context = asGetActiveContext();
    return script_any_construct(context->GetEngine());
}

} // namespace

CScriptAny::~CScriptAny() { free_value(this); }

// The new object starts with one reference, which belongs to the caller. The type "any" has to be
// registered already, as the collector is told the object's type.
CScriptAny* script_any_construct(asIScriptEngine* engine) {
    Any* any = new Any;
    any->engine = engine;
    engine->NotifyGarbageCollectorOfNewObject(any, engine->GetTypeInfoByName("any"));
    return any;
}

CScriptAny* script_any_construct_with_value(void* address, int type_id, asIScriptEngine* engine) {
    Any* any = script_any_construct(engine);
    script_any_store(any, address, type_id);
    return any;
}

void script_any_add_ref(Any* any) {
    any->gc_flag = false;
    asAtomicInc(any->ref_count);
}

// Clearing the flag tells the collector that the object was touched since it was marked, so it is
// not taken for garbage.
int script_any_release(Any* any) {
    any->gc_flag = false;
    int count = asAtomicDec(any->ref_count);
    if (count == 0) delete any;
    return count;
}

// What address points to depends on type_id: a handle variable, the object itself, or a primitive.
// The new type is held before the old value goes, so a type kept alive only by the old value
// survives storing another value of that type.
void script_any_store(Any* any, void* address, int type_id) {
    hold_type(any->engine, type_id);
    free_value(any);
    any->type_id = type_id;
    asIScriptEngine* engine = any->engine;
    if (is_handle_type_id(type_id)) {
        any->value.object = *static_cast<void**>(address);
        // A handle is shared, not copied: the any gains its own reference to the same object.
        engine->AddRefScriptObject(any->value.object, engine->GetTypeInfoById(type_id));
    } else if (is_object_type_id(type_id)) {
        // An object passed by value is copied, so later changes to the caller's object do not show
        // in the any.
        any->value.object = engine->CreateScriptObjectCopy(address, engine->GetTypeInfoById(type_id));
    } else {
        // The union is cleared first because a small primitive fills only part of it. Type id 0
        // copies nothing and leaves the any empty.
        any->value.integer = 0;
        if (type_id) std::memcpy(&any->value, address, engine->GetSizeOfPrimitiveType(type_id));
    }
}

void script_any_store_int64(Any* any, const int64_t& value) { store_number(any, &value, asTYPEID_INT64); }
void script_any_store_double(Any* any, const double& value) { store_number(any, &value, asTYPEID_DOUBLE); }

// Tries the cases in order: handle, object, equal primitive type, then the int64 and double
// conversions. False means that no value was delivered.
bool script_any_retrieve(const Any* any, void* destination, int type_id) {
    asIScriptEngine* engine = any->engine;
    if (is_handle_type_id(type_id)) {
        // An object stored by value can also be fetched through a handle; a stored primitive
        // cannot.
        if (!is_object_type_id(any->type_id)) return false;
        // A handle to const must not come back as a handle through which the object can be
        // changed.
        if ((any->type_id & type_id_handle_to_const) && !(type_id & type_id_handle_to_const)) return false;
        *static_cast<void**>(destination) = nullptr;
        // The cast follows the class hierarchy and adds the reference the caller receives. The
        // destination stays null if the types are unrelated or the stored handle is null, and both
        // give false.
        engine->RefCastObject(any->value.object, engine->GetTypeInfoById(any->type_id),
                              engine->GetTypeInfoById(type_id), static_cast<void**>(destination));
        return *static_cast<void**>(destination) != nullptr;
    }
    if (is_object_type_id(type_id)) {
        // Objects need exactly the same type id, and the destination must already be an object,
        // because it is assigned to and not created.
        if (any->type_id != type_id) return false;
        engine->AssignScriptObject(destination, any->value.object, engine->GetTypeInfoById(type_id));
        return true;
    }
    if (type_id == 0) return false;
    // An int32 5 is returned only as int32; asking for it as int64 passes this test by and ends in
    // false.
    if (any->type_id == type_id) {
        std::memcpy(destination, &any->value, engine->GetSizeOfPrimitiveType(type_id));
        return true;
    }
    // The fraction is dropped and the value kept in range: 2.9 gives 2, 1e19 the largest int64 and
    // NaN 0.
    if (type_id == asTYPEID_INT64 && any->type_id == asTYPEID_DOUBLE) {
        *static_cast<int64_t*>(destination) = truncated<int64_t>(any->value.number);
        return true;
    }
    if (type_id == asTYPEID_DOUBLE && any->type_id == asTYPEID_INT64) {
        *static_cast<double*>(destination) = static_cast<double>(any->value.integer);
        return true;
    }
    return false;
}

bool script_any_retrieve_int64(const Any* any, int64_t& value) {
    return script_any_retrieve(any, &value, asTYPEID_INT64);
}
bool script_any_retrieve_double(const Any* any, double& value) {
    return script_any_retrieve(any, &value, asTYPEID_DOUBLE);
}
int script_any_type_id(const Any* any) { return any->type_id; }

CScriptAny& script_any_assign(Any* any, const Any* other) {
    // Without this test free_value would destroy the very value that is to be copied.
    if (other == any) return *any;
    // Taken before the old value is freed, for the same reason as when storing.
    hold_type(any->engine, other->type_id);
    free_value(any);
    any->type_id = other->type_id;
    if (is_handle_type_id(other->type_id)) {
        any->value.object = other->value.object;
        any->engine->AddRefScriptObject(any->value.object, any->engine->GetTypeInfoById(other->type_id));
    } else if (is_object_type_id(other->type_id)) {
        any->value.object =
            any->engine->CreateScriptObjectCopy(other->value.object, any->engine->GetTypeInfoById(other->type_id));
    } else {
        // For primitives the whole union is copied, whichever member is in use.
        any->value = other->value;
    }
    return *any;
}

// Reports a null source as an error code and leaves the any unchanged.
int script_any_copy_from(Any* any, const Any* other) {
    if (!other) return asINVALID_ARG;
    script_any_assign(any, other);
    return 0;
}

// The type is registered first because the factories and methods name it. The int64 and double
// overloads go straight to the two number types that convert into each other.
void register_script_any(asIScriptEngine* engine) {
    engine->RegisterObjectType("any", sizeof(Any), asOBJ_REF | asOBJ_GC);
    engine->RegisterObjectBehaviour("any", asBEHAVE_FACTORY, "any@ f()", native(current_engine_any), asCALL_CDECL);
    auto value_factory = [](void* address, int type_id) {
        return script_any_construct_with_value(address, type_id, asGetActiveContext()->GetEngine());
    };
    engine->RegisterObjectBehaviour("any", asBEHAVE_FACTORY, "any@ f(?&in value)", native(value_factory), asCALL_CDECL);
    engine->RegisterObjectBehaviour(
        "any", asBEHAVE_FACTORY, "any@ f(const int64&in value)", native([](const int64_t& value) {
            // The const can be dropped because storing only reads from the address.
            return script_any_construct_with_value(const_cast<int64_t*>(&value), asTYPEID_INT64,
                                                   asGetActiveContext()->GetEngine());
        }),
        asCALL_CDECL);
    engine->RegisterObjectBehaviour(
        "any", asBEHAVE_FACTORY, "any@ f(const double&in value)", native([](const double& value) {
            return script_any_construct_with_value(const_cast<double*>(&value), asTYPEID_DOUBLE,
                                                   asGetActiveContext()->GetEngine());
        }),
        asCALL_CDECL);
    auto behaviour = [engine](asEBehaviours kind, const char* declaration, asSFuncPtr function) {
        engine->RegisterObjectBehaviour("any", kind, declaration, function, asCALL_CDECL_OBJFIRST);
    };
    auto method = [engine](const char* declaration, asSFuncPtr function) {
        engine->RegisterObjectMethod("any", declaration, function, asCALL_CDECL_OBJFIRST);
    };
    behaviour(asBEHAVE_ADDREF, "void f()", native(script_any_add_ref));
    behaviour(asBEHAVE_RELEASE, "void f()", native(script_any_release));
    method("any &opAssign(any&in other)", native(script_any_assign));
    method("void store(?&in value)", native(script_any_store));
    method("void store(const int64&in value)", native(script_any_store_int64));
    method("void store(const double&in value)", native(script_any_store_double));
    method("bool retrieve(?&out value)", native(script_any_retrieve));
    method("bool retrieve(int64&out value)", native(script_any_retrieve_int64));
    method("bool retrieve(double&out value)", native(script_any_retrieve_double));
    behaviour(asBEHAVE_GETREFCOUNT, "int f()", native([](Any* any) { return any->ref_count; }));
    behaviour(asBEHAVE_SETGCFLAG, "void f()", native([](Any* any) { any->gc_flag = true; }));
    behaviour(asBEHAVE_GETGCFLAG, "bool f()", native([](Any* any) { return any->gc_flag; }));
    // Reports what the any refers to, so the collector can find cycles. Empty values, primitives
    // and null handles have nothing to report.
    behaviour(asBEHAVE_ENUMREFS, "void f(int&in)", native([](Any* any, asIScriptEngine* gc) {
                  if (!is_object_type_id(any->type_id) || !any->value.object) return;
                  asITypeInfo* type = gc->GetTypeInfoById(any->type_id);
                  // Reference types are reported themselves. A value type belongs to the any
                  // alone, so the references inside it are forwarded instead.
                  asDWORD flags = type->GetFlags();
                  if (flags & asOBJ_REF)
                      gc->GCEnumCallback(any->value.object);
                  else if ((flags & asOBJ_VALUE) && (flags & asOBJ_GC))
                      gc->ForwardGCEnumReferences(any->value.object, type);
                  // The type is reported too, since the any holds a reference to it.
                  gc->GCEnumCallback(type);
              }));
    // Emptying the any breaks the cycle; the object itself goes when its last reference is
    // released.
    behaviour(asBEHAVE_RELEASEREFS, "void f(int&in)", native([](Any* any, asIScriptEngine*) { free_value(any); }));
}

} // namespace zoq_subscripts
