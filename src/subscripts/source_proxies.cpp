// Proxies of the compiled program's objects: script objects of shared classes
// of "zoq_program" whose primitive fields live in the native object, whose
// source methods and factories run in the compiled program, and the engine
// hooks that route them there.
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "host_bridge.h"
#include "zoq_engine_access.h"

namespace zoq_subscripts {

namespace {

constexpr asPWORD proxy_user_data = 0x5A4F5150; // "ZOQP"

struct SourceProxy {
    asIScriptObject* object = nullptr;
    const zoq_scripting_source_access* contract = nullptr;
    void* lease = nullptr;
    zoq_scripting_source_description description{};
    // Property byte offset to a cell holding the native address of a string field.
    std::unordered_map<int, std::unique_ptr<void*>> string_fields;
};

std::unordered_map<asIScriptObject*, SourceProxy*>& proxy_registry() {
    static auto* registry = new std::unordered_map<asIScriptObject*, SourceProxy*>;
    return *registry;
}

std::atomic<int>& proxy_count() {
    static std::atomic<int> count{0};
    return count;
}

// String fields of live proxies: while there are none, calls of registered
// functions skip the native string routing.
std::atomic<int>& string_field_count() {
    static std::atomic<int> count{0};
    return count;
}

// Under the native-object registry mutex.
SourceProxy* registered_proxy(void* object) {
    const auto found = proxy_registry().find(static_cast<asIScriptObject*>(object));
    return found == proxy_registry().end() ? nullptr : found->second;
}

void destroy_source_proxy(SourceProxy* proxy) {
    if (proxy->lease && proxy->contract) proxy->contract->release(proxy->lease);
    delete proxy;
}

std::string type_name(asITypeInfo* type) {
    const std::string name_space = type->GetNamespace() ? type->GetNamespace() : "";
    return name_space.empty() ? type->GetName() : name_space + "::" + type->GetName();
}

// The most basic class whose properties still cover the index.
std::string declaring_type_name(asITypeInfo* type, asUINT index) {
    while (type->GetBaseType() && index < type->GetBaseType()->GetPropertyCount()) type = type->GetBaseType();
    return type_name(type);
}

bool related(asITypeInfo* candidate, asITypeInfo* expected) {
    return candidate == expected || candidate->DerivesFrom(expected) || candidate->Implements(expected);
}

int expected_field_kind(asITypeInfo* type, int type_id) {
    static const int kinds[] = {0,           value_bool,   value_int8,   value_int16,  value_int32, value_int64,
                                value_uint8, value_uint16, value_uint32, value_uint64, value_float, value_double};
    if (type_id >= asTYPEID_BOOL && type_id <= asTYPEID_DOUBLE) return kinds[type_id];
    asITypeInfo* enumeration = type->GetEngine()->GetTypeInfoById(type_id);
    return enumeration && (enumeration->GetFlags() & asOBJ_ENUM) ? value_int32 : 0;
}

// The native address of a primitive or enum property, or null when the native
// object does not expose it with the same kind and size.
void* native_field_address(const SourceProxy& proxy, asITypeInfo* type, asUINT index) {
    const char* name = nullptr;
    int type_id = 0;
    if (proxy.lease == nullptr || type->GetProperty(index, &name, &type_id) < 0 || name == nullptr) return nullptr;
    const int kind = expected_field_kind(type, type_id);
    zoq_scripting_source_field field{};
    if (kind == 0 ||
        proxy.contract->field(proxy.lease, declaring_type_name(type, index).c_str(), name, 0, &field) != 0 ||
        field.address == nullptr)
        return nullptr;
    const int size = type_id <= asTYPEID_DOUBLE ? type->GetEngine()->GetSizeOfPrimitiveType(type_id) : 4;
    if (int(field.kind) != kind || (field.flags & 4) || int(field.size) != size) return nullptr;
    return const_cast<void*>(field.address);
}

asITypeInfo* program_type(asIScriptEngine* engine, const char* name) {
    asIScriptModule* module = engine->GetModule("zoq_program", asGM_ONLY_IF_EXISTS);
    return module && name ? module->GetTypeInfoByName(name) : nullptr;
}

void cleanup_proxy(asIScriptObject* object) {
    SourceProxy* proxy = nullptr;
    {
        std::lock_guard lock(native_object_mutex());
        proxy = registered_proxy(object);
        if (proxy == nullptr) return;
        proxy_registry().erase(object);
        proxy_count()--;
        string_field_count() -= int(proxy->string_fields.size());
    }
    destroy_source_proxy(proxy);
}

void raise_on(asIScriptContext* context, const std::string& text) {
    if (context) zoq_engine::raise_script_exception(context, text.c_str(), zoq_engine::running_bytecode(context));
}

// The record of a handle argument of a script class: its native object, or a
// null native object of the class.
bool handle_argument_record(asIScriptEngine* engine, int type_id, void* object, std::deque<std::string>& texts,
                            script_value& record) {
    if (!(type_id & type_id_script_object) || !(type_id & type_id_handle)) return false;
    if (object) return native_object_record(object, type_id, record);
    asITypeInfo* type = engine->GetTypeInfoById(type_id);
    texts.push_back(engine->GetTypeDeclaration(type_id & type_id_strip_handle, true));
    record = script_value{};
    record.kind = value_native_object;
    record.signed_value = ((type->GetFlags() & asOBJ_SHARED) ? 1 : 0) + ((type_id & type_id_handle_to_const) ? 2 : 0);
    record.type = texts.back().c_str();
    return true;
}

// Records of the arguments of a source method or factory, after first.
bool source_argument_records(asIScriptGeneric* generic, std::vector<host_argument>& records, size_t first,
                             std::deque<std::string>& texts, const char* failure) {
    asIScriptEngine* engine = generic->GetEngine();
    for (int i = 0; i < generic->GetArgCount(); i++) {
        asDWORD flags = 0;
        const int type_id = generic->GetArgTypeId(asUINT(i), &flags);
        script_value& record = records[first + size_t(i)].value;
        const bool object = (type_id & type_id_object_mask) || (type_id & type_id_handle);
        void* address =
            (flags & asTM_INOUTREF) || object ? generic->GetArgAddress(asUINT(i)) : generic->GetAddressOfArg(asUINT(i));
        if (flags & asTM_OUTREF) {
            raise_on(asGetActiveContext(), "native source-object method argument reference transport is unavailable");
            return false;
        }
        asITypeInfo* type = engine->GetTypeInfoById(type_id);
        if (value_to_record(engine, type_id, address, record)) continue;
        if (type && (type->GetFlags() & asOBJ_ENUM) && address) {
            record.kind = value_int32;
            record.signed_value = *static_cast<const int32_t*>(address);
            continue;
        }
        if (!handle_argument_record(engine, type_id, address, texts, record)) {
            raise_on(asGetActiveContext(), failure);
            return false;
        }
    }
    return true;
}

// Describes a lease of the compiled program and returns its proxy for the
// class of type_id (one reference for the caller); releases the lease.
bool proxy_from_lease(asIScriptEngine* engine, int type_id, void* lease, asIScriptObject*& proxy) {
    proxy = nullptr;
    const zoq_scripting_source_access* contract = source_access().load();
    if (lease == nullptr) return true;
    if (contract == nullptr) return false;
    zoq_scripting_source_description description{};
    const bool described = contract->describe(lease, &description) == 0;
    if (described)
        proxy = acquire_source_proxy(engine, engine->GetTypeInfoById(type_id & type_id_strip_handle),
                                     description.descriptor, description.object);
    contract->release(lease);
    return proxy != nullptr;
}

void dispatch_source_method(asIScriptGeneric* generic) {
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = generic->GetEngine();
    const zoq_scripting_host_callback callback = host_callback().load();
    int index = -1;
    {
        std::lock_guard lock(native_object_mutex());
        const auto found = source_tables().methods.find(generic->GetFunction()->GetId());
        if (found != source_tables().methods.end()) index = found->second;
    }
    if (callback == nullptr || source_access().load() == nullptr || index < 0) {
        raise_on(context, "native source-object method dispatch is unavailable");
        return;
    }
    const int return_type = generic->GetReturnTypeId();
    asITypeInfo* returned = engine->GetTypeInfoById(return_type);
    const bool script_handle = (return_type & type_id_script_object) && (return_type & type_id_handle);
    const bool enumeration = returned && (returned->GetFlags() & asOBJ_ENUM);
    if (return_type != asTYPEID_VOID && !script_handle && !enumeration && return_type > asTYPEID_DOUBLE &&
        return_type != engine->GetStringFactoryReturnTypeId()) {
        raise_on(context, "native source-object method return transport is unavailable");
        return;
    }
    std::vector<host_argument> records(size_t(generic->GetArgCount()) + 1);
    std::deque<std::string> texts;
    if (!native_object_record(generic->GetObject(), generic->GetObjectTypeId(), records[0].value)) {
        raise_on(context, "native source-object receiver is unavailable");
        return;
    }
    if (!source_argument_records(generic, records, 1, texts,
                                 "native source-object method argument transport is unavailable"))
        return;
    NativeWordStackGuard guard(context, true);
    if (!guard.succeeded()) return;
    script_value result{};
    const char* failure = callback(unsigned(index), records.data(), unsigned(records.size()), &result);
    if (failure && *failure) {
        raise_on(context, failure);
        return;
    }
    if (return_type == asTYPEID_VOID) return;
    if (script_handle) {
        asIScriptObject* proxy = nullptr;
        if (result.kind != value_uint64 ||
            !proxy_from_lease(engine, return_type, reinterpret_cast<void*>(uintptr_t(result.unsigned_value)), proxy)) {
            raise_on(context, "native source-object method handle return transport is unavailable");
            return;
        }
        generic->SetReturnObject(proxy);
        if (proxy) proxy->Release();
        return;
    }
    void* location = generic->GetAddressOfReturnLocation();
    if (return_type == engine->GetStringFactoryReturnTypeId())
        new (location) std::string(result.data ? result.data : "", result.data ? result.size : 0);
    else if (enumeration)
        *static_cast<int32_t*>(location) = int32_t(result.signed_value);
    else
        record_to_value(engine, return_type, location, result);
}

void dispatch_source_factory(asIScriptGeneric* generic) {
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = generic->GetEngine();
    const zoq_scripting_host_callback callback = host_callback().load();
    const zoq_scripting_source_access* contract = source_access().load();
    int index = -1;
    {
        std::lock_guard lock(native_object_mutex());
        const auto found = source_tables().factories.find(generic->GetFunction()->GetId());
        if (found != source_tables().factories.end()) index = found->second;
    }
    if (callback == nullptr || contract == nullptr || index < 0) {
        raise_on(context, "native source-object factory dispatch is unavailable");
        return;
    }
    std::vector<host_argument> records(size_t(generic->GetArgCount()));
    std::deque<std::string> texts;
    if (!source_argument_records(generic, records, 0, texts,
                                 "native source-object constructor argument transport is unavailable"))
        return;
    NativeWordStackGuard guard(context, true);
    if (!guard.succeeded()) return;
    script_value result{};
    const char* failure =
        callback(unsigned(index), records.empty() ? nullptr : records.data(), unsigned(records.size()), &result);
    void* lease = result.kind == value_uint64 ? reinterpret_cast<void*>(uintptr_t(result.unsigned_value)) : nullptr;
    if (failure && *failure) {
        if (lease) contract->release(lease);
        raise_on(context, failure);
        return;
    }
    if (lease == nullptr) {
        raise_on(context, "native source-object factory returned an invalid lease");
        return;
    }
    asIScriptObject* proxy = nullptr;
    if (!proxy_from_lease(engine, generic->GetReturnTypeId(), lease, proxy) || proxy == nullptr) {
        raise_on(context, "native source-object factory proxy is unavailable");
        return;
    }
    generic->SetReturnObject(proxy);
    proxy->Release();
}

// A string field of the proxy: the native string's address in a cell.
bool bind_string_field(SourceProxy& proxy, asITypeInfo* type, asUINT index) {
    const char* name = nullptr;
    int type_id = 0;
    int offset = 0;
    if (proxy.lease == nullptr || type->GetProperty(index, &name, &type_id, nullptr, nullptr, &offset) < 0 ||
        type_id != type->GetEngine()->GetStringFactoryReturnTypeId())
        return false;
    zoq_scripting_source_field field{};
    if (proxy.contract->field(proxy.lease, declaring_type_name(type, index).c_str(), name, 0, &field) != 0 ||
        field.kind != value_string || field.address == nullptr)
        return false;
    proxy.string_fields[offset] = std::make_unique<void*>(const_cast<void*>(field.address));
    return true;
}

// An owning reference of a native source string, given back when it ends.
struct NativeStringLease {
    const zoq_scripting_source_access* contract = nullptr;
    void* token = nullptr;
    bool found = false;
    NativeStringLease() = default;
    NativeStringLease(const NativeStringLease&) = delete;
    NativeStringLease& operator=(const NativeStringLease&) = delete;
    ~NativeStringLease() {
        if (token) contract->release_field(token);
    }
};

// Whether address is a string field of a proxy; the lease then refers to it.
bool route_native_string(const void* address, bool writable, NativeStringLease& lease) {
    if (address == nullptr || proxy_count().load() == 0) return false;
    std::lock_guard lock(native_object_mutex());
    for (const auto& [object, proxy] : proxy_registry()) {
        for (const auto& [offset, cell] : proxy->string_fields) {
            if (*cell != address || proxy->lease == nullptr) continue;
            asITypeInfo* type = object->GetObjectType();
            for (asUINT i = 0; i < type->GetPropertyCount(); i++) {
                const char* name = nullptr;
                int byte_offset = 0;
                if (type->GetProperty(i, &name, nullptr, nullptr, nullptr, &byte_offset) < 0 || byte_offset != offset)
                    continue;
                lease.contract = proxy->contract;
                lease.found = true;
                if (proxy->contract->borrow_field(proxy->lease, declaring_type_name(type, i).c_str(), name,
                                                  writable ? 1 : 0, &lease.token) != 0)
                    lease.token = nullptr;
                return true;
            }
        }
    }
    return false;
}

// The current bytes of a native source string; false for other addresses.
bool read_native_string(const void* address, std::string& text) {
    NativeStringLease lease;
    if (!route_native_string(address, false, lease)) return false;
    script_value record{};
    if (lease.token == nullptr || lease.contract->string_operation(lease.token, "read", nullptr, 0, &record) < 0 ||
        record.kind != value_string)
        throw std::runtime_error("native source string read failed");
    text.assign(record.data ? record.data : "", record.data ? record.size : 0);
    return true;
}

int64_t position_argument(const script_value& record) {
    return record.kind == value_uint32 ? int64_t(record.unsigned_value) : record.signed_value;
}

// find, rfind, substr and the find_first/last family on a snapshot.
bool local_string_method(asIScriptGeneric* generic, const std::string& name, const std::string& text,
                         const std::vector<script_value>& records, const std::vector<std::string>& needles) {
    static const char* const searches[] = {"find",          "rfind",        "find_first",        "find_last",
                                           "find_first_of", "find_last_of", "find_first_not_of", "find_last_not_of"};
    const bool search = std::find(std::begin(searches), std::end(searches), name) != std::end(searches);
    if (!search && name != "substr") return false;
    if (records.size() != 2) throw std::runtime_error("invalid native source string argument count");
    const int64_t length = int64_t(text.size());
    if (name == "substr") {
        int64_t start = position_argument(records[0]);
        if (records[0].kind == value_int32 && start < 0) start = std::max<int64_t>(0, start + length);
        const int64_t count = position_argument(records[1]);
        std::string part;
        if (start >= 0 && start < length && count != 0)
            part = text.substr(size_t(start), count < 0 ? std::string::npos : size_t(count));
        new (generic->GetAddressOfReturnLocation()) std::string(std::move(part));
        return true;
    }
    if (records[0].kind != value_string) throw std::runtime_error("invalid native source string search argument");
    const std::string& needle = needles[0];
    const int64_t start = position_argument(records[1]);
    const bool backward =
        name == "rfind" || name == "find_last" || name == "find_last_of" || name == "find_last_not_of";
    const size_t from = backward && start < 0 ? std::string::npos : size_t(start);
    size_t found = std::string::npos;
    if (name == "find" || name == "find_first")
        found = text.find(needle, from);
    else if (name == "rfind" || name == "find_last")
        found = text.rfind(needle, from);
    else if (name == "find_first_of")
        found = text.find_first_of(needle, from);
    else if (name == "find_last_of")
        found = text.find_last_of(needle, from);
    else if (name == "find_first_not_of")
        found = text.find_first_not_of(needle, from);
    else
        found = text.find_last_not_of(needle, from);
    generic->SetReturnDWord(found == std::string::npos ? asDWORD(-1) : asDWORD(found));
    return true;
}

// The body of a string method whose object is a native source string.
void route_string_method(asIScriptGeneric* generic) {
    asIScriptEngine* engine = generic->GetEngine();
    asIScriptFunction* function = generic->GetFunction();
    const int string_type = engine->GetStringFactoryReturnTypeId();
    NativeStringLease self;
    route_native_string(generic->GetObject(), !function->IsReadOnly(), self);
    if (self.token == nullptr) throw std::runtime_error("native source string reference is unavailable");
    const int count = generic->GetArgCount();
    std::vector<script_value> records(static_cast<size_t>(count));
    std::vector<std::string> needles(static_cast<size_t>(count));
    std::deque<NativeStringLease> leases;
    for (int i = 0; i < count; i++) {
        asDWORD flags = 0;
        const int type_id = generic->GetArgTypeId(asUINT(i), &flags);
        const bool reference = flags & asTM_INOUTREF;
        void* address = reference || type_id == string_type ? generic->GetArgAddress(asUINT(i))
                                                            : generic->GetAddressOfArg(asUINT(i));
        if (type_id == string_type) {
            leases.emplace_back();
            if (route_native_string(address, flags & asTM_OUTREF, leases.back())) {
                if (leases.back().token == nullptr)
                    throw std::runtime_error("native source string argument reference is unavailable");
                if (!read_native_string(address, needles[size_t(i)]))
                    throw std::runtime_error("native source string search argument is unavailable");
                records[size_t(i)].kind = value_reference;
                records[size_t(i)].unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(leases.back().token));
                continue;
            }
            needles[size_t(i)] = *static_cast<const std::string*>(address);
        }
        if (!value_to_record(engine, type_id, address, records[size_t(i)]))
            throw std::runtime_error("native source string argument transport is unavailable");
    }
    const std::string name = function->GetName();
    std::string snapshot;
    script_value read{};
    const bool local = name == "substr" || name.compare(0, 4, "find") == 0 || name == "rfind";
    if (local) {
        if (self.contract->string_operation(self.token, "read", nullptr, 0, &read) < 0 || read.kind != value_string)
            throw std::runtime_error("native source string read is unavailable");
        snapshot.assign(read.data ? read.data : "", read.data ? read.size : 0);
        for (script_value& record : records)
            if (record.kind == value_reference) record.kind = value_string;
        if (local_string_method(generic, name, snapshot, records, needles)) return;
    }
    script_value result{};
    if (self.contract->string_operation(self.token, name.c_str(), records.data(), unsigned(count), &result) < 0) {
        const char* text = self.contract->last_error ? self.contract->last_error() : nullptr;
        throw std::runtime_error(text && *text ? text : "native source string operation is unavailable");
    }
    asDWORD flags = 0;
    const int return_type = generic->GetReturnTypeId(&flags);
    if (return_type == asTYPEID_VOID) return;
    if (return_type == string_type && (flags & asTM_INOUTREF))
        generic->SetReturnAddress(generic->GetObject());
    else if (return_type == string_type)
        new (generic->GetAddressOfReturnLocation())
            std::string(result.data ? result.data : "", result.data ? result.size : 0);
    else
        record_to_value(engine, return_type, generic->GetAddressOfReturnLocation(), result);
}

void guarded_string_method(asIScriptGeneric* generic) {
    try {
        route_string_method(generic);
    } catch (const std::exception& error) {
        raise_on(asGetActiveContext(), error.what());
    }
}

// Calls of registered functions: string methods of native source strings run
// through the compiled program; native strings passed by reference to other
// functions are passed as copies.
int hook_system_call(void* context_pointer, int function_id, int* pop_words) {
    if (string_field_count().load() == 0) return 0;
    auto* context = static_cast<asIScriptContext*>(context_pointer);
    asIScriptEngine* engine = context->GetEngine();
    asIScriptFunction* function = engine->GetFunctionById(function_id);
    if (function == nullptr || host_registries().string_method_ids.count(function_id)) return 0;
    const int string_type = engine->GetStringFactoryReturnTypeId();
    std::vector<std::pair<void**, void*>> replaced;
    std::vector<std::unique_ptr<std::string>> copies;
    try {
        asITypeInfo* object_type = function->GetObjectType();
        if (object_type && object_type->GetTypeId() == string_type) {
            NativeStringLease probe;
            if (route_native_string(zoq_engine::stack_top_object(context), false, probe)) {
                *pop_words = zoq_engine::call_script_function_generic(context, function, guarded_string_method);
                return 1;
            }
        }
        for (asUINT i = 0; i < function->GetParamCount(); i++) {
            int type_id = 0;
            asDWORD flags = 0;
            if (function->GetParam(i, &type_id, &flags) < 0 || type_id != string_type || !(flags & asTM_INOUTREF))
                continue;
            void** slot = zoq_engine::parameter_slot(context, function, i);
            std::string text;
            if (!read_native_string(*slot, text)) continue;
            if (flags & asTM_OUTREF) {
                raise_on(context, "mutable native source string argument transport is unavailable");
                *pop_words = 0;
                for (auto& [where, old] : replaced) *where = old;
                return 1;
            }
            copies.push_back(std::make_unique<std::string>(std::move(text)));
            replaced.emplace_back(slot, *slot);
            *slot = copies.back().get();
        }
    } catch (const std::exception& error) {
        for (auto& [where, old] : replaced) *where = old;
        raise_on(context, error.what());
        *pop_words = 0;
        return 1;
    }
    if (replaced.empty()) return 0;
    *pop_words = zoq_engine::call_system_function(function_id, context, true);
    for (auto& [where, old] : replaced) *where = old;
    return 1;
}

// Whether the function is the string type's copy constructor or its assignment.
bool string_copy_behaviour(asIScriptEngine* engine, int function_id, bool& construct) {
    asITypeInfo* string_type = engine->GetTypeInfoById(engine->GetStringFactoryReturnTypeId());
    asIScriptFunction* assignment = string_type->GetMethodByDecl("string& opAssign(const string&in)");
    construct = false;
    if (assignment && assignment->GetId() == function_id) return true;
    for (asUINT i = 0; i < string_type->GetBehaviourCount(); i++) {
        asEBehaviours behaviour{};
        asIScriptFunction* function = string_type->GetBehaviourByIndex(i, &behaviour);
        int type_id = 0;
        if (behaviour == asBEHAVE_CONSTRUCT && function && function->GetId() == function_id &&
            function->GetParamCount() == 1 && function->GetParam(0, &type_id) >= 0 &&
            type_id == engine->GetStringFactoryReturnTypeId())
            return construct = true;
    }
    return false;
}

// Copies into or out of native source strings that the engine makes itself
// (values kept by dictionaries, anys and the like).
int copy_native_string(asIScriptEngine* engine, void* destination, void* source, int function_id) {
    NativeStringLease target;
    const bool native_target = route_native_string(destination, true, target);
    std::string text;
    const bool native_source = read_native_string(source, text);
    if (!native_target && !native_source) return 0;
    bool construct = false;
    if (!string_copy_behaviour(engine, function_id, construct))
        throw std::runtime_error("native source string copy transport is unavailable");
    if (!native_source) text = *static_cast<const std::string*>(source);
    if (native_target) {
        const script_value value{value_string, 0, 0, 0, text.data(), unsigned(text.size()), nullptr};
        script_value reply{};
        if (target.token == nullptr || target.contract->string_operation(target.token, "opAssign", &value, 1, &reply) < 0)
            throw std::runtime_error("native source string assignment failed");
    } else if (construct) {
        new (destination) std::string(std::move(text));
    } else {
        *static_cast<std::string*>(destination) = std::move(text);
    }
    return 1;
}

int hook_object_copy(void* engine, void* destination, void* source, int function_id) {
    if (string_field_count().load() == 0) return 0;
    try {
        return copy_native_string(static_cast<asIScriptEngine*>(engine), destination, source, function_id);
    } catch (const std::exception& error) {
        raise_on(asGetActiveContext(), error.what());
    } catch (...) {
        raise_on(asGetActiveContext(), "native source string copy failed");
    }
    return 1;
}

void refuse_method(asIScriptGeneric*) {
    raise_on(asGetActiveContext(), "native source-object method dispatch is unavailable");
}

int hook_script_call(void* context_pointer, int function_id) {
    auto* context = static_cast<asIScriptContext*>(context_pointer);
    if (!source_tables().any.load() && proxy_count().load() == 0) return 0;
    asIScriptFunction* function = context->GetEngine()->GetFunctionById(function_id);
    if (function == nullptr) return 0;
    std::unique_lock lock(native_object_mutex());
    if (source_tables().factories.count(function_id)) {
        lock.unlock();
        zoq_engine::call_script_function_generic(context, function, dispatch_source_factory);
        return 1;
    }
    if (function->GetObjectType() == nullptr || !registered_proxy(zoq_engine::stack_top_object(context))) return 0;
    const bool source_method = source_tables().methods.count(function_id) != 0;
    lock.unlock();
    zoq_engine::call_script_function_generic(context, function, source_method ? dispatch_source_method : refuse_method);
    return 1;
}

int hook_property_address(void*, void* object, int offset, void** address) {
    if (proxy_count().load() == 0) return 0;
    std::lock_guard lock(native_object_mutex());
    SourceProxy* proxy = registered_proxy(object);
    if (proxy == nullptr) return 0;
    asITypeInfo* type = proxy->object->GetObjectType();
    for (asUINT i = 0; i < type->GetPropertyCount(); i++) {
        int byte_offset = 0;
        if (type->GetProperty(i, nullptr, nullptr, nullptr, nullptr, &byte_offset) < 0 || byte_offset != offset)
            continue;
        const auto cell = proxy->string_fields.find(offset);
        if (cell != proxy->string_fields.end()) {
            *address = cell->second.get();
            return 2;
        }
        *address = native_field_address(*proxy, type, i);
        return *address ? 1 : -1;
    }
    return -1;
}

int hook_script_destructor(void*, void* object) {
    return static_cast<asIScriptObject*>(object)->GetUserData(proxy_user_data) != nullptr;
}

const zoq_scripting_native_reference_observer reference_observer = {
    hook_system_call, hook_object_copy, hook_property_address, hook_script_call, hook_script_destructor, nullptr};

} // namespace

