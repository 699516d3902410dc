// Module objects: the compiled program's handles on script dictionaries and
// any values, and the exchange of their contents as script_value records.
#include <cstring>

#include "host_bridge.h"
#include "script_any.h"
#include "script_dictionary.h"

namespace zoq_subscripts {

namespace {

// The type name alone selects the cast applied to the object pointer, so the record's type must be
// non-null here. The entry points check that with usable first.
bool is_dictionary(const module_object_record* record) {
    return std::strcmp(record->type->GetName(), "dictionary") == 0;
}

bool usable(const module_object_record* record) { return record && record->object && record->type; }

// The explicit length lets a key contain zero bytes. A null pointer gives the empty key whatever
// the length says.
std::string key_text(const char* key, unsigned length) { return key ? std::string(key, length) : std::string(); }

// The engine value of a record of kind 1 to 12, as containers store it.
struct StoredValue {
    // One of these members holds the value and address points at it. A filled StoredValue must
    // therefore stay where it is, neither copied nor moved, until store has run.
    int64_t integer = 0;
    double number = 0;
    bool truth = false;
    std::string text;
    int type_id = 0;
    void* address = nullptr;
};

// Widens every integer to int64 and both float kinds to double, so the container does not keep the
// original width. Returns false for value_none and for kinds outside the handled ones, leaving
// address null.
bool stored_value(asIScriptEngine* engine, const script_value& record, StoredValue& value) {
    if (record.kind == value_bool) {
        value.truth = record.signed_value != 0;
        value.type_id = asTYPEID_BOOL;
        value.address = &value.truth;
    } else if (record.kind >= value_int8 && record.kind <= value_uint64) {
        // This relies on the enum alternating signed and unsigned kinds, with the unsigned ones
        // odd. The bits are kept as they are: an unsigned 18446744073709551615 is stored as the
        // int64 -1.
        const bool from_unsigned = record.kind % 2 == 1;
        value.integer = from_unsigned ? int64_t(record.unsigned_value) : record.signed_value;
        value.type_id = asTYPEID_INT64;
        value.address = &value.integer;
    } else if (record.kind == value_float || record.kind == value_double) {
        value.number = record.double_value;
        value.type_id = asTYPEID_DOUBLE;
        value.address = &value.number;
    } else if (record.kind == value_string) {
        // A null data pointer means empty text and its size is ignored, so the string is never
        // assigned from null.
        value.text.assign(record.data ? record.data : "", record.data ? record.size : 0);
        value.type_id = engine->GetStringFactoryReturnTypeId();
        value.address = &value.text;
    } else {
        return false;
    }
    return true;
}

// The key matters for dictionaries alone; an any holds a single value and ignores it. The address
// must match type_id and stay valid for the whole call.
void store(module_object_record* record, const std::string& key, void* address, int type_id) {
    if (is_dictionary(record))
        script_dictionary_set(static_cast<CScriptDictionary*>(record->object), key, address, type_id);
    else
        script_any_store(static_cast<CScriptAny*>(record->object), address, type_id);
}

// Leaves a value without content rather than removing it. In a dictionary the key stays, which is
// the difference from deleting it through mutate. For an any, type id 0 is what query_any reports
// as an empty record.
void make_empty(module_object_record* record, const std::string& key) {
    if (is_dictionary(record))
        script_dictionary_value_free(script_dictionary_index(static_cast<CScriptDictionary*>(record->object), key));
    else
        script_any_store(static_cast<CScriptAny*>(record->object), nullptr, 0);
}

// There are two routes for a primitive. With a type declaration the value keeps that exact type,
// so an int8 record declared as int8 stays int8; without one it goes through stored_value and
// becomes int64. Returns 1 when stored and -1 when refused.
int set_value(module_object_record* record, const std::string& key, const script_value* value) {
    asIScriptEngine* engine = record->type->GetEngine();
    if (value == nullptr) return -1;
    if (value->kind >= value_bool && value->kind <= value_double && value->type) {
        const int type_id = engine->GetTypeIdByDecl(value->type);
        // GetTypeIdByDecl gives a negative code for a declaration it can't resolve, so this one
        // range check rejects both that and every type that isn't a primitive, such as string or
        // an enum.
        if (type_id < asTYPEID_BOOL || type_id > asTYPEID_DOUBLE) return -1;
        // Eight bytes fit the widest primitive. A narrower type fills part of the cell and the
        // rest stays zero.
        uint64_t cell = 0;
        record_to_value(engine, type_id, &cell, *value);
        store(record, key, &cell, type_id);
        return 1;
    }
    // This case must come before stored_value, which would reject value_none as unsupported.
    if (value->kind == value_none) {
        make_empty(record, key);
        return 1;
    }
    StoredValue stored;
    if (!stored_value(engine, *value, stored)) {
        set_last_error("the native container value has no runtime transport codec");
        return -1;
    }
    store(record, key, stored.address, stored.type_id);
    return 1;
}

// Detects change through an iterator kept in the record between calls. The first call on a filled
// dictionary moves the stamp from 0 to 1. If that iterator later reports its end, the stamp rises
// by 2 when entries remain, once for the drop and once for the new iterator, or by 1 when the
// dictionary is empty. An empty dictionary without an iterator leaves it unchanged.
void update_change_stamp(module_object_record* record) {
    auto* dictionary = static_cast<CScriptDictionary*>(record->object);
    auto* iterator = static_cast<script_dictionary_iter_object*>(record->iterator);
    if (iterator && script_dictionary_for_end(dictionary, iterator)) {
        script_dictionary_iterator_release(iterator);
        record->iterator = nullptr;
        record->change_stamp++;
    }
    // Runs after the drop above so that one call can replace a finished iterator and the record is
    // ready for the next comparison.
    if (record->iterator == nullptr && !script_dictionary_is_empty(dictionary)) {
        record->iterator = script_dictionary_for_begin(dictionary);
        record->change_stamp++;
    }
}

// Kind 0 looks up one key, kind 1 visits the keys and kind 2 reports the change stamp. The result
// is 1 on success, 0 for an absent key, in which case the callback is not called, and -1 for an
// unknown kind or a value that can't be converted.
int query_dictionary(module_object_record* record, int kind, const std::string& key,
                     zoq_scripting_module_object_visitor callback, void* user) {
    auto* dictionary = static_cast<CScriptDictionary*>(record->object);
    asIScriptEngine* engine = record->type->GetEngine();
    script_value first{};
    first.kind = value_string;
    if (kind == 0) {
        script_dictionary_iterator found = script_dictionary_find(dictionary, key);
        if (!script_dictionary_iterator_not_equal(found, script_dictionary_end(dictionary))) return 0;
        script_value second{};
        const int type_id = script_dictionary_iterator_type_id(found);
        // Type id 0 marks a key without a value. It skips the conversion, and the callback
        // receives the zeroed second record, so a present but empty key differs from a missing
        // one.
        if (type_id != 0 &&
            !value_to_record(engine, type_id, script_dictionary_iterator_value_address(found), second)) {
            set_last_error("the runtime container value has no native transport codec");
            return -1;
        }
        // The record borrows the bytes of key, so the callback must copy the text if it needs it
        // later.
        first.data = key.data();
        first.size = unsigned(key.size());
        callback(user, &first, &second);
        return 1;
    }
    if (kind == 1) {
        // The loop holds a live iterator into the entries, so the callback must not add or remove
        // any. It gets the key alone, with a null second record.
        for (auto entry = dictionary->entries.begin(); entry != dictionary->entries.end(); ++entry) {
            first.data = entry->first.data();
            first.size = unsigned(entry->first.size());
            callback(user, &first, nullptr);
        }
        return 1;
    }
    if (kind == 2) {
        update_change_stamp(record);
        script_value stamp{};
        stamp.kind = value_uint64;
        stamp.unsigned_value = record->change_stamp;
        callback(user, nullptr, &stamp);
        return 1;
    }
    return -1;
}

// An any has no keys, so just kind 0 is accepted. The callback gets an empty string record in the
// key position and the value second; an empty any still succeeds, with a zeroed value record.
int query_any(module_object_record* record, int kind, zoq_scripting_module_object_visitor callback, void* user) {
    if (kind != 0) return -1;
    auto* any = static_cast<CScriptAny*>(record->object);
    asIScriptEngine* engine = record->type->GetEngine();
    const int type_id = script_any_type_id(any);
    script_value first{};
    first.kind = value_string;
    first.data = "";
    script_value second{};
    // Declared outside the branch that fills it, so the text still exists when the callback runs
    // at the end.
    std::string text;
    if (type_id == engine->GetStringFactoryReturnTypeId()) {
        if (!script_any_retrieve(any, &text, type_id)) return -1;
        value_to_record(engine, type_id, &text, second);
    } else if (type_id >= asTYPEID_BOOL && type_id <= asTYPEID_DOUBLE) {
        // A primitive is read in place from the any's value field, with the type id deciding how
        // many of its bytes count.
        if (!value_to_record(engine, type_id, &any->value, second)) return -1;
    } else if (type_id != 0) {
        set_last_error("the runtime container value has no native transport codec");
        return -1;
    }
    callback(user, &first, &second);
    return 1;
}

// Kind 0 sets, 1 deletes a key, 2 clears and 3 makes sure a key exists. Deleting a key that isn't
// there returns 0, while kinds 1 and 3 on an any return -1.
int mutate(module_object_record* record, int kind, const std::string& key, const script_value* value) {
    const bool dictionary = is_dictionary(record);
    // The cast is made before the type is known, so entries may be used only where dictionary is
    // true.
    auto* entries = static_cast<CScriptDictionary*>(record->object);
    switch (kind) {
    case 0:
        return set_value(record, key, value);
    case 1:
        return dictionary ? (script_dictionary_delete(entries, key) ? 1 : 0) : -1;
    case 2:
        if (dictionary)
            script_dictionary_delete_all(entries);
        else
            script_any_store(static_cast<CScriptAny*>(record->object), nullptr, 0);
        return 1;
    case 3:
        if (!dictionary) return -1;
        // Indexing is used for its effect of adding the key. The check before it leaves an
        // existing value untouched.
        if (!script_dictionary_exists(entries, key)) script_dictionary_index(entries, key);
        return 1;
    default:
        return -1;
    }
}

// Builds the object and fills it in one locked step. Values go through stored_value, so an int8
// given here ends up as int64 even if its record carries a type declaration.
module_object_record* create(int dictionary_flag, const script_value* keys, const script_value* values,
                             unsigned count) {
    std::lock_guard lock(library_mutex());
    clear_thread_errors();
    if (!ensure_engine()) return nullptr;
    asIScriptEngine* engine = process_engine();
    asITypeInfo* type = engine->GetTypeInfoByName(dictionary_flag ? "dictionary" : "any");
    void* object = dictionary_flag ? static_cast<void*>(script_dictionary_create(engine))
                                   : static_cast<void*>(script_any_construct(engine));
    if (object == nullptr || type == nullptr) return nullptr;
    // The record takes over the reference that came with creation, so nothing is added here,
    // unlike in make_module_object_record.
    auto* record = new module_object_record{object, type, nullptr, 0};
    // An any has room for one value: a count of 5 uses the first record and a count of 0 leaves it
    // empty. A dictionary uses the full count.
    const unsigned used = dictionary_flag ? count : count != 0;
    for (unsigned i = 0; i < used; i++) {
        StoredValue stored;
        if (values == nullptr || !stored_value(engine, values[i], stored)) {
            set_last_error(dictionary_flag ? "unsupported dictionary value for a runtime module"
                                           : "unsupported any value for a runtime module");
            // Freeing the record also releases the half-filled object, so a failure part way
            // through leaves nothing for the caller to clean up.
            free_module_object_record(record);
            return nullptr;
        }
        // A missing key array or null key text becomes the empty key, so several such records
        // address the same dictionary entry.
        const std::string key = keys && keys[i].data ? std::string(keys[i].data, keys[i].size) : std::string();
        store(record, key, stored.address, stored.type_id);
    }
    return record;
}

} // namespace

module_object_record* make_module_object_record(void* object, asITypeInfo* type) {
    if (object == nullptr || type == nullptr) return nullptr;
    // The caller keeps its own reference. The one added here belongs to the record and is given
    // back by free_module_object_record.
    type->GetEngine()->AddRefScriptObject(object, type);
    return new module_object_record{object, type, nullptr, 0};
}

void free_module_object_record(module_object_record* record) {
    if (record == nullptr) return;
    // The iterator goes first, while the record still holds the dictionary it was taken from.
    if (record->iterator)
        script_dictionary_iterator_release(static_cast<script_dictionary_iter_object*>(record->iterator));
    if (record->object && record->type) record->type->GetEngine()->ReleaseScriptObject(record->object, record->type);
    delete record;
}

// The pointer is borrowed: no reference is added, so it is good only while something else keeps
// the object alive.
void* module_object_of(const module_object_record* record) { return record ? record->object : nullptr; }

} // namespace zoq_subscripts

