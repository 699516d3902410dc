// dictionary, dictionaryValue and their iteration.
#include "script_dictionary.h"

#include "addon_common.h"
#include "addons.h"
#include "script_array.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace zoq_subscripts {

namespace {

using String = std::string;
using Dictionary = CScriptDictionary;
using Value = dictionaryValue;

// Slot in the engine's user data. The cleanup callback in register_script_dictionary repeats the
// number as a literal, so both have to change together.
constexpr asPWORD dictionary_cache_key = 1003;

// Types looked up once per engine at registration. The pointers are borrowed from the engine, and
// the struct is deleted by the engine's cleanup callback.
struct script_dictionary_cache {
    asITypeInfo* dictionary_type;
    asITypeInfo* string_array_type;
    asITypeInfo* string_type;
};

// Null until register_script_dictionary has stored the cache.
script_dictionary_cache* cache_of(asIScriptEngine* engine) {
    return static_cast<script_dictionary_cache*>(engine->GetUserData(dictionary_cache_key));
}

// The built-in primitives end at asTYPEID_DOUBLE, so a larger id without object bits belongs to an
// enum.
bool is_enum(int type_id) { return type_id > asTYPEID_DOUBLE && !is_object_type_id(type_id); }

// An enum fills only the low four bytes over a zeroed slot. Narrowing to 32 bits brings the sign
// back: -1 is held as 0x00000000FFFFFFFF and read as -1.
int32_t enum_value(const Value* value) { return static_cast<int32_t>(value->value.integer); }

// The integer and double readings shared by get, the value and the iterator.
template <class T>
bool read_number(const Value* value, T* destination) {
    // Only bool, double, int64 and enum contents count as numbers. An empty value, an object or a
    // handle sets the destination to zero and returns false, so the caller has a defined result
    // either way.
    switch (value->type_id) {
    case asTYPEID_BOOL:
        *destination = (value->value.integer & 0xFF) != 0 ? T(1) : T(0);
        return true;
    case asTYPEID_DOUBLE:
        // A bare cast from double is undefined in C++ when the number lies outside the integer's
        // range, so the integer reading goes through truncated.
        if constexpr (std::is_floating_point_v<T>)
            *destination = value->value.number;
        else
            *destination = truncated<T>(value->value.number);
        return true;
    case asTYPEID_INT64:
        *destination = static_cast<T>(value->value.integer);
        return true;
    default:
        if (is_enum(value->type_id)) {
            *destination = static_cast<T>(enum_value(value));
            return true;
        }
        *destination = T(0);
        return false;
    }
}

bool read_int64(const Value* value, int64_t* destination) { return read_number(value, destination); }
bool read_double(const Value* value, double* destination) { return read_number(value, destination); }

// Gives the address in the form script_dictionary_value_set expects: the object itself for an
// object held by value, the slot for a handle or a primitive. Together with type_id it can be
// passed straight on to copy a value.
void* stored_address(Value* value) {
    if (is_object_type_id(value->type_id) && !is_handle_type_id(value->type_id)) return value->value.object;
    return &value->value;
}

// Common path for adding and overwriting. A fresh entry needs its engine before the value is set,
// because setting it asks the engine for types and sizes. Only a new key raises change_counter, so
// overwriting an existing key does not end a running foreach.
void store(Dictionary* dictionary, const String& key, void* address, int type_id) {
    auto [entry, inserted] = dictionary->entries.try_emplace(key);
    if (inserted) {
        entry->second.engine = dictionary->engine;
        ++dictionary->change_counter;
    }
    script_dictionary_value_set(&entry->second, address, type_id);
}

// Tells the collector about a new dictionary so that it can find cycles through it. Without the
// cache the type is unknown, and the step is skipped.
void announce(Dictionary* dictionary) {
    if (script_dictionary_cache* cache = cache_of(dictionary->engine))
        dictionary->engine->NotifyGarbageCollectorOfNewObject(dictionary, cache->dictionary_type);
}

// Stores whatever creation returned, null included; in that case the exception has already been
// raised.
void factory(asIScriptGeneric* call) {
    Dictionary* dictionary = script_dictionary_create(call->GetEngine());
    *static_cast<Dictionary**>(call->GetAddressOfReturnLocation()) = dictionary;
}

// Widens list numbers to the two types the dictionary works with: integers become int64, float and
// double become double. An int8 of -5 is sign-extended to -5, while a uint8 of 200 stays 200.
void read_list_number(Dictionary* dictionary, const String& key, const unsigned char* at, int type_id) {
    int64_t integer = 0;
    switch (type_id) {
    case asTYPEID_INT8:
        integer = *reinterpret_cast<const int8_t*>(at);
        break;
    case asTYPEID_INT16:
        integer = *reinterpret_cast<const int16_t*>(at);
        break;
    case asTYPEID_INT32:
        integer = *reinterpret_cast<const int32_t*>(at);
        break;
    case asTYPEID_INT64:
        integer = *reinterpret_cast<const int64_t*>(at);
        break;
    case asTYPEID_UINT8:
        integer = *at;
        break;
    case asTYPEID_UINT16:
        integer = *reinterpret_cast<const uint16_t*>(at);
        break;
    case asTYPEID_UINT32:
        integer = *reinterpret_cast<const uint32_t*>(at);
        break;
    case asTYPEID_UINT64:
        // Copied bit for bit, so a value above the int64 range reads as negative:
        // 18446744073709551615 becomes -1.
        std::memcpy(&integer, at, 8);
        break;
    case asTYPEID_FLOAT: {
        double number = *reinterpret_cast<const float*>(at);
        store(dictionary, key, &number, asTYPEID_DOUBLE);
        return;
    }
    // The caller passes only ids from int8 to double, so what is left here is double.
    default: {
        double number = *reinterpret_cast<const double*>(at);
        store(dictionary, key, &number, asTYPEID_DOUBLE);
        return;
    }
    }
    store(dictionary, key, &integer, asTYPEID_INT64);
}

// Walks the buffer the engine packs for a list: a 4-byte pair count, then for each pair the key, a
// 4-byte type id and the value. The offset must advance by exactly the space each part takes, or
// all later pairs are misread.
void list_factory(asIScriptGeneric* call) {
    // Prefers the engine of the running context and falls back on the call's own when no context
    // is active.
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = context ? context->GetEngine() : call->GetEngine();
    Dictionary* dictionary = script_dictionary_create(engine);
    *static_cast<Dictionary**>(call->GetAddressOfReturnLocation()) = dictionary;
    if (!dictionary) return;
    script_dictionary_cache* cache = cache_of(engine);
    auto* buffer = static_cast<unsigned char*>(*static_cast<void**>(call->GetAddressOfArg(0)));
    asUINT pairs = *reinterpret_cast<asUINT*>(buffer);
    // Skips the pair count.
    size_t at = 4;
    // A string registered as a reference type lies in the buffer as a pointer, one registered as a
    // value type as the object itself.
    bool string_by_pointer = cache->string_type->GetFlags() & asOBJ_REF;
    for (asUINT i = 0; i < pairs; ++i) {
        // Rounds up to a multiple of four, because a one- or two-byte value may have ended in
        // between: 45 becomes 48, and 48 stays 48.
        at = (at + 3) & ~size_t(3);
        String key =
            string_by_pointer ? **reinterpret_cast<String**>(buffer + at) : *reinterpret_cast<String*>(buffer + at);
        at += string_by_pointer ? sizeof(void*) : sizeof(String);
        int type_id = *reinterpret_cast<int*>(buffer + at);
        at += 4;
        unsigned char* value = buffer + at;
        // Bool lies below this range and enums above it; both take the general path and keep their
        // own type id.
        if (type_id >= asTYPEID_INT8 && type_id <= asTYPEID_DOUBLE) {
            read_list_number(dictionary, key, value, type_id);
            at += engine->GetSizeOfPrimitiveType(type_id);
            continue;
        }
        asITypeInfo* type = is_object_type_id(type_id) ? engine->GetTypeInfoById(type_id) : nullptr;
        // An object of a reference type is stored as a pointer, which has to be followed to get
        // the object to copy. A handle is passed as the address of its slot, since
        // script_dictionary_value_set follows that pointer itself.
        bool reference_object = type && !is_handle_type_id(type_id) && (type->GetFlags() & asOBJ_REF);
        void* address = reference_object ? *reinterpret_cast<void**>(value) : value;
        store(dictionary, key, address, type_id);
        // Objects of value types lie inline with their full size; handles and reference types take
        // one pointer. A type id of 0 also takes a pointer's space, though its entry is stored
        // empty.
        if (type && !is_handle_type_id(type_id) && (type->GetFlags() & asOBJ_VALUE))
            at += type->GetSize();
        else if (type || type_id == 0)
            at += sizeof(void*);
        else
            at += engine->GetSizeOfPrimitiveType(type_id);
    }
}

// Lookup for const dictionaries: a missing key raises a script exception and returns null, where
// script_dictionary_index would add the key.
Value* index_const(const Dictionary* dictionary, const String& key) {
    auto entry = const_cast<Dictionary*>(dictionary)->entries.find(key);
    if (entry == dictionary->entries.end()) {
        raise_script_exception("Invalid access to non-existing value");
        return nullptr;
    }
    return &entry->second;
}

// Reports what the dictionary holds to the collector. A value type with GC support is owned by
// this dictionary alone and is not counted itself, so the references inside it are enumerated
// instead; other objects are reported directly.
void enum_references(Dictionary* dictionary, asIScriptEngine* engine) {
    for (auto& [key, value] : dictionary->entries) {
        if (!is_object_type_id(value.type_id)) continue;
        asITypeInfo* type = engine->GetTypeInfoById(value.type_id);
        asDWORD flags = type ? type->GetFlags() : 0;
        if ((flags & asOBJ_VALUE) && (flags & asOBJ_GC))
            engine->ForwardGCEnumReferences(value.value.object, type);
        else
            engine->GCEnumCallback(value.value.object);
    }
}

void value_construct(asIScriptGeneric* call) {
    auto* value = new (call->GetObject()) Value;
    // Must be set here, because every later assignment reaches the type information through it.
    value->engine = call->GetEngine();
}

template <class T>
Value& value_assign_number(T number, Value& value) {
    // Anything that is not a double is stored as int64, which matches the two instantiations
    // registered below.
    script_dictionary_value_set(&value, &number, std::is_same_v<T, double> ? asTYPEID_DOUBLE : asTYPEID_INT64);
    return value;
}

Value& value_assign(const Value& other, Value& value) {
    // Setting a value frees its old content first, so assigning a value to itself would copy from
    // an object just released.
    if (&other != &value)
        script_dictionary_value_set(&value, stored_address(const_cast<Value*>(&other)), other.type_id);
    return value;
}

Value& value_assign_var(void* address, int type_id, Value& value) {
    script_dictionary_value_set(&value, address, type_id);
    return value;
}

script_dictionary_iter_object* for_next(script_dictionary_iter_object* iterator, const Dictionary* dictionary) {
    // After a change the position may stand on an erased entry, so it is moved only while the
    // snapshot still matches. script_dictionary_for_end then sees the mismatch and ends the loop.
    if (iterator->snapshot == dictionary->change_counter && iterator->position != iterator->dictionary->entries.end())
        ++iterator->position;
    return iterator;
}

} // namespace

