// The script array<T>: a garbage-collected template reference type whose
// elements live in its own buffer or, for a bound array, in native storage
// reached through a table of storage operations.
#pragma once

#include <angelscript.h>

#include <cstdint>

namespace zoq_subscripts {

// Native storage behind a bound array; every entry gets the user pointer
// first. Element addresses have the form of script_array_at.
struct script_array_storage_ops {
    // Asked before an index or range is used: with three elements, script_array_at(-1) logs size
    // and then address(2).
    asUINT (*size)(void* user);
    void* (*element_address)(void* user, asUINT index);
    bool (*read_element)(void* user, asUINT index, void* destination);
    bool (*write_element)(void* user, asUINT index, const void* source);
    bool (*resize)(void* user, asUINT count);
    bool (*reserve)(void* user, asUINT capacity);
    bool (*insert)(void* user, asUINT position, const void* source);
    bool (*remove)(void* user, asUINT start, asUINT count);
    void (*release)(void* user); // may be null
};

struct script_array_buffer {
    // Counted in elements, not bytes, like count below it.
    asUINT capacity;
    asUINT count;
    // With two 4-byte counters in front, data begins at offset 8, so 8-byte elements such as int64
    // and double sit on their natural boundary.
    alignas(8) unsigned char data[8];
};

// Comparison methods of one element type, kept as the array type's user
// data; a status is 0, -6 (none qualified) or -14 (several did).
struct script_array_type_cache {
    asIScriptFunction* cmp_function;
    asIScriptFunction* equals_function;
    int cmp_status;
    int equals_status;
};

// Slot for script_array_type_cache in a type's user data. register_script_array installs
// script_array_cache_cleanup under this same key; with a different key the cleanup would not run
// for the cache.
constexpr asPWORD array_cache_key = 1000;

// Starts with one reference, which belongs to the creator and is given back with
// script_array_release. The storage pointer decides where elements live: null means the array's
// own buffer, anything else means the native side.
class CScriptArray {
public:
    virtual ~CScriptArray();

    int ref_count = 1;
    // Set and read by the garbage collector through the SETGCFLAG and GETGCFLAG behaviours, to
    // notice an array that was touched between two of its steps.
    bool gc_flag = false;
    asITypeInfo* type = nullptr;
    // A bound array has a buffer too, but its count is 0 outside an operation that works on a copy
    // of the elements.
    script_array_buffer* buffer = nullptr;
    int element_size = 0;
    int element_type_id = 0;
    // Kept as a pointer, so the table must outlive the array. Adoption moves it to the other array
    // and leaves null here.
    const script_array_storage_ops* storage = nullptr;
    void* user = nullptr;
    int working_copy = 0;
};

using array_alloc_function = void* (*)(size_t);
using array_free_function = void (*)(void*);
// The two functions must form a pair, because memory taken from one allocator has to go back to
// the same one.
void set_array_memory_functions(array_alloc_function allocate, array_free_function free);

CScriptArray* script_array_create(asITypeInfo* type);
// Callers should test the result for null and compare its size with length before filling it, as
// script_dictionary_get_keys does.
CScriptArray* script_array_create_sized(asITypeInfo* type, asUINT length);
CScriptArray* script_array_create_filled(asITypeInfo* type, asUINT length, void* value);
CScriptArray* script_array_create_from_list(asITypeInfo* type, void* list);
CScriptArray* script_array_create_bound(asITypeInfo* type, const script_array_storage_ops* storage, void* user);
// Returns false when both arguments are the same array. After a move the source has size 0, and
// releasing it no longer calls the table's release entry.
bool script_array_adopt_binding(CScriptArray* array, CScriptArray* source);
void script_array_open_working_copy(CScriptArray* array);
void script_array_close_working_copy(CScriptArray* array, bool write_back);

void script_array_add_ref(CScriptArray* array);
void script_array_release(CScriptArray* array);
int script_array_get_ref_count(CScriptArray* array);
void script_array_set_gc_flag(CScriptArray* array);
bool script_array_get_gc_flag(CScriptArray* array);
void script_array_enum_references(CScriptArray* array, asIScriptEngine* engine);
void script_array_release_all_handles(CScriptArray* array, asIScriptEngine* engine);

asUINT script_array_size(const CScriptArray* array);
bool script_array_is_empty(const CScriptArray* array);
asITypeInfo* script_array_type(const CScriptArray* array);
int script_array_type_id(const CScriptArray* array);
int script_array_element_type_id(const CScriptArray* array);
int script_array_element_size(const CScriptArray* array);
void* script_array_buffer_address(CScriptArray* array);

// Negative indexes count from the end: with three elements -1 means index 2, while 3 is out of
// range and gives null.
void* script_array_at(CScriptArray* array, int64_t index);
const void* script_array_at_const(const CScriptArray* array, int64_t index);
void* script_array_front(CScriptArray* array);
void* script_array_back(CScriptArray* array);
void script_array_set_value(CScriptArray* array, int64_t index, void* value);

void script_array_resize(CScriptArray* array, asUINT count);
void script_array_reserve(CScriptArray* array, asUINT capacity);
void script_array_insert_at(CScriptArray* array, asUINT position, void* value);
void script_array_insert_last(CScriptArray* array, void* value);
void script_array_insert_array_at(CScriptArray* array, asUINT position, CScriptArray* other);
void script_array_extend(CScriptArray* array, CScriptArray* other);
void script_array_remove_at(CScriptArray* array, asUINT position);
void script_array_remove_last(CScriptArray* array);
// A count that reaches past the end is cut: start 1 and count 100 on four elements remove three.
void script_array_remove_range(CScriptArray* array, asUINT start, asUINT count);
CScriptArray& script_array_assign(CScriptArray* array, const CScriptArray* other);

int script_array_find(CScriptArray* array, asUINT start, void* value);
int script_array_find_by_ref(CScriptArray* array, asUINT start, void* value);
bool script_array_equals(CScriptArray* array, CScriptArray* other);
void script_array_sort(CScriptArray* array, asUINT start, asUINT count, bool ascending);
void script_array_sort_with_callback(CScriptArray* array, asIScriptFunction* less, asUINT start, asUINT count);
void script_array_reverse(CScriptArray* array);

// The engine refuses the instantiation when this returns false; setting no_gc lets it treat the
// array type as not garbage collected.
bool script_array_template_callback(asITypeInfo* type, bool& no_gc);
void script_array_cache_cleanup(asITypeInfo* type);

} // namespace zoq_subscripts