using namespace zoq_subscripts;

extern "C" {

module_object_record* zoq_scripting_module_object_create(int dictionary, const script_value* keys,
                                                         const script_value* values, unsigned count) {
    return guarded<module_object_record*>(nullptr, [&] { return create(dictionary, keys, values, count); });
}

// The new record shares the object but starts with no iterator and a stamp of 0. Stamps from two
// records of one dictionary therefore can't be compared.
module_object_record* zoq_scripting_module_object_retain(const module_object_record* record) {
    return guarded<module_object_record*>(nullptr, [&]() -> module_object_record* {
        return usable(record) ? make_module_object_record(record->object, record->type) : nullptr;
    });
}

void zoq_scripting_module_object_release(module_object_record* record) {
    guarded_void([&] { free_module_object_record(record); });
}

// Retained records give the same pointer and a clone gives a different one, so comparing results
// tells whether two records share an object.
const void* zoq_scripting_module_object_identity(const module_object_record* record) {
    std::lock_guard lock(library_mutex());
    return record ? record->object : nullptr;
}

module_object_record* zoq_scripting_module_object_clone(const module_object_record* record) {
    return guarded<module_object_record*>(nullptr, [&]() -> module_object_record* {
        std::lock_guard lock(library_mutex());
        if (!usable(record)) return nullptr;
        asIScriptEngine* engine = record->type->GetEngine();
        if (is_dictionary(record)) {
            CScriptDictionary* copy = script_dictionary_create(engine);
            if (copy == nullptr) return nullptr;
            // Assigning into a newly made dictionary gives the clone its own set of entries. The
            // record then owns the new object and starts its change stamp at 0.
            script_dictionary_assign(copy, static_cast<const CScriptDictionary*>(record->object));
            return new module_object_record{copy, record->type, nullptr, 0};
        }
        CScriptAny* copy = script_any_construct(engine);
        if (copy == nullptr) return nullptr;
        script_any_assign(copy, static_cast<const CScriptAny*>(record->object));
        return new module_object_record{copy, record->type, nullptr, 0};
    });
}

int zoq_scripting_module_object_assign(module_object_record* destination, const module_object_record* source) {
    return guarded(-1, [&] {
        std::lock_guard lock(library_mutex());
        // Comparing type pointers keeps a dictionary from being assigned to an any, which the
        // casts below would not notice.
        if (!destination || !source || !destination->object || !source->object || destination->type != source->type)
            return -1;
        if (is_dictionary(destination))
            script_dictionary_assign(static_cast<CScriptDictionary*>(destination->object),
                                     static_cast<const CScriptDictionary*>(source->object));
        else
            script_any_assign(static_cast<CScriptAny*>(destination->object),
                              static_cast<const CScriptAny*>(source->object));
        return 1;
    });
}

int zoq_scripting_module_object_query(module_object_record* record, int kind, const char* key, unsigned key_length,
                                      zoq_scripting_module_object_visitor callback, void* user) {
    return guarded(-1, [&] {
        std::lock_guard lock(library_mutex());
        if (!usable(record) || callback == nullptr) return -1;
        const std::string name = record->type->GetName();
        // The callback runs while the library mutex is held, so it should be short and must not
        // wait for another thread that needs this library.
        if (name == "dictionary") return query_dictionary(record, kind, key_text(key, key_length), callback, user);
        return name == "any" ? query_any(record, kind, callback, user) : -1;
    });
}

int zoq_scripting_module_object_mutate(module_object_record* record, int kind, const char* key, unsigned key_length,
                                       const script_value* value) {
    return guarded(-1, [&] {
        std::lock_guard lock(library_mutex());
        return usable(record) ? mutate(record, kind, key_text(key, key_length), value) : -1;
    });
}

} // extern "C"