// Gives up a held object or handle and marks the value empty, so a second call does nothing.
// Primitives own nothing and are left as they are.
void script_dictionary_value_free(Value* value) {
    if (!is_object_type_id(value->type_id)) return;
    if (value->engine)
        value->engine->ReleaseScriptObject(value->value.object, value->engine->GetTypeInfoById(value->type_id));
    value->value.object = nullptr;
    value->type_id = 0;
}

// The meaning of address depends on type_id: the address of the pointer for a handle, the object
// itself for an object, the address of the bits for a primitive. Id 0 leaves the value empty.
void script_dictionary_value_set(Value* value, void* address, int type_id) {
    // The old content goes first, so address must not lead into an object that only this value
    // keeps alive.
    script_dictionary_value_free(value);
    value->type_id = type_id;
    asIScriptEngine* engine = value->engine;
    if (is_handle_type_id(type_id)) {
        value->value.object = *static_cast<void**>(address);
        // Takes a reference of its own, which script_dictionary_value_free gives back; a null
        // handle is stored without one.
        if (value->value.object) engine->AddRefScriptObject(value->value.object, engine->GetTypeInfoById(type_id));
    } else if (is_object_type_id(type_id)) {
        // The value gets its own copy, independent of the caller's object. If copying fails, an
        // exception is raised and the object stays null, which script_dictionary_value_get answers
        // with false for an object target.
        value->value.object = engine->CreateScriptObjectCopy(address, engine->GetTypeInfoById(type_id));
        if (!value->value.object) raise_script_exception("Cannot create copy of object");
    } else if (type_id != 0) {
        // Clears all eight bytes before a narrower value is copied in, so a bool or enum leaves no
        // remains of an earlier number in the upper bytes.
        value->value.integer = 0;
        std::memcpy(&value->value, address, engine->GetSizeOfPrimitiveType(type_id));
    }
}

