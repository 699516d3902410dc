// Arrays of the compiled program seen by modules as script arrays whose
// elements stay in the program's storage, reached through the array token
// operations of the source-access contract. Elements of primitive, enum and
// plain-data value types are bound; the element address is the native
// storage itself.
#include <cstring>
#include <mutex>

#include "host_bridge.h"
#include "script_array.h"

namespace zoq_subscripts {

namespace {

struct NativeArrayBacking {
    const zoq_scripting_source_access* contract = nullptr;
    void* token = nullptr;
    asIScriptEngine* engine = nullptr;
    int element_type_id = 0;
    uint64_t value_size = 0; // plain-data value elements; 0 otherwise
    uint64_t identity = 0;
    CScriptArray* array = nullptr;
};

std::mutex& identity_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::unordered_map<uint64_t, NativeArrayBacking*>& identity_registry() {
    static auto* registry = new std::unordered_map<uint64_t, NativeArrayBacking*>;
    return *registry;
}

NativeArrayBacking& of(void* user) { return *static_cast<NativeArrayBacking*>(user); }

script_value count_record(uint64_t number) {
    script_value record{};
    record.kind = value_uint32;
    record.unsigned_value = number;
    return record;
}

// One array_token operation; a failure raises the contract's text.
bool operation(const NativeArrayBacking& backing, const char* name, const script_value* arguments, unsigned count,
               script_value& reply) {
    reply = script_value{};
    if (backing.contract->array_token(backing.token, name, arguments, count, &reply) >= 0) return true;
    const char* text = backing.contract->last_error ? backing.contract->last_error() : nullptr;
    raise_script_exception(text && *text ? text : "native source-object array operation failed");
    return false;
}

bool primitive_or_enum(asIScriptEngine* engine, int type_id) {
    if (type_id >= asTYPEID_BOOL && type_id <= asTYPEID_DOUBLE) return true;
    asITypeInfo* type = engine->GetTypeInfoById(type_id);
    return type && (type->GetFlags() & asOBJ_ENUM);
}

int element_size(const NativeArrayBacking& backing) {
    if (backing.value_size) return int(backing.value_size);
    return backing.element_type_id <= asTYPEID_DOUBLE ? backing.engine->GetSizeOfPrimitiveType(backing.element_type_id)
                                                      : 4;
}

script_value element_record(const NativeArrayBacking& backing, const void* source) {
    script_value record{};
    if (backing.value_size) {
        record.kind = value_bytes;
        record.data = static_cast<const char*>(source);
        record.size = unsigned(backing.value_size);
    } else if (!value_to_record(backing.engine, backing.element_type_id, source, record)) {
        record.kind = value_int32;
        record.signed_value = *static_cast<const int32_t*>(source);
    }
    return record;
}

asUINT storage_size(void* user) {
    script_value reply;
    return operation(of(user), "size", nullptr, 0, reply) ? asUINT(reply.unsigned_value) : 0;
}

void* storage_address(void* user, asUINT index) {
    const script_value argument = count_record(index);
    script_value reply;
    return operation(of(user), "address", &argument, 1, reply)
               ? reinterpret_cast<void*>(uintptr_t(reply.unsigned_value))
               : nullptr;
}

bool storage_read(void* user, asUINT index, void* destination) {
    const NativeArrayBacking& backing = of(user);
    const script_value argument = count_record(index);
    script_value reply;
    if (!operation(backing, "get", &argument, 1, reply)) return false;
    if (backing.value_size) {
        if (reply.kind != value_bytes || reply.size != backing.value_size || reply.data == nullptr) return false;
        std::memcpy(destination, reply.data, backing.value_size);
        return true;
    }
    uint64_t cell = 0;
    const int type_id = backing.element_type_id > asTYPEID_DOUBLE ? asTYPEID_INT32 : backing.element_type_id;
    record_to_value(backing.engine, type_id, &cell, reply);
    std::memcpy(destination, &cell, size_t(element_size(backing)));
    return true;
}

bool send_element(void* user, const char* name, asUINT index, const void* source) {
    const script_value arguments[] = {count_record(index), element_record(of(user), source)};
    script_value reply;
    return operation(of(user), name, arguments, 2, reply);
}

bool storage_write(void* user, asUINT index, const void* source) { return send_element(user, "set", index, source); }
bool storage_insert(void* user, asUINT index, const void* source) {
    return send_element(user, "insert", index, source);
}

bool storage_count_operation(void* user, const char* name, asUINT count) {
    const script_value argument = count_record(count);
    script_value reply;
    return operation(of(user), name, &argument, 1, reply);
}

bool storage_resize(void* user, asUINT count) { return storage_count_operation(user, "resize", count); }
bool storage_reserve(void* user, asUINT count) { return storage_count_operation(user, "reserve", count); }

bool storage_remove(void* user, asUINT start, asUINT count) {
    const script_value arguments[] = {count_record(start), count_record(count)};
    script_value reply;
    return operation(of(user), "remove", arguments, 2, reply);
}

void storage_release(void* user) {
    NativeArrayBacking* backing = &of(user);
    if (backing->identity) {
        std::lock_guard lock(identity_mutex());
        const auto found = identity_registry().find(backing->identity);
        if (found != identity_registry().end() && found->second == backing) identity_registry().erase(found);
    }
    if (backing->token) backing->contract->release_field(backing->token);
    delete backing;
}

const script_array_storage_ops native_array_storage_operations = {
    storage_size,    storage_address, storage_read,   storage_write,   storage_resize,
    storage_reserve, storage_insert,  storage_remove, storage_release,
};

// Whether the "kind" reply fits the element type.
bool kind_fits(const NativeArrayBacking& backing, const script_value& reply) {
    if (backing.value_size) return reply.kind == value_bytes && reply.unsigned_value == backing.value_size;
    return reply.kind >= value_bool && reply.kind <= value_double &&
           reply.unsigned_value == uint64_t(element_size(backing));
}

} // namespace

CScriptArray* make_native_array(const zoq_scripting_source_access* contract, void* token, asITypeInfo* array_type) {
    if (contract == nullptr || token == nullptr || array_type == nullptr) return nullptr;
    auto* backing = new NativeArrayBacking{contract, token, array_type->GetEngine(), array_type->GetSubTypeId()};
    asITypeInfo* element = backing->engine->GetTypeInfoById(backing->element_type_id);
    const auto& sizes = host_registries().value_type_sizes;
    const bool handle = backing->element_type_id & type_id_handle;
    if (!handle && element && sizes.count(element)) backing->value_size = sizes.at(element);
    script_value reply;
    if (!operation(*backing, "kind", nullptr, 0, reply)) {
        storage_release(backing);
        return nullptr;
    }
    if ((!backing->value_size && !primitive_or_enum(backing->engine, backing->element_type_id)) ||
        !kind_fits(*backing, reply)) {
        storage_release(backing);
        raise_script_exception("native source-object array element type differs");
        return nullptr;
    }
    script_value identity{};
    if (contract->array_token(token, "identity", nullptr, 0, &identity) >= 0)
        backing->identity = identity.unsigned_value;
    if (backing->identity) {
        std::lock_guard lock(identity_mutex());
        const auto found = identity_registry().find(backing->identity);
        if (found != identity_registry().end() && found->second->array &&
            script_array_type(found->second->array) == array_type) {
            CScriptArray* existing = found->second->array;
            script_array_add_ref(existing);
            backing->identity = 0;
            storage_release(backing);
            return existing;
        }
    }
    CScriptArray* array = script_array_create_bound(array_type, &native_array_storage_operations, backing);
    if (array == nullptr) return nullptr;
    backing->array = array;
    if (backing->identity) {
        std::lock_guard lock(identity_mutex());
        identity_registry().emplace(backing->identity, backing);
    }
    return array;
}

} // namespace zoq_subscripts
