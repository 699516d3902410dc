// Registration of array<T> with the script API's method names.
#include "addon_common.h"
#include "addons.h"
#include "script_array.h"

namespace zoq_subscripts {

namespace {

using Array = CScriptArray;

// The loop iterator is a plain index, so a running loop allocates nothing and holds no position
// inside the buffer.
int64_t for_begin(const Array*) { return 0; }
// The size is read again at every step, so a loop over an array that shrinks ends at the new size.
// Widening it to int64 keeps the comparison signed on both sides: with three elements, iterator 3
// gives 3 >= 3 and stops. A null array counts as finished.
bool for_end(int64_t iterator, const Array* array) {
    return !array || iterator >= static_cast<int64_t>(script_array_size(array));
}
int64_t for_next(int64_t iterator, const Array*) { return iterator + 1; }
// The second loop variable of a foreach is the position itself, so the iterator is handed back
// unchanged.
int64_t for_index(int64_t index, const Array*) { return index; }

// For functions that take the array as first parameter. The loop functions take it last and are
// therefore registered directly with asCALL_CDECL_OBJLAST; mixing the two conventions would swap
// the arguments.
void method(asIScriptEngine* engine, const char* declaration, asSFuncPtr function) {
    engine->RegisterObjectMethod("array<T>", declaration, function, asCALL_CDECL_OBJFIRST);
}

} // namespace

void register_script_array(asIScriptEngine* engine, int default_array) {
    // Lets the engine hand each array type back for cleanup when the type goes away, so that the
    // comparison methods cached on it can be freed.
    engine->SetTypeInfoUserDataCleanupCallback(script_array_cache_cleanup, array_cache_key);
    // Reference types are created by their factories, hence the size 0. The GC flag obliges the
    // type to supply the five collector behaviours registered further down.
    engine->RegisterObjectType("array<class T>", 0, asOBJ_REF | asOBJ_GC | asOBJ_TEMPLATE);
    // Runs for each instantiation, so an element type the array cannot handle is refused while the
    // script is built and not when it runs.
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_TEMPLATE_CALLBACK, "bool f(int&in, bool&out)",
                                    native(script_array_template_callback), asCALL_CDECL);
    // The leading int&in of the factories is the hidden type pointer that the engine passes for
    // templates; scripts do not write it.
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_FACTORY, "array<T>@ f(int&in)", native(script_array_create),
                                    asCALL_CDECL);
    // Marked explicit so that a bare uint is not silently converted into an array of that length.
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_FACTORY, "array<T>@ f(int&in, uint length) explicit",
                                    native(script_array_create_sized), asCALL_CDECL);
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_FACTORY, "array<T>@ f(int&in, uint length, const T &in value)",
                                    native(script_array_create_filled), asCALL_CDECL);
    // The pattern makes the engine pack an initialization list as an element count followed by the
    // elements, which the factory receives as one buffer.
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_LIST_FACTORY,
                                    "array<T>@ f(int&in type, int&in list) {repeat T}",
                                    native(script_array_create_from_list), asCALL_CDECL);
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_ADDREF, "void f()", native(script_array_add_ref),
                                    asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_RELEASE, "void f()", native(script_array_release),
                                    asCALL_CDECL_OBJFIRST);
    method(engine, "T &opIndex(int64 index)", native(script_array_at));
    method(engine, "const T &opIndex(int64 index) const", native(script_array_at_const));
    engine->RegisterObjectMethod("array<T>", "int64 opForBegin() const", native(for_begin), asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("array<T>", "bool opForEnd(int64 iterator) const", native(for_end),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("array<T>", "int64 opForNext(int64 iterator) const", native(for_next),
                                 asCALL_CDECL_OBJLAST);
    // A foreach reads its first variable here, using the iterator directly as the index. This
    // works only as long as for_begin and for_next deal in plain indexes.
    method(engine, "const T &opForValue0(int64 index) const", native(script_array_at_const));
    engine->RegisterObjectMethod("array<T>", "int64 opForValue1(int64 index) const", native(for_index),
                                 asCALL_CDECL_OBJLAST);
    method(engine, "array<T> &opAssign(const array<T>&in other)", native(script_array_assign));
    method(engine, "void insert_at(uint index, const T&in value)", native(script_array_insert_at));
    method(engine, "void insert_at(uint index, const array<T>& arr)", native(script_array_insert_array_at));
    method(engine, "void insert_last(const T&in value)", native(script_array_insert_last));
    method(engine, "void extend(const array<T>& arr)", native(script_array_extend));
    method(engine, "void remove_at(uint index)", native(script_array_remove_at));
    method(engine, "void remove_last()", native(script_array_remove_last));
    method(engine, "void remove_range(uint start, uint count)", native(script_array_remove_range));
    method(engine, "uint length() const", native(script_array_size));
    method(engine, "void reserve(uint length)", native(script_array_reserve));
    method(engine, "void resize(uint length)", native(script_array_resize));
    // The forms without a range pass the current size as count, so both forms end in the same
    // script_array_sort call.
    method(engine, "void sort_ascending()",
           native([](Array* array) { script_array_sort(array, 0, script_array_size(array), true); }));
    method(engine, "void sort_ascending(uint startAt, uint count)",
           native([](Array* array, asUINT start, asUINT count) { script_array_sort(array, start, count, true); }));
    method(engine, "void sort_descending()",
           native([](Array* array) { script_array_sort(array, 0, script_array_size(array), false); }));
    method(engine, "void sort_descending(uint startAt, uint count)",
           native([](Array* array, asUINT start, asUINT count) { script_array_sort(array, start, count, false); }));
    method(engine, "T &front()", native(script_array_front));
    method(engine, "T &back()", native(script_array_back));
    method(engine, "void reverse()", native(script_array_reverse));
    // Searching from the front is the general search with a start of 0.
    method(engine, "int find(const T&in if_handle_then_const value) const",
           native([](Array* array, void* value) { return script_array_find(array, 0, value); }));
    // With if_handle_then_const, an array of handles also accepts a handle to a const object as
    // the value to look for.
    method(engine, "int find(uint startAt, const T&in if_handle_then_const value) const", native(script_array_find));
    method(engine, "int find_by_ref(const T&in if_handle_then_const value) const",
           native([](Array* array, void* value) { return script_array_find_by_ref(array, 0, value); }));
    method(engine, "int find_by_ref(uint startAt, const T&in if_handle_then_const value) const",
           native(script_array_find_by_ref));
    method(engine, "bool opEquals(const array<T>&in other) const", native(script_array_equals));
    method(engine, "bool is_empty() const", native(script_array_is_empty));
    // Must be registered before sort, whose declaration names less. As a child funcdef it exists
    // once for each array type, with T replaced by that element type.
    engine->RegisterFuncdef(
        "bool array<T>::less(const T&in if_handle_then_const a, const T&in if_handle_then_const b)");
    // The default count is the largest uint, 4294967295, so a call with only a callback asks for
    // everything from index 0.
    method(engine, "void sort(const less &in callback, uint startAt = 0, uint count = uint(-1))",
           native(script_array_sort_with_callback));
    // These five behaviours serve the collector: it compares the reference count with the
    // references it can find, and breaks a cycle by having the array drop its own.
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_GETREFCOUNT, "int f()", native(script_array_get_ref_count),
                                    asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_SETGCFLAG, "void f()", native(script_array_set_gc_flag),
                                    asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_GETGCFLAG, "bool f()", native(script_array_get_gc_flag),
                                    asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_ENUMREFS, "void f(int&in)",
                                    native(script_array_enum_references), asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("array<T>", asBEHAVE_RELEASEREFS, "void f(int&in)",
                                    native(script_array_release_all_handles), asCALL_CDECL_OBJFIRST);
    // Second names for methods above, bound to the same native functions, so a change to one of
    // those functions shows under both names.
    method(engine, "uint size() const", native(script_array_size));
    method(engine, "bool empty() const", native(script_array_is_empty));
    method(engine, "void push_back(const T&in value)", native(script_array_insert_last));
    method(engine, "void pop_back()", native(script_array_remove_last));
    method(engine, "void insert(uint index, const T&in value)", native(script_array_insert_at));
    method(engine, "void insert(uint index, const array<T>& arr)", native(script_array_insert_array_at));
    method(engine, "void erase(uint index)", native(script_array_remove_at));
    // Makes T[] in scripts mean array<T>. Only the lowest bit counts: 1 and 3 turn it on, 0 and 2
    // do not.
    if (default_array & 1) engine->RegisterDefaultArrayType("array<T>");
}

} // namespace zoq_subscripts