// Tries the target kinds in a fixed order: handle, object, identical type, int64, double, enum,
// bool. Handles and objects must come first, since the later branches copy plain bits.
bool script_dictionary_value_get(const Value* value, void* destination, int target) {
    int stored = value->type_id;
    asIScriptEngine* engine = value->engine;
    if (is_handle_type_id(target)) {
        if (!is_object_type_id(stored)) return false;
        // A handle to a const object is not given out as a handle to a mutable one.
        if (!(target & type_id_handle_to_const) && (stored & type_id_handle_to_const)) return false;
        *static_cast<void**>(destination) = nullptr;
        // The destination was set to null just before, so a cast that finds no match leaves a null
        // handle there; the result is true all the same, and the caller has to look at the handle.
        engine->RefCastObject(value->value.object, engine->GetTypeInfoById(stored), engine->GetTypeInfoById(target),
                              static_cast<void**>(destination));
        return true;
    }
    if (is_object_type_id(target)) {
        // With the handle bits removed, the stored type must be exactly the target, so a derived
        // object does not match its base. An object held by handle can still be copied out.
        if (!value->value.object || (stored & type_id_strip_handle) != target) return false;
        engine->AssignScriptObject(destination, value->value.object, engine->GetTypeInfoById(target));
        return true;
    }
    if (stored == target) {
        // An empty value asked for type 0 succeeds without copying anything.
        if (target != 0) std::memcpy(destination, &value->value, engine->GetSizeOfPrimitiveType(target));
        return true;
    }
    if (target == asTYPEID_INT64) return read_int64(value, static_cast<int64_t*>(destination));
    if (target == asTYPEID_DOUBLE) return read_double(value, static_cast<double*>(destination));
    // Converts from bool, int64, double or another enum. Other primitive contents write 0 and
    // return false.
    if (is_enum(target) && !is_object_type_id(stored)) {
        int32_t result = 0;
        bool ok = true;
        if (stored == asTYPEID_BOOL)
            result = (value->value.integer & 0xFF) != 0;
        else if (stored == asTYPEID_INT64)
            result = static_cast<int32_t>(value->value.integer);
        else if (stored == asTYPEID_DOUBLE)
            result = truncated<int32_t>(value->value.number);
        else if (is_enum(stored))
            result = enum_value(value);
        else
            ok = false;
        // Enums occupy four bytes in the script, whatever the width of the stored number.
        std::memcpy(destination, &result, 4);
        return ok;
    }
    // Truth follows the stored kind: a handle is true when not null, an object held by value
    // always, a primitive when a bit is set. An int64 of 256 is true because all eight bytes are
    // compared. An empty value copies no bytes and is false.
    if (target == asTYPEID_BOOL) {
        bool truth;
        if (is_handle_type_id(stored))
            truth = value->value.object != nullptr;
        else if (is_object_type_id(stored))
            truth = true;
        else {
            int size = stored == 0 ? 0 : engine->GetSizeOfPrimitiveType(stored);
            uint64_t bits = 0;
            std::memcpy(&bits, &value->value, size);
            truth = bits != 0;
        }
        *static_cast<bool*>(destination) = truth;
        return true;
    }
    return false;
}

