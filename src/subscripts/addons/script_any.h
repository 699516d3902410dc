// any: one value of any script type with its type id.
#pragma once

#include <angelscript.h>

#include <cstdint>

namespace zoq_subscripts {

// Reference counted and known to the garbage collector. The type id decides which union member is
// valid and whether a type reference is held, so the two must change together.
class CScriptAny {
public:
    virtual ~CScriptAny();

    // The first reference belongs to whoever constructed the any.
    int ref_count = 1;
    bool gc_flag = false;
    asIScriptEngine* engine = nullptr;
    // Integer and number hold primitives; object holds a shared handle or the any's own copy.
    union {
        int64_t integer;
        double number;
        void* object;
    } value{};
    // 0 means empty.
    int type_id = 0;
};

CScriptAny* script_any_construct(asIScriptEngine* engine);
CScriptAny* script_any_construct_with_value(void* address, int type_id, asIScriptEngine* engine);
void script_any_add_ref(CScriptAny* any);
int script_any_release(CScriptAny* any);
void script_any_store(CScriptAny* any, void* address, int type_id);
void script_any_store_int64(CScriptAny* any, const int64_t& value);
void script_any_store_double(CScriptAny* any, const double& value);
// Returns false when the stored type neither matches nor converts.
bool script_any_retrieve(const CScriptAny* any, void* destination, int type_id);
bool script_any_retrieve_int64(const CScriptAny* any, int64_t& value);
bool script_any_retrieve_double(const CScriptAny* any, double& value);
int script_any_type_id(const CScriptAny* any);
CScriptAny& script_any_assign(CScriptAny* any, const CScriptAny* other);
int script_any_copy_from(CScriptAny* any, const CScriptAny* other);

} // namespace zoq_subscripts