void attach_native_reference_hooks(asIScriptEngine* engine) {
    engine->SetUserData(const_cast<zoq_scripting_native_reference_observer*>(&reference_observer),
                        zoq_scripting_native_reference_user_data);
    engine->SetScriptObjectUserDataCleanupCallback(cleanup_proxy, proxy_user_data);
}

asIScriptObject* acquire_source_proxy(asIScriptEngine* engine, asITypeInfo* expected, const void* descriptor,
                                      void* object) {
    const zoq_scripting_source_access* contract = source_access().load();
    if (contract == nullptr || object == nullptr || expected == nullptr) return nullptr;
    auto* proxy = new SourceProxy;
    proxy->contract = contract;
    void* lease = nullptr;
    zoq_scripting_source_description first{};
    if (contract->retain(descriptor, object, &lease) != 0 || lease == nullptr ||
        contract->describe(lease, &first) != 0 ||
        contract->cast(lease, first.declared_type, zoq_source_cast_runtime_object, &proxy->lease) != 0 ||
        proxy->lease == nullptr) {
        if (lease) contract->release(lease);
        destroy_source_proxy(proxy);
        return nullptr;
    }
    contract->release(lease);
    asITypeInfo* type = expected;
    if (contract->describe(proxy->lease, &proxy->description) == 0) {
        asITypeInfo* dynamic = program_type(engine, proxy->description.dynamic_type);
        if (dynamic && (dynamic->GetFlags() & asOBJ_SHARED) && related(dynamic, expected)) type = dynamic;
    } else {
        destroy_source_proxy(proxy);
        return nullptr;
    }
    for (asUINT i = 0; i < type->GetPropertyCount(); i++) {
        if (native_field_address(*proxy, type, i) == nullptr && !bind_string_field(*proxy, type, i)) {
            destroy_source_proxy(proxy);
            return nullptr;
        }
    }
    std::lock_guard lock(native_object_mutex());
    for (const auto& [script_object, existing] : proxy_registry()) {
        if (existing->lease && existing->description.identity == proxy->description.identity &&
            script_object->GetObjectType() == type) {
            script_object->AddRef();
            destroy_source_proxy(proxy);
            return script_object;
        }
    }
    auto* script_object = static_cast<asIScriptObject*>(engine->CreateUninitializedScriptObject(type));
    if (script_object == nullptr) {
        destroy_source_proxy(proxy);
        return nullptr;
    }
    proxy->object = script_object;
    string_field_count() += int(proxy->string_fields.size());
    script_object->SetUserData(proxy, proxy_user_data);
    proxy_registry()[script_object] = proxy;
    proxy_count()++;
    return script_object;
}