// For memory whose old content means nothing. The type id must be 0 before the value is set, or
// the freeing step would try to release a random pointer.
void script_dictionary_value_init(Value* value, asIScriptEngine* engine, void* address, int type_id) {
    value->engine = engine;
    value->value.integer = 0;
    value->type_id = 0;
    script_dictionary_value_set(value, address, type_id);
}

int script_dictionary_value_type_id(const Value* value) { return value->type_id; }
void* script_dictionary_value_address(Value* value) { return stored_address(value); }

// Object references have to be given back to the engine, which plain destruction of the map's
// storage does not take care of here.
CScriptDictionary::~CScriptDictionary() { script_dictionary_delete_all(this); }

// Returns a dictionary with its fields ready and known to the collector, or null with a script
// exception raised. The memory comes from asAllocMem, so it must end in asFreeMem and not in
// delete.
CScriptDictionary* script_dictionary_create(asIScriptEngine* engine) {
    void* memory = asAllocMem(sizeof(Dictionary));
    if (!memory) {
        raise_script_exception("Out of memory");
        return nullptr;
    }
    Dictionary* dictionary;
    try {
        dictionary = new (memory) Dictionary;
    } catch (const std::bad_alloc&) {
        // Placement new does not give the memory back when the constructor throws, so it is done
        // by hand.
        asFreeMem(memory);
        raise_script_exception("Out of memory");
        return nullptr;
    }
    // Needed before announce, which finds the cache through this engine.
    dictionary->engine = engine;
    announce(dictionary);
    return dictionary;
}

// Clearing the flag shows the collector that the dictionary was used since it was marked, so it is
// not taken for garbage in that pass.
void script_dictionary_add_ref(Dictionary* dictionary) {
    dictionary->gc_flag = false;
    asAtomicInc(dictionary->ref_count);
}

void script_dictionary_release(Dictionary* dictionary) {
    dictionary->gc_flag = false;
    // The thread that brings the count to 0 destroys the object; the destructor is called by hand
    // because the memory belongs to the engine's allocator.
    if (asAtomicDec(dictionary->ref_count) == 0) {
        dictionary->~Dictionary();
        asFreeMem(dictionary);
    }
}

