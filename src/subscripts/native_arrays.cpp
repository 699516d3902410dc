// Arrays of the compiled program seen by modules as script arrays whose
// elements stay in the program's storage, reached through the array token
// operations of the source-access contract. Elements of primitive, enum and
// plain-data value types are bound with the native storage itself as element
// address; handle elements (proxies, module objects, program objects) live
// in cells of the backing, refreshed from the program when reached.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "host_bridge.h"
#include "script_array.h"

namespace zoq_subscripts {

namespace {

enum class ElementClass {
    unsupported,
    primitive,
    value,
    proxy_element,
    proxy_handle,
    module_object,
    program_object,
    element_array
};

struct NativeArrayBacking {
    const zoq_scripting_source_access* contract = nullptr;
    void* token = nullptr;
    asIScriptEngine* engine = nullptr;
    int element_type_id = 0;
    uint64_t value_size = 0; // plain-data value elements; 0 otherwise
    uint64_t identity = 0;
    CScriptArray* array = nullptr;
    ElementClass element_class = ElementClass::unsupported;
    asITypeInfo* element_type = nullptr; // without the handle
    std::string element_declaration;     // for null proxy handles
    // The script-side objects of handle elements, one cell per index reached.
    std::vector<std::unique_ptr<void*>> cells;
    // Inner arrays of element arrays by identity, one reference held each.
    std::unordered_map<uint64_t, CScriptArray*> inner_arrays;
};

std::mutex& identity_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::unordered_map<uint64_t, NativeArrayBacking*>& identity_registry() {
    static auto* registry = new std::unordered_map<uint64_t, NativeArrayBacking*>;
    return *registry;
}

// Every backing that holds a token, so that removing the contract takes them back.
std::mutex& live_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::unordered_set<NativeArrayBacking*>& live_backings() {
    static auto* backings = new std::unordered_set<NativeArrayBacking*>;
    return *backings;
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
    if (backing.contract == nullptr) {
        raise_script_exception("native source-object array access is unavailable");
        return false;
    }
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

ElementClass element_class(const NativeArrayBacking& backing) {
    asITypeInfo* type = backing.element_type;
    const int type_id = backing.element_type_id;
    if (!(type_id & type_id_handle)) {
        if (backing.value_size) return ElementClass::value;
        if (is_array_type(type)) return ElementClass::element_array;
        if ((type_id & type_id_script_object) && type && (type->GetFlags() & asOBJ_SHARED))
            return ElementClass::proxy_element;
        return primitive_or_enum(backing.engine, type_id) ? ElementClass::primitive : ElementClass::unsupported;
    }
    if (is_module_object_type(type)) return ElementClass::module_object;
    if (type && host_registries().reference_types.count(type)) return ElementClass::program_object;
    if ((type_id & type_id_script_object) && type && (type->GetFlags() & asOBJ_SHARED))
        return ElementClass::proxy_handle;
    return ElementClass::unsupported;
}

bool handle_elements(const NativeArrayBacking& backing) {
    return backing.element_class == ElementClass::proxy_handle ||
           backing.element_class == ElementClass::module_object ||
           backing.element_class == ElementClass::program_object;
}

void release_element(const NativeArrayBacking& backing, void* object) {
    if (object == nullptr) return;
    if (backing.element_class == ElementClass::program_object)
        release_program_reference(static_cast<ProgramReference*>(object));
    else
        backing.engine->ReleaseScriptObject(object, backing.element_type);
}

// The script-side object of a "get" reply (one reference for the caller);
// false when the reply does not fit the element class.
bool element_from_reply(const NativeArrayBacking& backing, const script_value& reply, void*& object) {
    object = nullptr;
    switch (backing.element_class) {
    case ElementClass::module_object: {
        void* slot = nullptr;
        if (!store_module_object(backing.engine, backing.element_type_id, &slot, reply, true)) return false;
        object = slot;
        return true;
    }
    case ElementClass::program_object:
        if (reply.kind != value_uint64) return false;
        object = acquire_program_reference(reply.unsigned_value);
        return true;
    default:
        if (reply.kind != value_native_object) return false;
        if (reply.unsigned_value == 0) return true;
        object = acquire_source_proxy(backing.engine, backing.element_type, reply.data,
                                      reinterpret_cast<void*>(uintptr_t(reply.unsigned_value)));
        return object != nullptr;
    }
}

// A handle slot takes the object, whose reference it takes over.
void replace_handle(const NativeArrayBacking& backing, void* slot, void* object) {
    void*& held = *static_cast<void**>(slot);
    void* previous = held;
    held = object;
    release_element(backing, previous);
}

void** element_cell(NativeArrayBacking& backing, asUINT index) {
    while (backing.cells.size() <= index) {
        backing.cells.push_back(std::make_unique<void*>(nullptr));
        if (handle_elements(backing)) enter_element_slot(backing.cells.back().get(), &backing);
    }
    return backing.cells[index].get();
}

int element_size(const NativeArrayBacking& backing) {
    if (backing.value_size) return int(backing.value_size);
    return backing.element_type_id <= asTYPEID_DOUBLE ? backing.engine->GetSizeOfPrimitiveType(backing.element_type_id)
                                                      : 4;
}

// The record of a handle element; byte storage keeps texts it points at.
script_value handle_element_record(const NativeArrayBacking& backing, void* object, std::deque<std::string>& texts) {
    script_value record{};
    switch (backing.element_class) {
    case ElementClass::module_object:
        record.kind = value_module_object;
        record.unsigned_value = uint64_t(
            reinterpret_cast<uintptr_t>(object ? make_module_object_record(object, backing.element_type) : nullptr));
        return record;
    case ElementClass::program_object:
        record.kind = value_uint64;
        record.unsigned_value = object ? static_cast<ProgramReference*>(object)->id : 0;
        return record;
    default:
        if (object && native_object_record(object, backing.element_type_id, record)) return record;
        record = script_value{};
        record.kind = value_native_object;
        record.signed_value = 1;
        if (object == nullptr) {
            texts.push_back(backing.element_declaration);
            record.type = texts.back().c_str();
        } else {
            record.kind = value_none; // an object without native object: refused by the program
        }
        return record;
    }
}

void free_element_record(const script_value& record) {
    if (record.kind == value_module_object)
        free_module_object_record(reinterpret_cast<module_object_record*>(uintptr_t(record.unsigned_value)));
}

script_value element_record(const NativeArrayBacking& backing, const void* source, std::deque<std::string>& texts) {
    if (handle_elements(backing)) return handle_element_record(backing, *static_cast<void* const*>(source), texts);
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
    return of(user).contract && operation(of(user), "size", nullptr, 0, reply) ? asUINT(reply.unsigned_value) : 0;
}

// The inner native array of an element of an array of arrays, cached by identity.
CScriptArray* element_array(NativeArrayBacking& backing, asUINT index) {
    const script_value argument = count_record(index);
    script_value reply;
    if (!operation(backing, "element_array", &argument, 1, reply) || reply.kind != value_reference) return nullptr;
    const auto identity = uint64_t(reply.signed_value);
    void* token = reinterpret_cast<void*>(uintptr_t(reply.unsigned_value));
    const auto cached = backing.inner_arrays.find(identity);
    if (cached != backing.inner_arrays.end()) {
        if (token) backing.contract->release_field(token);
        return cached->second;
    }
    CScriptArray* inner = make_native_array(backing.contract, token, backing.element_type);
    if (inner) backing.inner_arrays[identity] = inner;
    return inner;
}

void* storage_address(void* user, asUINT index) {
    NativeArrayBacking& backing = of(user);
    const script_value argument = count_record(index);
    script_value reply;
    if (backing.element_class == ElementClass::element_array) return element_array(backing, index);
    if (backing.element_class == ElementClass::proxy_element) {
        // The element is the proxy of the program's object, kept in its cell.
        void* object = nullptr;
        if (!operation(backing, "get", &argument, 1, reply) || !element_from_reply(backing, reply, object) ||
            object == nullptr)
            return nullptr;
        replace_handle(backing, element_cell(backing, index), object);
        return object;
    }
    if (!handle_elements(backing))
        return operation(backing, "address", &argument, 1, reply)
                   ? reinterpret_cast<void*>(uintptr_t(reply.unsigned_value))
                   : nullptr;
    void* object = nullptr;
    if (!operation(backing, "get", &argument, 1, reply) || !element_from_reply(backing, reply, object)) return nullptr;
    void** cell = element_cell(backing, index);
    replace_handle(backing, cell, object);
    return cell;
}

bool storage_read(void* user, asUINT index, void* destination) {
    NativeArrayBacking& backing = of(user);
    if (backing.element_class == ElementClass::element_array) {
        CScriptArray* inner = element_array(backing, index);
        if (inner) script_array_assign(static_cast<CScriptArray*>(destination), inner);
        return inner != nullptr;
    }
    const script_value argument = count_record(index);
    script_value reply;
    if (backing.element_class == ElementClass::proxy_element) {
        script_value arguments[] = {argument, {}};
        return native_object_record(destination, backing.element_type_id, arguments[1]) &&
               operation(backing, "copy_to", arguments, 2, reply);
    }
    if (!operation(backing, "get", &argument, 1, reply)) return false;
    if (handle_elements(backing)) {
        void* object = nullptr;
        if (!element_from_reply(backing, reply, object)) return false;
        replace_handle(backing, destination, object);
        return true;
    }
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
    NativeArrayBacking& backing = of(user);
    if (backing.element_class == ElementClass::element_array) {
        script_value reply;
        const script_value argument = count_record(index);
        if (std::strcmp(name, "insert") == 0 && !operation(backing, "insert_default", &argument, 1, reply))
            return false;
        CScriptArray* inner = element_array(backing, index);
        if (inner) script_array_assign(inner, static_cast<const CScriptArray*>(source));
        return inner != nullptr;
    }
    if (backing.element_class == ElementClass::proxy_element) {
        script_value arguments[] = {count_record(index), {}};
        script_value reply;
        if (!native_object_record(const_cast<void*>(source), backing.element_type_id, arguments[1])) {
            raise_script_exception("native source-object array element is not a native object");
            return false;
        }
        return operation(backing, name, arguments, 2, reply);
    }
    std::deque<std::string> texts;
    const script_value arguments[] = {count_record(index), element_record(of(user), source, texts)};
    script_value reply;
    const bool sent = arguments[1].kind != value_none && operation(of(user), name, arguments, 2, reply);
    free_element_record(arguments[1]);
    return sent;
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
    for (auto& cell : backing->cells) {
        remove_element_slot(cell.get());
        release_element(*backing, *cell);
    }
    for (auto& [identity, inner] : backing->inner_arrays) script_array_release(inner);
    if (backing->identity) {
        std::lock_guard lock(identity_mutex());
        const auto found = identity_registry().find(backing->identity);
        if (found != identity_registry().end() && found->second == backing) identity_registry().erase(found);
    }
    {
        std::lock_guard lock(live_mutex());
        live_backings().erase(backing);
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
    switch (backing.element_class) {
    case ElementClass::module_object:
        return reply.kind == value_module_object;
    case ElementClass::program_object:
        return reply.kind == value_uint64;
    case ElementClass::proxy_handle:
        return reply.kind == value_native_object && reply.unsigned_value != 0;
    case ElementClass::element_array:
        return reply.kind == value_nested_array;
    case ElementClass::proxy_element:
        return reply.kind == value_native_object && reply.unsigned_value == 0;
    case ElementClass::unsupported:
        return false;
    default:
        break;
    }
    if (backing.value_size) return reply.kind == value_bytes && reply.unsigned_value == backing.value_size;
    return reply.kind >= value_bool && reply.kind <= value_double &&
           reply.unsigned_value == uint64_t(element_size(backing));
}

// The script notation of an engine array declaration: array<array<int>> is int[][].
std::string array_type_text(std::string text) {
    for (size_t start = text.find("array<"); start != std::string::npos; start = text.find("array<")) {
        size_t end = start + 6;
        for (int depth = 1; end < text.size() && depth > 0; end++)
            depth += text[end] == '<' ? 1 : text[end] == '>' ? -1 : 0;
        if (text[end - 1] != '>') break;
        text = text.substr(0, start) + text.substr(start + 6, end - start - 7) + "[]" + text.substr(end);
    }
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// A new owning token of a native array.
bool retain_token(const NativeArrayBacking& backing, script_value& record) {
    script_value reply;
    if (!operation(backing, "retain", nullptr, 0, reply) || reply.kind != value_reference) return false;
    record.unsigned_value = reply.unsigned_value;
    return true;
}

} // namespace

bool array_argument_record(const zoq_scripting_source_access* contract, CScriptArray* array, bool bind,
                           script_value& record) {
    record = script_value{};
    record.kind = value_native_array;
    if (array == nullptr) return true;
    if (array->storage == &native_array_storage_operations) return retain_token(of(array->user), record);
    asIScriptEngine* engine = array->type->GetEngine();
    const std::string text = array_type_text(engine->GetTypeDeclaration(array->type->GetTypeId(), true));
    void* token = nullptr;
    if (array->storage || contract->create_array(text.c_str(), &token) != 0 || token == nullptr) return false;
    CScriptArray* made = make_native_array(contract, token, array->type);
    if (made == nullptr) return false;
    script_array_assign(made, array);
    CScriptArray* passed = made;
    if (bind) {
        NativeArrayBacking& backing = of(made->user);
        if (!script_array_adopt_binding(array, made)) {
            script_array_release(made);
            return false;
        }
        backing.array = array;
        if (backing.identity) {
            std::lock_guard lock(identity_mutex());
            identity_registry()[backing.identity] = &backing;
        }
        passed = array;
    }
    const bool retained = retain_token(of(passed->user), record);
    script_array_release(made);
    return retained;
}

bool store_element_slot(void* backing_pointer, void* slot) {
    NativeArrayBacking& backing = of(backing_pointer);
    for (size_t index = 0; index < backing.cells.size(); index++)
        if (backing.cells[index].get() == slot) return send_element(&backing, "set", asUINT(index), slot);
    return false;
}

CScriptArray* make_native_array(const zoq_scripting_source_access* contract, void* token, asITypeInfo* array_type) {
    if (contract == nullptr || token == nullptr || array_type == nullptr) return nullptr;
    auto* backing = new NativeArrayBacking;
    backing->contract = contract;
    backing->token = token;
    {
        std::lock_guard lock(live_mutex());
        live_backings().insert(backing);
    }
    backing->engine = array_type->GetEngine();
    backing->element_type_id = array_type->GetSubTypeId();
    asITypeInfo* element = backing->engine->GetTypeInfoById(backing->element_type_id);
    const auto& sizes = host_registries().value_type_sizes;
    const bool handle = backing->element_type_id & type_id_handle;
    if (!handle && element && sizes.count(element)) backing->value_size = sizes.at(element);
    backing->element_type = backing->engine->GetTypeInfoById(backing->element_type_id & type_id_strip_handle);
    backing->element_class = element_class(*backing);
    if (handle && backing->element_type)
        backing->element_declaration =
            backing->engine->GetTypeDeclaration(backing->element_type->GetTypeId() & type_id_strip_handle, true);
    script_value reply;
    if (!operation(*backing, "kind", nullptr, 0, reply)) {
        storage_release(backing);
        return nullptr;
    }
    if (!kind_fits(*backing, reply)) {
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

void detach_native_arrays() {
    std::vector<std::pair<const zoq_scripting_source_access*, void*>> tokens;
    {
        std::lock_guard lock(live_mutex());
        for (NativeArrayBacking* backing : live_backings()) {
            if (backing->identity) {
                std::lock_guard identities(identity_mutex());
                const auto found = identity_registry().find(backing->identity);
                if (found != identity_registry().end() && found->second == backing) identity_registry().erase(found);
            }
            tokens.emplace_back(backing->contract, backing->token);
            backing->identity = 0;
            backing->token = nullptr;
            backing->contract = nullptr;
        }
        live_backings().clear();
    }
    for (auto& [contract, token] : tokens) contract->release_field(token);
}

} // namespace zoq_subscripts