void detach_source_proxies() {
    std::vector<std::pair<const zoq_scripting_source_access*, void*>> leases;
    {
        std::lock_guard lock(native_object_mutex());
        for (auto& [object, proxy] : proxy_registry()) {
            if (proxy->lease) leases.emplace_back(proxy->contract, proxy->lease);
            proxy->lease = nullptr;
        }
    }
    for (auto& [contract, lease] : leases) contract->release(lease);
}

bool native_object_record(void* object, int target_type_id, script_value& record) {
    std::lock_guard lock(native_object_mutex());
    SourceProxy* proxy = registered_proxy(object);
    asITypeInfo* target = proxy ? proxy->object->GetEngine()->GetTypeInfoById(target_type_id) : nullptr;
    if (proxy == nullptr || proxy->lease == nullptr || target == nullptr) return false;
    void* cast = nullptr;
    zoq_scripting_source_description description{};
    if (proxy->contract->cast(proxy->lease, type_name(target).c_str(), zoq_source_cast_dynamic, &cast) != 0 ||
        cast == nullptr)
        return false;
    const bool described = proxy->contract->describe(cast, &description) == 0;
    proxy->contract->release(cast);
    if (!described) return false;
    record = script_value{};
    record.kind = value_native_object;
    record.signed_value = 1 + ((target_type_id & type_id_handle_to_const) ? 2 : 0);
    record.unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(description.object));
    record.data = static_cast<const char*>(description.descriptor);
    record.type = description.declared_type;
    return true;
}