// Replaces the whole content: objects are copied, handles share their object. Assigning a
// dictionary to itself must stop at the first line, since clearing the target would empty the
// source too.
CScriptDictionary& script_dictionary_assign(Dictionary* dictionary, const Dictionary* other) {
    if (other == dictionary) return *dictionary;
    script_dictionary_delete_all(dictionary);
    for (auto& [key, value] : const_cast<Dictionary*>(other)->entries)
        store(dictionary, key, stored_address(&value), value.type_id);
    return *dictionary;
}

void script_dictionary_set(Dictionary* dictionary, const String& key, void* address, int type_id) {
    store(dictionary, key, address, type_id);
}

void script_dictionary_set_int64(Dictionary* dictionary, const String& key, const int64_t& value) {
    // The cast only satisfies the shared void* parameter; the number is read, not changed.
    store(dictionary, key, const_cast<int64_t*>(&value), asTYPEID_INT64);
}

void script_dictionary_set_double(Dictionary* dictionary, const String& key, const double& value) {
    store(dictionary, key, const_cast<double*>(&value), asTYPEID_DOUBLE);
}

// Returns false both for a missing key and for a value that cannot be converted;
// script_dictionary_exists tells the two apart.
bool script_dictionary_get(const Dictionary* dictionary, const String& key, void* destination, int type_id) {
    auto entry = dictionary->entries.find(key);
    return entry != dictionary->entries.end() && script_dictionary_value_get(&entry->second, destination, type_id);
}

bool script_dictionary_exists(const Dictionary* dictionary, const String& key) {
    return dictionary->entries.count(key) != 0;
}

bool script_dictionary_is_empty(const Dictionary* dictionary) { return dictionary->entries.empty(); }
asUINT script_dictionary_size(const Dictionary* dictionary) { return static_cast<asUINT>(dictionary->entries.size()); }

bool script_dictionary_delete(Dictionary* dictionary, const String& key) {
    auto entry = dictionary->entries.find(key);
    if (entry == dictionary->entries.end()) return false;
    script_dictionary_value_free(&entry->second);
    dictionary->entries.erase(entry);
    // Ends a foreach that is running over this dictionary, whose iterator may stand on the entry
    // just erased.
    ++dictionary->change_counter;
    return true;
}

// Serves the destructor, assignment and the collector's release step alike. Running it twice is
// harmless to the entries, as the second pass finds none.
void script_dictionary_delete_all(Dictionary* dictionary) {
    for (auto& [key, value] : dictionary->entries) script_dictionary_value_free(&value);
    dictionary->entries.clear();
    ++dictionary->change_counter;
}

// Creates the array at full length first and then assigns each string in the order of the entries.
CScriptArray* script_dictionary_get_keys(const Dictionary* dictionary) {
    script_dictionary_cache* cache = cache_of(dictionary->engine);
    CScriptArray* keys = script_array_create_sized(cache->string_array_type, script_dictionary_size(dictionary));
    // If the array could not be created or sized, it is returned as it is, so the loop does not
    // write to elements that do not exist.
    if (!keys || script_array_size(keys) != dictionary->entries.size()) return keys;
    int64_t i = 0;
    for (auto& entry : dictionary->entries)
        *static_cast<String*>(const_cast<void*>(script_array_at_const(keys, i++))) = entry.first;
    return keys;
}

// A missing key is added with an empty value, so even reading through a mutable dictionary can
// enlarge it. The null engine marks a value just created: it is filled in once, and the counter
// rises because a key was added.
dictionaryValue* script_dictionary_index(Dictionary* dictionary, const String& key) {
    Value& value = dictionary->entries[key];
    if (!value.engine) {
        value.engine = dictionary->engine;
        ++dictionary->change_counter;
    }
    return &value;
}

dictionaryValue* script_dictionary_index_const(const Dictionary* dictionary, const String& key) {
    return index_const(dictionary, key);
}

// -1 means that the key is missing, while 0 means that it exists with an empty value.
int script_dictionary_type_id(const Dictionary* dictionary, const String& key) {
    auto entry = dictionary->entries.find(key);
    return entry == dictionary->entries.end() ? -1 : entry->second.type_id;
}

