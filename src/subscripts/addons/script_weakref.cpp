// weakref<T> and const_weakref<T>: references that do not keep their
// object alive and yield null once it is destroyed.
#include "addon_common.h"
#include "addons.h"

#include <cstring>
#include <new>
#include <string>

namespace zoq_subscripts {

namespace {

// A weak reference keeps the bare address of its object and a counted reference to the flag that
// the object shares with its observers. The flag outlives the object, so it must be asked before
// the address is used. An empty reference has a null object and a null flag. The type is the
// weakref instance itself, not T, and is counted as well.
struct script_weakref {
    void* object;
    asITypeInfo* type;
    asILockableSharedBool* flag;
};

asITypeInfo* referenced_type(const script_weakref& ref) { return ref.type->GetSubType(); }

// The engine passes the template instance first and the raw memory last. The reference added here
// is given back by destruct().
void construct_empty(asITypeInfo* type, void* memory) {
    new (memory) script_weakref{nullptr, type, nullptr};
    type->AddRef();
}

// The signature takes the object as an auto handle (@+), so the engine drops the caller's
// reference itself and nothing is released here, unlike in point_at().
void construct_with(asITypeInfo* type, void* object, void* memory) {
    auto* ref = new (memory) script_weakref{object, type, nullptr};
    type->AddRef();
    if (object) {
        ref->flag = type->GetEngine()->GetWeakRefFlagOfScriptObject(object, type->GetSubType());
        // The engine returns the flag without adding a reference for the caller, so this one must
        // be added to keep the flag valid after the object is gone.
        if (ref->flag) ref->flag->AddRef();
    }
    asIScriptContext* context = asGetActiveContext();
    // The engine doesn't run the destructor of a value whose constructor raised an exception, so
    // both references are given back here.
    if (context && context->GetState() == asEXECUTION_EXCEPTION) {
        type->Release();
        if (ref->flag) ref->flag->Release();
    }
}

// The object is not released, because no reference to it was ever held.
void destruct(script_weakref* ref) {
    if (ref->type) ref->type->Release();
    if (ref->flag) ref->flag->Release();
}

// Runs when a script names a new instance such as weakref<Foo>; returning false rejects that
// instance. T must be a reference type written without a handle, and must offer the behaviour that
// hands out a weak reference flag.
bool template_callback(asITypeInfo* type, bool&) {
    asITypeInfo* subtype = type->GetSubType();
    if (!subtype || !(subtype->GetFlags() & asOBJ_REF) || is_handle_type_id(type->GetSubTypeId())) return false;
    for (asUINT i = 0; i < subtype->GetBehaviourCount(); ++i) {
        asEBehaviours behaviour;
        subtype->GetBehaviourByIndex(i, &behaviour);
        if (behaviour == asBEHAVE_GET_WEAKREF_FLAG) return true;
    }
    type->GetEngine()->WriteMessage("weakref", 0, 0, asMSGTYPE_ERROR, "The subtype doesn't support weak references");
    return false;
}

// Returns the object with a reference added for the handle the script receives, or null if the
// reference is empty or the object is destroyed.
void* get(const script_weakref& ref) {
    if (!ref.object || !ref.flag) return nullptr;
    // The lock keeps another thread from marking the object as destroyed between the test of the
    // flag and the added reference.
    ref.flag->Lock();
    void* object = nullptr;
    if (!ref.flag->Get()) {
        ref.type->GetEngine()->AddRefScriptObject(ref.object, referenced_type(ref));
        object = ref.object;
    }
    ref.flag->Unlock();
    return object;
}

script_weakref& assign(const script_weakref& other, script_weakref& ref) {
    // Returning early matters for self-assignment too: releasing the flag first could free it
    // before it is added again.
    if (other.object == ref.object && other.flag == ref.flag) return ref;
    // Each template instance has its own type, so differing types are accepted in one case only: a
    // const_weakref taking a weakref with the same T. Otherwise ref stays unchanged. The type of
    // ref is never replaced.
    if (other.type != ref.type) {
        bool widening = std::strcmp(ref.type->GetName(), "const_weakref") == 0 &&
                        std::strcmp(other.type->GetName(), "weakref") == 0 &&
                        ref.type->GetSubType() == other.type->GetSubType();
        if (!widening) return ref;
    }
    ref.object = other.object;
    if (ref.flag) ref.flag->Release();
    ref.flag = other.flag;
    if (ref.flag) ref.flag->AddRef();
    return ref;
}

// Makes the reference follow another object, or none. The handle parameter brings a reference of
// its own that has to be released here.
script_weakref& point_at(void* object, script_weakref& ref) {
    if (ref.flag) ref.flag->Release();
    ref.object = object;
    asIScriptEngine* engine = ref.type->GetEngine();
    ref.flag = object ? engine->GetWeakRefFlagOfScriptObject(object, referenced_type(ref)) : nullptr;
    if (ref.flag) ref.flag->AddRef();
    // This must come after the flag has been fetched and counted, since it may drop the last
    // reference and destroy the object. In that case get() returns null from then on.
    engine->ReleaseScriptObject(object, referenced_type(ref));
    return ref;
}

// The flag is compared along with the address, because a new object can be placed where a
// destroyed one used to be.
bool equals(const script_weakref& other, const script_weakref& ref) {
    return other.object == ref.object && other.flag == ref.flag;
}

// Passes for a null object when the reference is empty, as both sides then have no flag.
bool equals_object(void* object, const script_weakref& ref) {
    if (object != ref.object) return false;
    asILockableSharedBool* flag =
        object ? ref.type->GetEngine()->GetWeakRefFlagOfScriptObject(object, referenced_type(ref)) : nullptr;
    return flag == ref.flag;
}

// Registers one of the two templates. The string t is how the object's type is written in the
// signatures, "T" or "const T", so the same C++ functions serve both.
void register_type(asIScriptEngine* engine, const std::string& name, const std::string& t) {
    std::string self = name + "<T>";
    const char* type = self.c_str();
    // The as-handle flag lets scripts use the value with handle syntax, which is why the
    // assignments are registered as opHndlAssign in addition to opAssign.
    engine->RegisterObjectType((name + "<class T>").c_str(), sizeof(script_weakref),
                               asOBJ_VALUE | asOBJ_ASHANDLE | asOBJ_TEMPLATE | asOBJ_APP_CLASS_DAK);
    // The hidden int&in parameter is how the engine passes the template instance, received in C++
    // as asITypeInfo*.
    engine->RegisterObjectBehaviour(type, asBEHAVE_CONSTRUCT, "void f(int&in)", native(construct_empty),
                                    asCALL_CDECL_OBJLAST);
    engine->RegisterObjectBehaviour(type, asBEHAVE_CONSTRUCT, ("void f(int&in, " + t + "@+ object) explicit").c_str(),
                                    native(construct_with), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectBehaviour(type, asBEHAVE_DESTRUCT, "void f()", native(destruct), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectBehaviour(type, asBEHAVE_TEMPLATE_CALLBACK, "bool f(int&in, bool&out)",
                                    native(template_callback), asCALL_CDECL);
    bool is_const = name == "const_weakref";
    engine->RegisterObjectMethod(type, (t + "@ opImplCast()" + (is_const ? " const" : "")).c_str(), native(get),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod(type, (t + "@ get() const").c_str(), native(get), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod(type, (self + " &opHndlAssign(const " + self + " &in other)").c_str(), native(assign),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod(type, (self + " &opAssign(const " + self + " &in other)").c_str(), native(assign),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod(type, ("bool opEquals(const " + self + " &in other) const").c_str(), native(equals),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod(type, (self + " &opHndlAssign(" + t + "@ object)").c_str(), native(point_at),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod(type, "bool opEquals(const T@+ object) const", native(equals_object),
                                 asCALL_CDECL_OBJLAST);
    // The mixed forms go one way: a const_weakref accepts a weakref, but no overload would let a
    // weakref drop the const.
    if (!is_const) return;
    engine->RegisterObjectMethod(type, (self + " &opHndlAssign(const weakref<T> &in other)").c_str(), native(assign),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod(type, "bool opEquals(const weakref<T> &in other) const", native(equals),
                                 asCALL_CDECL_OBJLAST);
}

} // namespace

void register_script_weakref(asIScriptEngine* engine) {
    // The order matters, since the signatures of const_weakref mention weakref<T>, which must be
    // registered by then.
    register_type(engine, "weakref", "T");
    register_type(engine, "const_weakref", "const T");
}

} // namespace zoq_subscripts