bool store_source_handle(asIScriptEngine* engine, int type_id, void* slot, const script_value& record) {
    asIScriptContext* context = asGetActiveContext();
    asITypeInfo* type = engine->GetTypeInfoById(type_id & type_id_strip_handle);
    asIScriptObject* proxy = nullptr;
    if (record.kind == value_native_object) {
        asITypeInfo* named = program_type(engine, record.type);
        const bool fits = named && (named->GetFlags() & asOBJ_SHARED) && related(named, type) &&
                          (record.signed_value & 1) &&
                          (!(record.signed_value & 2) || (type_id & type_id_handle_to_const));
        if (!fits) {
            raise_on(context, "the compiled program returned an incompatible source-object handle");
            return false;
        }
        if (record.unsigned_value) {
            proxy = acquire_source_proxy(engine, type, record.data,
                                         reinterpret_cast<void*>(uintptr_t(record.unsigned_value)));
            if (proxy == nullptr) {
                raise_on(context, "native source-object field references are not yet available in runtime modules");
                return false;
            }
        }
    } else if (record.kind == value_uint64) {
        if (!proxy_from_lease(engine, type_id, reinterpret_cast<void*>(uintptr_t(record.unsigned_value)), proxy)) {
            raise_on(context, "native source-object output handle transport is unavailable");
            return false;
        }
    } else {
        raise_on(context, "the compiled program returned an incompatible source-object handle");
        return false;
    }
    auto*& handle = *static_cast<asIScriptObject**>(slot);
    if (handle) handle->Release();
    handle = proxy;
    return true;
}

} // namespace zoq_subscripts