// Native iteration carries no snapshot of change_counter, unlike the script's foreach, so the
// caller must not go on using an iterator whose entry was erased.
script_dictionary_iterator script_dictionary_begin(Dictionary* dictionary) {
    return {dictionary->entries.begin(), dictionary};
}
script_dictionary_iterator script_dictionary_end(Dictionary* dictionary) {
    return {dictionary->entries.end(), dictionary};
}
// A missing key gives an iterator equal to script_dictionary_end, which must be checked before
// reading through it.
script_dictionary_iterator script_dictionary_find(Dictionary* dictionary, const String& key) {
    return {dictionary->entries.find(key), dictionary};
}
void script_dictionary_iterator_next(script_dictionary_iterator& iterator) { ++iterator.position; }
void script_dictionary_iterator_next_post(script_dictionary_iterator& iterator) { ++iterator.position; }
// Compares positions only, so both iterators must come from the same dictionary.
bool script_dictionary_iterator_not_equal(const script_dictionary_iterator& a, const script_dictionary_iterator& b) {
    return a.position != b.position;
}
// The iterator must stand on an entry, not at the end, as with the other reading functions below.
// A content that is no number writes 0 and returns false.
bool script_dictionary_iterator_get_int64(const script_dictionary_iterator& iterator, int64_t* value) {
    return read_int64(&iterator.position->second, value);
}
bool script_dictionary_iterator_get_double(const script_dictionary_iterator& iterator, double* value) {
    return read_double(&iterator.position->second, value);
}
bool script_dictionary_value_get_int64(const dictionaryValue* value, int64_t* destination) {
    return read_int64(value, destination);
}
bool script_dictionary_value_get_double(const dictionaryValue* value, double* destination) {
    return read_double(value, destination);
}
// The address of the parameter is enough, since the bits are copied before the call returns.
void script_dictionary_value_set_int64(dictionaryValue* value, int64_t integer) {
    script_dictionary_value_set(value, &integer, asTYPEID_INT64);
}
void script_dictionary_value_set_double(dictionaryValue* value, double number) {
    script_dictionary_value_set(value, &number, asTYPEID_DOUBLE);
}
bool script_dictionary_iterator_equal(const script_dictionary_iterator& a, const script_dictionary_iterator& b) {
    return a.position == b.position;
}
const String& script_dictionary_iterator_key(const script_dictionary_iterator& iterator) {
    return iterator.position->first;
}
int script_dictionary_iterator_type_id(const script_dictionary_iterator& iterator) {
    return iterator.position->second.type_id;
}
bool script_dictionary_iterator_get_value(const script_dictionary_iterator& iterator, void* destination, int type_id) {
    return script_dictionary_value_get(&iterator.position->second, destination, type_id);
}
// For an object held by value this is the object itself; for a handle or primitive it is the slot
// inside the entry, valid only while the entry exists.
void* script_dictionary_iterator_value_address(const script_dictionary_iterator& iterator) {
    return stored_address(&iterator.position->second);
}

// Makes the iterator object for a foreach, with one reference for the script and the present
// change_counter as snapshot.
script_dictionary_iter_object* script_dictionary_for_begin(Dictionary* dictionary) {
    void* memory = asAllocMem(sizeof(script_dictionary_iter_object));
    if (!memory) {
        raise_script_exception("Out of memory");
        return nullptr;
    }
    return new (memory)
        script_dictionary_iter_object{dictionary->entries.begin(), dictionary, 1, dictionary->change_counter};
}

bool script_dictionary_for_end(const Dictionary* dictionary, script_dictionary_iter_object* iterator) {
    // The order of the tests matters: null comes from a failed allocation, and a changed counter
    // must be noticed before the position is compared, because it may no longer be valid.
    return !iterator || iterator->snapshot != dictionary->change_counter ||
           iterator->position == iterator->dictionary->entries.end();
}

// Counterpart of script_dictionary_for_begin: destroyed by hand and returned to the engine's
// allocator.
void script_dictionary_iterator_release(script_dictionary_iter_object* iterator) {
    if (asAtomicDec(iterator->ref_count) == 0) {
        iterator->~script_dictionary_iter_object();
        asFreeMem(iterator);
    }
}

