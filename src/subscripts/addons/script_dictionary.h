// dictionary and dictionaryValue: text keys mapped to values of any type.
#pragma once

#include <angelscript.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zoq_subscripts {

class CScriptArray;

struct dictionaryValue {
    union {
        int64_t integer;
        double number;
        void* object;
    } value{};
    asIScriptEngine* engine = nullptr;
    int type_id = 0;
};

class CScriptDictionary {
public:
    virtual ~CScriptDictionary();

    asIScriptEngine* engine = nullptr;
    int ref_count = 1;
    bool gc_flag = false;
    std::unordered_map<std::string, dictionaryValue> entries;
    int change_counter = 0;
};

struct script_dictionary_iterator {
    std::unordered_map<std::string, dictionaryValue>::iterator position;
    CScriptDictionary* dictionary;
};

void script_dictionary_value_set(dictionaryValue* value, void* address, int type_id);
bool script_dictionary_value_get(const dictionaryValue* value, void* destination, int type_id);
void script_dictionary_value_free(dictionaryValue* value);
void script_dictionary_value_init(dictionaryValue* value, asIScriptEngine* engine, void* address, int type_id);
int script_dictionary_value_type_id(const dictionaryValue* value);
void script_dictionary_value_set_int64(dictionaryValue* value, int64_t integer);
void script_dictionary_value_set_double(dictionaryValue* value, double number);
bool script_dictionary_value_get_int64(const dictionaryValue* value, int64_t* destination);
bool script_dictionary_value_get_double(const dictionaryValue* value, double* destination);
void* script_dictionary_value_address(dictionaryValue* value);

CScriptDictionary* script_dictionary_create(asIScriptEngine* engine);
void script_dictionary_add_ref(CScriptDictionary* dictionary);
void script_dictionary_release(CScriptDictionary* dictionary);
CScriptDictionary& script_dictionary_assign(CScriptDictionary* dictionary, const CScriptDictionary* other);
void script_dictionary_set(CScriptDictionary* dictionary, const std::string& key, void* address, int type_id);
void script_dictionary_set_int64(CScriptDictionary* dictionary, const std::string& key, const int64_t& value);
void script_dictionary_set_double(CScriptDictionary* dictionary, const std::string& key, const double& value);
bool script_dictionary_get(const CScriptDictionary* dictionary, const std::string& key, void* destination, int type_id);
bool script_dictionary_exists(const CScriptDictionary* dictionary, const std::string& key);
bool script_dictionary_is_empty(const CScriptDictionary* dictionary);
asUINT script_dictionary_size(const CScriptDictionary* dictionary);
bool script_dictionary_delete(CScriptDictionary* dictionary, const std::string& key);
void script_dictionary_delete_all(CScriptDictionary* dictionary);
CScriptArray* script_dictionary_get_keys(const CScriptDictionary* dictionary);
dictionaryValue* script_dictionary_index(CScriptDictionary* dictionary, const std::string& key);
// The key's value, or null after the script exception "Invalid access to
// non-existing value".
dictionaryValue* script_dictionary_index_const(const CScriptDictionary* dictionary, const std::string& key);
int script_dictionary_type_id(const CScriptDictionary* dictionary, const std::string& key);

script_dictionary_iterator script_dictionary_begin(CScriptDictionary* dictionary);
script_dictionary_iterator script_dictionary_end(CScriptDictionary* dictionary);
script_dictionary_iterator script_dictionary_find(CScriptDictionary* dictionary, const std::string& key);
void script_dictionary_iterator_next(script_dictionary_iterator& iterator);
void script_dictionary_iterator_next_post(script_dictionary_iterator& iterator);
bool script_dictionary_iterator_equal(const script_dictionary_iterator& a, const script_dictionary_iterator& b);
bool script_dictionary_iterator_not_equal(const script_dictionary_iterator& a, const script_dictionary_iterator& b);
bool script_dictionary_iterator_get_int64(const script_dictionary_iterator& iterator, int64_t* value);
bool script_dictionary_iterator_get_double(const script_dictionary_iterator& iterator, double* value);
const std::string& script_dictionary_iterator_key(const script_dictionary_iterator& iterator);
int script_dictionary_iterator_type_id(const script_dictionary_iterator& iterator);
bool script_dictionary_iterator_get_value(const script_dictionary_iterator& iterator, void* destination, int type_id);
void* script_dictionary_iterator_value_address(const script_dictionary_iterator& iterator);

// The script's dictionaryIter object of a foreach loop.
struct script_dictionary_iter_object {
    std::unordered_map<std::string, dictionaryValue>::iterator position;
    CScriptDictionary* dictionary;
    int ref_count;
    int snapshot;
};

script_dictionary_iter_object* script_dictionary_for_begin(CScriptDictionary* dictionary);
bool script_dictionary_for_end(const CScriptDictionary* dictionary, script_dictionary_iter_object* iterator);
void script_dictionary_iterator_release(script_dictionary_iter_object* iterator);

} // namespace zoq_subscripts