// Order matters: string and array<T> have to be registered before, dictionaryValue comes before
// dictionary, whose methods name it, and the cache is filled last, when the types can be looked
// up.
void register_script_dictionary(asIScriptEngine* engine) {
    // ASHANDLE lets scripts use the value like a handle, so that an assignment with @ arrives at
    // opHndlAssign.
    engine->RegisterObjectType("dictionaryValue", sizeof(Value),
                               asOBJ_VALUE | asOBJ_ASHANDLE | asOBJ_GC | asOBJ_APP_CLASS_CD |
                                   asOBJ_APP_CLASS_COPY_CONSTRUCTOR);
    engine->RegisterObjectBehaviour("dictionaryValue", asBEHAVE_CONSTRUCT, "void f()", generic(value_construct),
                                    asCALL_GENERIC);
    engine->RegisterObjectBehaviour("dictionaryValue", asBEHAVE_DESTRUCT, "void f()",
                                    native([](Value* value) { script_dictionary_value_free(value); }),
                                    asCALL_CDECL_OBJLAST);
    // Reports the object held and also its type; a primitive has no type object to report and an
    // empty value is skipped.
    engine->RegisterObjectBehaviour(
        "dictionaryValue", asBEHAVE_ENUMREFS, "void f(int&in)", native([](Value* value, asIScriptEngine* gc) {
            if (is_object_type_id(value->type_id) && value->value.object) gc->GCEnumCallback(value->value.object);
            asITypeInfo* type = value->type_id ? gc->GetTypeInfoById(value->type_id) : nullptr;
            if (type) gc->GCEnumCallback(type);
        }),
        asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("dictionaryValue", asBEHAVE_RELEASEREFS, "void f(int&in)",
                                    native([](Value* value, asIScriptEngine*) { script_dictionary_value_free(value); }),
                                    asCALL_CDECL_OBJFIRST);
    // These functions take the value as last parameter, which is why value_assign and its
    // companions end in Value&.
    auto value_method = [engine](const char* declaration, asSFuncPtr function) {
        engine->RegisterObjectMethod("dictionaryValue", declaration, function, asCALL_CDECL_OBJLAST);
    };
    value_method("dictionaryValue &opAssign(const dictionaryValue &in other)", native(value_assign));
    // A ? parameter arrives as two arguments, address and type id, matching the first two
    // parameters of value_assign_var.
    value_method("dictionaryValue &opHndlAssign(const ?&in value)", native(value_assign_var));
    value_method("dictionaryValue &opHndlAssign(const dictionaryValue &in other)", native(value_assign));
    value_method("dictionaryValue &opAssign(const ?&in value)", native(value_assign_var));
    value_method("dictionaryValue &opAssign(double value)", native(value_assign_number<double>));
    value_method("dictionaryValue &opAssign(int64 value)", native(value_assign_number<int64_t>));
    // The success flag is dropped because the script declarations return void.
    auto cast = [](void* destination, int type_id, Value* value) {
        script_dictionary_value_get(value, destination, type_id);
    };
    value_method("void opCast(?&out value)", native(cast));
    value_method("void opConv(?&out value)", native(cast));
    // Contents that are no number convert to 0, without an exception.
    value_method("int64 opConv()", native([](Value* value) {
                     int64_t result = 0;
                     read_int64(value, &result);
                     return result;
                 }));
    value_method("double opConv()", native([](Value* value) {
                     double result = 0;
                     read_double(value, &result);
                     return result;
                 }));

    engine->RegisterObjectType("dictionary", sizeof(Dictionary), asOBJ_REF | asOBJ_GC);
    engine->RegisterObjectBehaviour("dictionary", asBEHAVE_FACTORY, "dictionary@ f()", generic(factory),
                                    asCALL_GENERIC);
    // The pattern in braces fixes the buffer layout that list_factory walks, so the two must
    // change together.
    engine->RegisterObjectBehaviour("dictionary", asBEHAVE_LIST_FACTORY, "dictionary @f(int &in) {repeat {string, ?}}",
                                    generic(list_factory), asCALL_GENERIC);
    auto behaviour = [engine](asEBehaviours kind, const char* declaration, asSFuncPtr function) {
        engine->RegisterObjectBehaviour("dictionary", kind, declaration, function, asCALL_CDECL_OBJFIRST);
    };
    auto method = [engine](const char* declaration, asSFuncPtr function) {
        engine->RegisterObjectMethod("dictionary", declaration, function, asCALL_CDECL_OBJFIRST);
    };
    behaviour(asBEHAVE_ADDREF, "void f()", native(script_dictionary_add_ref));
    behaviour(asBEHAVE_RELEASE, "void f()", native(script_dictionary_release));
    method("dictionary &opAssign(const dictionary &in other)", native(script_dictionary_assign));
    method("void set(const string &in key, const ?&in value)", native(script_dictionary_set));
    method("bool get(const string &in key, ?&out value) const", native(script_dictionary_get));
    method("void set(const string &in key, const int64&in value)", native(script_dictionary_set_int64));
    // A missing key returns false before value is written; a key whose content is no number writes
    // 0 and also returns false.
    method("bool get(const string &in key, int64&out value) const",
           native([](const Dictionary* dictionary, const String& key, int64_t* value) {
               auto entry = dictionary->entries.find(key);
               return entry != dictionary->entries.end() && read_int64(&entry->second, value);
           }));
    method("void set(const string &in key, const double&in value)", native(script_dictionary_set_double));
    method("bool get(const string &in key, double&out value) const",
           native([](const Dictionary* dictionary, const String& key, double* value) {
               auto entry = dictionary->entries.find(key);
               return entry != dictionary->entries.end() && read_double(&entry->second, value);
           }));
    method("bool exists(const string &in key) const", native(script_dictionary_exists));
    method("bool is_empty() const", native(script_dictionary_is_empty));
    method("uint get_size() const", native(script_dictionary_size));
    method("bool delete(const string &in key)", native(script_dictionary_delete));
    method("void delete_all()", native(script_dictionary_delete_all));
    method("array<string> @get_keys() const", native(script_dictionary_get_keys));
    // The engine picks between these two by the constness of the dictionary: the first adds a
    // missing key, the second raises an exception.
    method("dictionaryValue &opIndex(const string &in key)", native(script_dictionary_index));
    method("const dictionaryValue &opIndex(const string &in key) const", native(index_const));
    behaviour(asBEHAVE_GETREFCOUNT, "int f()", native([](Dictionary* d) { return d->ref_count; }));
    behaviour(asBEHAVE_SETGCFLAG, "void f()", native([](Dictionary* d) { d->gc_flag = true; }));
    behaviour(asBEHAVE_GETGCFLAG, "bool f()", native([](Dictionary* d) { return d->gc_flag; }));
    behaviour(asBEHAVE_ENUMREFS, "void f(int&in)", native(enum_references));
    // Dropping all entries releases the objects they hold, which breaks a cycle such as a
    // dictionary that contains a handle to itself.
    behaviour(asBEHAVE_RELEASEREFS, "void f(int&in)",
              native([](Dictionary* d, asIScriptEngine*) { script_dictionary_delete_all(d); }));

    // Has no factory, so scripts obtain one only from opForBegin. It is counted but not garbage
    // collected.
    engine->RegisterObjectType("dictionaryIter", 0, asOBJ_REF);
    engine->RegisterObjectBehaviour(
        "dictionaryIter", asBEHAVE_ADDREF, "void f()",
        native([](script_dictionary_iter_object* iterator) { asAtomicInc(iterator->ref_count); }),
        asCALL_CDECL_OBJFIRST);
    engine->RegisterObjectBehaviour("dictionaryIter", asBEHAVE_RELEASE, "void f()",
                                    native(script_dictionary_iterator_release), asCALL_CDECL_OBJFIRST);
    method("dictionaryIter @opForBegin() const", native(script_dictionary_for_begin));
    // With @+ the engine looks after the reference of the handle argument, so the function must
    // not release the iterator itself.
    engine->RegisterObjectMethod("dictionary", "bool opForEnd(dictionaryIter @+ iter) const",
                                 native([](script_dictionary_iter_object* iterator, const Dictionary* dictionary) {
                                     return script_dictionary_for_end(dictionary, iterator);
                                 }),
                                 asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod("dictionary", "dictionaryIter @+ opForNext(dictionaryIter @+ iter) const",
                                 native(for_next), asCALL_CDECL_OBJLAST);
    // The foreach calls this only after opForEnd returned false, so the position stands on an
    // entry.
    engine->RegisterObjectMethod(
        "dictionary", "const dictionaryValue &opForValue0(dictionaryIter @+ iter) const",
        native([](script_dictionary_iter_object* iterator, const Dictionary*) { return &iterator->position->second; }),
        asCALL_CDECL_OBJLAST);
    engine->RegisterObjectMethod(
        "dictionary", "const string &opForValue1(dictionaryIter @+ iter) const",
        native([](script_dictionary_iter_object* iterator, const Dictionary*) { return &iterator->position->first; }),
        asCALL_CDECL_OBJLAST);

    method("bool empty() const", native(script_dictionary_is_empty));
    method("uint size() const", native(script_dictionary_size));
    // Wraps the deletion because this declaration returns nothing, while the native function
    // returns whether the key existed.
    method("void erase(const string &in key)",
           native([](Dictionary* dictionary, const String& key) { script_dictionary_delete(dictionary, key); }));
    method("void clear()", native(script_dictionary_delete_all));

    // Filled once per engine; an existing cache is kept.
    if (!engine->GetUserData(dictionary_cache_key)) {
        auto* cache = new script_dictionary_cache{};
        engine->SetUserData(cache, dictionary_cache_key);
        // Runs when the engine is destroyed and frees the cache, whose type pointers need no
        // release.
        engine->SetEngineUserDataCleanupCallback(
            [](asIScriptEngine* owner) { delete static_cast<script_dictionary_cache*>(owner->GetUserData(1003)); },
            dictionary_cache_key);
        cache->dictionary_type = engine->GetTypeInfoByName("dictionary");
        // Instantiates the array template for strings, so array<T> and string must both be known
        // by this point.
        cache->string_array_type = engine->GetTypeInfoByDecl("array<string>");
        cache->string_type = engine->GetTypeInfoByDecl("string");
    }
}

} // namespace zoq_subscripts
