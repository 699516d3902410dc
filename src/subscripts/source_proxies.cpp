// Proxies of the compiled program's objects: script objects of shared classes
// of "zoq_program" whose primitive fields live in the native object, whose
// source methods and factories run in the compiled program, and the engine
// hooks that route them there.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "host_bridge.h"
#include "script_array.h"
#include "script_handle.h"
#include "zoq_engine_access.h"

namespace zoq_subscripts {

namespace {

// One key serves three places that must agree: acquire_source_proxy stores the SourceProxy under
// it, attach_native_reference_hooks registers cleanup_proxy for it, and hook_script_destructor
// tells proxies from ordinary script objects by it.
constexpr asPWORD proxy_user_data = 0x5A4F5150; // "ZOQP"

// A handle field of a native object that a proxy property mirrors: the
// program tells of changes, and stores of the script go to the program.
struct HandleObservation {
    // Starts with the reference of the owning proxy, which release_attachments gives up. More come
    // through retain_observation, which is also handed to the program, and from hook_handle_store
    // while it works without the registry mutex.
    std::atomic<int> references{1};
    // Handles of reference and module-object types travel as values.
    bool typed = false;
    // Guards alive together with reads and writes of *slot. Without it a change told by the
    // program on another thread could write into a script object that is just going away.
    std::mutex lock;
    // Set to false by release_attachments before the proxy's part ends. From then on updates and
    // writes report success without touching slot, because an observation may outlive its script
    // object.
    bool alive = true;
    asIScriptEngine* engine = nullptr;
    // Points into the memory of the script object (object plus property offset) and owns nothing,
    // so it may be followed only under lock and while alive is true.
    void** slot = nullptr;
    int type_id = 0;
    const zoq_scripting_source_access* contract = nullptr;
    // The field token from borrow_token. The observation owns it, and the last release_observation
    // gives it back with release_field.
    void* reference = nullptr;
    // The number that observe_handle returned. Zero means that nothing is registered, and
    // unobserve_handle is then skipped.
    unsigned long long observation = 0;
};

// The native side of one script object, entered in proxy_registry by acquire_source_proxy and
// deleted by cleanup_proxy. String cells are bound when the proxy is made; handles, arrays,
// sub-objects and containers are bound at their first access through hook_property_address.
struct SourceProxy {
    // A back pointer without a reference: the script object's destruction deletes this record, so
    // counting a reference here would keep both alive forever.
    asIScriptObject* object = nullptr;
    const zoq_scripting_source_access* contract = nullptr;
    // Owned by the proxy. detach_source_proxies sets it to null, and that null is how field
    // lookup, string routing, native_object_record and the search for an existing proxy recognise
    // a proxy cut off from the program.
    void* lease = nullptr;
    // Filled from the proxy's own lease. Its identity is what acquire_source_proxy compares to
    // find a proxy that already stands for the same native object.
    zoq_scripting_source_description description{};
    // Property byte offset to a cell holding the native address of a string field.
    std::unordered_map<int, std::unique_ptr<void*>> string_fields;
    // By property byte offset; a null observation: the field cannot be observed.
    std::unordered_map<int, HandleObservation*> observed_handles;
    // Each entry holds a reference of its own besides the one in the object's slot, so the bound
    // array survives when a script store replaces the slot's content and hook_handle_store can put
    // it back.
    std::unordered_map<int, CScriptArray*> array_properties;
    // Containers and sub-objects already put into their slots.
    std::unordered_set<int> loaded_slots;
};

// Script-object slots of observed handles and bound arrays, which the handle
// store hook looks up.
struct SlotRegistry {
    // Taken after native_object_mutex where both are needed, as in take_attachments.
    // hook_handle_store unlocks it before it calls into the program or raises an exception, so
    // keep that order when adding code.
    std::mutex mutex;
    // The values are not owned here. The proxy's reference keeps them valid, and take_attachments
    // removes the entry before that reference is given up.
    std::unordered_map<void*, HandleObservation*> observed;
    std::unordered_map<void*, CScriptArray*> arrays;
    // Element cell to its native array backing.
    std::unordered_map<void*, void*> elements;
    // The number of entries in the three maps together. It is atomic so that hook_handle_store can
    // leave without the mutex when it is zero, hence each insertion and removal has to adjust it
    // exactly once.
    std::atomic<int> count{0};
};

// Allocated at first use and not deleted, so script objects destroyed late, during the shutdown of
// the process, still find a valid registry.
SlotRegistry& slot_registry() {
    static auto* registry = new SlotRegistry;
    return *registry;
}

// What a property of a proxy class stands for in the native object, beyond
// primitive and enum fields.
enum class PropertyKind {
    unsupported,
    shared_handle,
    typed_handle,
    array,
    shared_value,
    host_value,
    container,
    string
};

// Sorts a property by its type, and the order of the tests decides. Script handles and other typed
// handles come first, then arrays, held by handle or by value, then the remaining handles are
// refused. Whatever passes that point is held by value. A handle of a script class that is not
// shared, for example, matches none of the first three tests and ends as unsupported.
PropertyKind property_kind(asIScriptEngine* engine, int type_id) {
    asITypeInfo* type = engine->GetTypeInfoById(type_id & type_id_strip_handle);
    if (type == nullptr) return PropertyKind::unsupported;
    const bool handle = type_id & type_id_handle;
    const bool shared_class = (type_id & type_id_script_object) && (type->GetFlags() & asOBJ_SHARED);
    const HostRegistries& registries = host_registries();
    if (handle && shared_class) return PropertyKind::shared_handle;
    if (handle && (registries.reference_types.count(type) || is_module_object_type(type)))
        return PropertyKind::typed_handle;
    // Has to stand before the refusal of other handles: both an array held by value and an array
    // handle are bound to a native array, and the test below would turn the handle away.
    if (is_array_type(type)) return PropertyKind::array;
    if (handle) return PropertyKind::unsupported;
    if (shared_class) return PropertyKind::shared_value;
    // Only plain data qualifies, because host_value_address lets the script work directly on the
    // bytes in the native object, without constructor, destructor or copy behaviour.
    if (registries.value_type_sizes.count(type) && (type->GetFlags() & asOBJ_VALUE) && (type->GetFlags() & asOBJ_POD))
        return PropertyKind::host_value;
    if (is_module_object_type(type)) return PropertyKind::container;
    if (type_id == engine->GetStringFactoryReturnTypeId()) return PropertyKind::string;
    return PropertyKind::unsupported;
}

// Guarded by native_object_mutex. The keys are bare pointers without references, so cleanup_proxy
// has to erase an entry before the memory of its script object can be used again for another one.
std::unordered_map<asIScriptObject*, SourceProxy*>& proxy_registry() {
    static auto* registry = new std::unordered_map<asIScriptObject*, SourceProxy*>;
    return *registry;
}

// Follows the size of proxy_registry as an atomic, so the hooks, which run for property accesses
// and calls, can leave at once without the mutex when there is no proxy.
std::atomic<int>& proxy_count() {
    static std::atomic<int> count{0};
    return count;
}

// String fields of live proxies: while there are none, calls of registered
// functions skip the native string routing.
std::atomic<int>& string_field_count() {
    // Grows by the size of string_fields in acquire_source_proxy and shrinks by it in
    // cleanup_proxy. The map must therefore stay unchanged in between, or the count drifts and the
    // string hooks run needlessly or not at all.
    static std::atomic<int> count{0};
    return count;
}

// Under the native-object registry mutex.
SourceProxy* registered_proxy(void* object) {
    // The pointer is used as a key and is not followed, so the address of an object that is no
    // proxy, or null, can be asked about and gives null.
    const auto found = proxy_registry().find(static_cast<asIScriptObject*>(object));
    return found == proxy_registry().end() ? nullptr : found->second;
}

// Ends only the lease and the record itself. Observations and arrays are bare pointers here, so a
// proxy that has been in use needs take_attachments and release_attachments first; the failure
// paths of acquire_source_proxy have none yet.
void destroy_source_proxy(SourceProxy* proxy) {
    if (proxy->lease && proxy->contract) proxy->contract->release(proxy->lease);
    delete proxy;
}

// Gives the qualified name under which the program is asked about a class: class Unit in namespace
// game becomes "game::Unit", and a class of the global namespace keeps its bare name.
std::string type_name(asITypeInfo* type) {
    const std::string name_space = type->GetNamespace() ? type->GetNamespace() : "";
    return name_space.empty() ? type->GetName() : name_space + "::" + type->GetName();
}

// The most basic class whose properties still cover the index.
std::string declaring_type_name(asITypeInfo* type, asUINT index) {
    while (type->GetBaseType() && index < type->GetBaseType()->GetPropertyCount()) type = type->GetBaseType();
    // Inherited properties come first in a class. With three properties in the base and five in
    // the derived class, index 2 has climbed to the base here, while index 4 has stayed with the
    // derived class.
    return type_name(type);
}

// True for the same class, a derived class or an implemented interface, so a candidate passing it
// can stand where the expected type is asked for.
bool related(asITypeInfo* candidate, asITypeInfo* expected) {
    return candidate == expected || candidate->DerivesFrom(expected) || candidate->Implements(expected);
}

// Translates an AngelScript type id to the kind the contract uses for it. Zero means neither
// primitive nor enum, and native_field_address then gives up without asking the program.
int expected_field_kind(asITypeInfo* type, int type_id) {
    static const int kinds[] = {0,           value_bool,   value_int8,   value_int16,  value_int32, value_int64,
                                value_uint8, value_uint16, value_uint32, value_uint64, value_float, value_double};
    // The ids of the primitive types run without a gap from bool to double, so the id itself is
    // the table index; the leading 0 of the table stands for void.
    if (type_id >= asTYPEID_BOOL && type_id <= asTYPEID_DOUBLE) return kinds[type_id];
    asITypeInfo* enumeration = type->GetEngine()->GetTypeInfoById(type_id);
    return enumeration && (enumeration->GetFlags() & asOBJ_ENUM) ? value_int32 : 0;
}

// The native address of a primitive or enum property, or null when the native
// object does not expose it with the same kind and size.
void* native_field_address(const SourceProxy& proxy, asITypeInfo* type, asUINT index) {
    const char* name = nullptr;
    int type_id = 0;
    // A proxy whose lease is gone has no native object to ask, so this comes before every use of
    // the contract.
    if (proxy.lease == nullptr || type->GetProperty(index, &name, &type_id) < 0 || name == nullptr) return nullptr;
    const int kind = expected_field_kind(type, type_id);
    zoq_scripting_source_field field{};
    if (kind == 0 ||
        proxy.contract->field(proxy.lease, declaring_type_name(type, index).c_str(), name, 0, &field) != 0 ||
        field.address == nullptr)
        return nullptr;
    // Enums have ids above double and are taken as four bytes, which matches the value_int32 that
    // expected_field_kind gives them.
    const int size = type_id <= asTYPEID_DOUBLE ? type->GetEngine()->GetSizeOfPrimitiveType(type_id) : 4;
    // The script will read and write the address directly, so a mismatch would touch neighbouring
    // bytes. An int8 property against a native int32 field, for example, differs in kind and in
    // size (1 against 4) and is refused. A field with bit 4 in its flags is refused as well.
    if (int(field.kind) != kind || (field.flags & 4) || int(field.size) != size) return nullptr;
    return const_cast<void*>(field.address);
}

asITypeInfo* program_type(asIScriptEngine* engine, const char* name) {
    // asGM_ONLY_IF_EXISTS keeps the lookup from creating an empty module of that name; without the
    // module the answer is simply null.
    asIScriptModule* module = engine->GetModule("zoq_program", asGM_ONLY_IF_EXISTS);
    return module && name ? module->GetTypeInfoByName(name) : nullptr;
}

// Takes a void pointer because it is passed to observe_handle as a plain callback next to
// release_observation.
void retain_observation(void* observation) { static_cast<HandleObservation*>(observation)->references++; }

void release_observation(void* pointer) {
    auto* observation = static_cast<HandleObservation*>(pointer);
    // The decrement and the test are one atomic step, so when two threads release at the same time
    // exactly one of them goes on to free the observation.
    if (--observation->references > 0) return;
    if (observation->reference) observation->contract->release_field(observation->reference);
    delete observation;
}

// What a proxy's slots hold of the program: taken out under the registry
// mutex, given back to the program after it.
struct Attachments {
    const zoq_scripting_source_access* contract = nullptr;
    std::vector<HandleObservation*> observations;
    std::vector<CScriptArray*> arrays;
};

// Moves ownership of the observations and array references from the proxy to the result. The
// caller holds native_object_mutex. Removing the slots from the registry first means that a handle
// store arriving later no longer finds them.
Attachments take_attachments(SourceProxy& proxy) {
    Attachments taken{proxy.contract, {}, {}};
    SlotRegistry& slots = slot_registry();
    std::lock_guard lock(slots.mutex);
    for (const auto& [offset, observation] : proxy.observed_handles) {
        // A null entry only remembers that the field could not be observed. It was not entered in
        // the slot registry and not counted, so there is nothing to undo.
        if (observation == nullptr) continue;
        slots.observed.erase(observation->slot);
        slots.count--;
        taken.observations.push_back(observation);
    }
    for (const auto& [offset, array] : proxy.array_properties) {
        // Has to be computed exactly as in bind_array_property, object address plus property
        // offset, or the entry would stay behind under an address that no longer belongs to a
        // proxy.
        slots.arrays.erase(reinterpret_cast<char*>(proxy.object) + offset);
        slots.count--;
        taken.arrays.push_back(array);
    }
    // Emptying the maps makes a second call harmless: when detach_source_proxies has already taken
    // the attachments, the later cleanup_proxy gets none and releases nothing twice.
    proxy.observed_handles.clear();
    proxy.array_properties.clear();
    return taken;
}

// Runs after the registry mutexes are free, since it calls the program and drops array references.
// For each observation the order is fixed: mark it dead, stop the notifications, then give up the
// proxy's reference.
void release_attachments(Attachments& taken) {
    for (HandleObservation* observation : taken.observations) {
        {
            std::lock_guard lock(observation->lock);
            // From here a notification already under way on another thread leaves the slot alone.
            // The short lock also waits for one that is writing the slot at this moment.
            observation->alive = false;
        }
        if (observation->observation) taken.contract->unobserve_handle(observation->observation);
        observation->observation = 0;
        release_observation(observation);
    }
    // Gives up the reference that array_properties held; the one in the object's slot is not
    // touched here.
    for (CScriptArray* array : taken.arrays) script_array_release(array);
}

// The engine calls this when a script object carrying proxy_user_data is destroyed. Everything is
// unregistered under the mutex first, so no other thread can find the proxy any more, and only
// then is the program called to take back tokens and lease.
void cleanup_proxy(asIScriptObject* object) {
    SourceProxy* proxy = nullptr;
    Attachments taken;
    {
        std::lock_guard lock(native_object_mutex());
        proxy = registered_proxy(object);
        // An object that is not in the registry has nothing to give back, and the counters must
        // not be lowered for it.
        if (proxy == nullptr) return;
        proxy_registry().erase(object);
        proxy_count()--;
        string_field_count() -= int(proxy->string_fields.size());
        taken = take_attachments(*proxy);
    }
    release_attachments(taken);
    destroy_source_proxy(proxy);
}

void raise_on(asIScriptContext* context, const std::string& text) {
    // Without a context there is no script to receive the exception and the text is dropped, so
    // callers also report the failure by their return value where they have one.
    if (context) zoq_engine::raise_script_exception(context, text.c_str(), zoq_engine::running_bytecode(context));
}

// The record of a handle argument of a script class: its native object, or a
// null native object of the class.
bool handle_argument_record(asIScriptEngine* engine, int type_id, void* object, std::deque<std::string>& texts,
                            script_value& record) {
    if (!(type_id & type_id_script_object) || !(type_id & type_id_handle)) return false;
    // A handle that is not null has to belong to a registered proxy with a lease; for any other
    // script object native_object_record returns false and the argument is refused.
    if (object) return native_object_record(object, type_id, record);
    asITypeInfo* type = engine->GetTypeInfoById(type_id);
    // The record keeps a bare pointer into this text. A deque does not move its elements when it
    // grows at the end, so earlier pointers stay valid while more arguments add texts.
    texts.push_back(engine->GetTypeDeclaration(type_id & type_id_strip_handle, true));
    record = script_value{};
    record.kind = value_native_object;
    // Bit 1 says that the class is shared and bit 2 that the handle points to a const object. A
    // null handle of type "const Unit@" with a shared Unit gives 1 + 2 = 3, and a plain "Unit@"
    // gives 1.
    record.signed_value = ((type->GetFlags() & asOBJ_SHARED) ? 1 : 0) + ((type_id & type_id_handle_to_const) ? 2 : 0);
    record.type = texts.back().c_str();
    return true;
}

// Describes a lease of the compiled program and returns its proxy for the
// class of type_id (one reference for the caller); releases the lease.
bool proxy_from_lease(asIScriptEngine* engine, int type_id, void* lease, asIScriptObject*& proxy) {
    proxy = nullptr;
    const zoq_scripting_source_access* contract = source_access().load();
    // A null lease is a null handle, which is a valid value: the call succeeds with proxy left
    // null. Callers therefore have to look at the result and not at proxy to notice a failure.
    if (lease == nullptr) return true;
    if (contract == nullptr) return false;
    zoq_scripting_source_description description{};
    const bool described = contract->describe(lease, &description) == 0;
    if (described)
        proxy = acquire_source_proxy(engine, engine->GetTypeInfoById(type_id & type_id_strip_handle),
                                     description.descriptor, description.object);
    // Released whether or not a proxy came about. acquire_source_proxy takes a lease of its own
    // with retain, so the proxy does not depend on this one.
    contract->release(lease);
    return proxy != nullptr;
}

// A string field of the proxy: the native string's address in a cell.
bool bind_string_field(SourceProxy& proxy, asITypeInfo* type, asUINT index) {
    const char* name = nullptr;
    int type_id = 0;
    int offset = 0;
    // The offset is fetched along with name and type because string_fields is keyed by it, and
    // hook_property_address receives nothing but an offset.
    if (proxy.lease == nullptr || type->GetProperty(index, &name, &type_id, nullptr, nullptr, &offset) < 0 ||
        type_id != type->GetEngine()->GetStringFactoryReturnTypeId())
        return false;
    zoq_scripting_source_field field{};
    if (proxy.contract->field(proxy.lease, declaring_type_name(type, index).c_str(), name, 0, &field) != 0 ||
        field.kind != value_string || field.address == nullptr)
        return false;
    // The cell imitates a slot holding a string pointer, and its own address is what
    // hook_property_address hands out. Each cell is a separate allocation, so that address stays
    // the same when the map grows.
    proxy.string_fields[offset] = std::make_unique<void*>(const_cast<void*>(field.address));
    return true;
}

// An owning reference of a native source string, given back when it ends.
struct NativeStringLease {
    const zoq_scripting_source_access* contract = nullptr;
    // May be null although route_native_string returned true: the address is a native string, but
    // the program did not lend it. Callers have to test it before use.
    void* token = nullptr;
    bool found = false;
    NativeStringLease() = default;
    // A copy would hold the same token and give it back a second time, so leases are built in
    // place inside deques.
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
    // Looks through the string cells of all proxies, since an address alone does not tell its
    // owner. hook_system_call and hook_object_copy avoid this cost by checking string_field_count
    // first.
    for (const auto& [object, proxy] : proxy_registry()) {
        for (const auto& [offset, cell] : proxy->string_fields) {
            if (*cell != address || proxy->lease == nullptr) continue;
            asITypeInfo* type = object->GetObjectType();
            // The program lends a field by class and name, while the cell is known only by offset,
            // so the offset is turned back into a property index here.
            for (asUINT i = 0; i < type->GetPropertyCount(); i++) {
                const char* name = nullptr;
                int byte_offset = 0;
                if (type->GetProperty(i, &name, nullptr, nullptr, nullptr, &byte_offset) < 0 || byte_offset != offset)
                    continue;
                lease.contract = proxy->contract;
                lease.found = true;
                // Even when the program refuses, the result is true with a null token. That keeps
                // "not a native string" apart from "a native string that cannot be borrowed",
                // which must not be treated as an ordinary std::string.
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
    // An address that is a native string but cannot be read throws instead of returning false,
    // because callers take false as leave to read the address as a std::string of this side.
    if (lease.token == nullptr || lease.contract->string_operation(lease.token, "read", nullptr, 0, &record) < 0 ||
        record.kind != value_string)
        throw std::runtime_error("native source string read failed");
    // Copies the bytes while the lease still holds the token; data of null gives an empty text
    // whatever the size says.
    text.assign(record.data ? record.data : "", record.data ? record.size : 0);
    return true;
}

// What one source method or factory call owns until it returns.
struct SourceCall {
    // Sizes records once for the whole call. References to single records are handed to the
    // functions that fill them, so the vector must not grow afterwards.
    SourceCall(const zoq_scripting_source_access* contract, size_t count) : contract(contract), records(count) {}
    ~SourceCall() {
        // Gives back the tokens on every way out, including exceptions thrown halfway through the
        // arguments. The leases in native_strings end by their own destructors right after.
        for (void* token : tokens) contract->release_field(token);
    }
    SourceCall(const SourceCall&) = delete;
    SourceCall& operator=(const SourceCall&) = delete;

    // A script string that the program works on as a token: after the call the token's text is
    // copied to target. pure_output marks an &out parameter, whose target stays untouched when the
    // call fails.
    struct WriteBack {
        std::string* target;
        void* token;
        bool pure_output;
    };
    const zoq_scripting_source_access* contract;
    std::vector<host_argument> records;
    // Owns the texts that records point into, type names as well as string bytes. It is a deque so
    // that adding a text does not move the earlier ones.
    std::deque<std::string> texts;
    std::vector<void*> tokens;
    // Maps a script string to its token, so one variable passed to two &inout parameters reaches
    // the program as one string and not as two copies that overwrite each other at write-back.
    std::unordered_map<const std::string*, void*> aliases;
    std::vector<WriteBack> write_backs;
    // Argument indexes counted from zero; store_handle_outputs adds the position of the first
    // argument's record.
    std::vector<asUINT> handle_outputs;
    std::deque<NativeStringLease> native_strings;
    // Factories: enums passed by reference, and the arguments of each output kind.
    struct EnumCell {
        int32_t* target;
        // The program gets the address of this copy, not of the script's variable, and the
        // variable is set only after the call has succeeded.
        int32_t value;
    };
    std::deque<EnumCell> enum_cells;
    std::vector<asUINT> array_outputs;
    std::vector<asUINT> module_outputs;
    std::vector<asUINT> other_outputs;
    std::vector<asUINT> held_outputs;
    std::vector<asUINT> reference_outputs;
};

const char* contract_error(const zoq_scripting_source_access* contract, const char* fallback) {
    // Both the function and its text may be absent; then the caller's own wording is used, so an
    // exception does not end up with an empty message.
    const char* text = contract->last_error ? contract->last_error() : nullptr;
    return text && *text ? text : fallback;
}

bool store_typed_handle(asIScriptEngine* engine, int type_id, void* slot, const script_value& record);

bool is_ref_type(asITypeInfo* type) { return type && std::strcmp(type->GetName(), "ref") == 0; }

// The record of a handle value of any type that can cross; false for others.
bool handle_value_record(asIScriptEngine* engine, int type_id, void* object, SourceCall& call, script_value& record) {
    asITypeInfo* type = engine->GetTypeInfoById(type_id & type_id_strip_handle);
    const HostRegistries& registries = host_registries();
    record = script_value{};
    // Script objects cross as native objects and need a live proxy. A null one gives false here,
    // because the record would lack the type that handle_argument_record adds for null handles.
    if (type_id & type_id_script_object) return object && native_object_record(object, type_id, record);
    if (is_module_object_type(type)) {
        record.kind = value_module_object;
        // The record carries a separately allocated description of object and type by pointer, or
        // zero for a null handle. Who frees it depends on the transport code the caller sets.
        record.unsigned_value =
            uint64_t(reinterpret_cast<uintptr_t>(object ? make_module_object_record(object, type) : nullptr));
        return true;
    }
    if (type && registries.reference_types.count(type)) {
        record.kind = value_uint64;
        // Program references travel as their id and not as a pointer; zero stands for a null
        // handle.
        record.unsigned_value = object ? static_cast<ProgramReference*>(object)->id : 0;
        return true;
    }
    if (type && registries.value_type_sizes.count(type) && object) {
        record.kind = value_bytes;
        // Points straight at the object's bytes without a copy, so the object has to stay alive
        // until the call is over.
        record.data = static_cast<const char*>(object);
        record.size = unsigned(registries.value_type_sizes.at(type));
        return true;
    }
    if (!is_array_type(type)) return false;
    // The array is offered to the program as a native one first. Only if that fails is it encoded
    // as text, and only for element types that array_transportable_as_text accepts; the text is
    // kept in call.texts, since the record just points to it.
    if (array_argument_record(call.contract, static_cast<CScriptArray*>(object), true, record)) return true;
    if (!array_transportable_as_text(engine, type_id)) return false;
    call.texts.push_back(encode_array_text(engine, static_cast<const CScriptArray*>(object)));
    record = script_value{};
    record.kind = value_string;
    record.data = call.texts.back().data();
    record.size = unsigned(call.texts.back().size());
    return true;
}

// The record of a ref value: its object as a handle of its type.
void ref_argument_record(asIScriptEngine* engine, const script_handle* ref, SourceCall& call, script_value& record) {
    record = script_value{};
    // An empty ref leaves the cleared record as its value, so the program sees no object and this
    // is not an error.
    if (ref == nullptr || ref->object == nullptr || ref->type == nullptr) return;
    // Checked before the general path so that the record keeps its own kind for program objects,
    // which store_ref_value also knows on the way back.
    if (ref->type == host_registries().program_object_type) {
        record.kind = value_ref_program_object;
        record.unsigned_value = static_cast<ProgramReference*>(ref->object)->id;
        return;
    }
    if (handle_value_record(engine, ref->type->GetTypeId() | type_id_handle, ref->object, call, record)) {
        // A ref does not reveal its content by the parameter type, so the type's declaration is
        // sent along unless the native-object record already named one.
        if (record.type == nullptr) {
            call.texts.push_back(engine->GetTypeDeclaration(ref->type->GetTypeId(), true));
            record.type = call.texts.back().c_str();
        }
        return;
    }
    // Starts afresh, as the failed attempt above may have filled part of the record, and sends the
    // object with its type as a module-object record instead.
    record = script_value{};
    record.kind = value_ref_module_object;
    record.unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(make_module_object_record(ref->object, ref->type)));
}

// The type text of a ref value: without trailing "@" and blanks and a leading "const ".
std::string ref_type_text(const char* type) {
    // Example: "const Unit @" loses "@" and then the blank, leaving "const Unit", and the prefix
    // step below leaves "Unit", a name that program_type can look up. A null type gives an empty
    // text.
    std::string text = type ? type : "";
    while (!text.empty() && (text.back() == '@' || text.back() == ' ')) text.pop_back();
    if (text.compare(0, 6, "const ") == 0) text.erase(0, 6);
    return text;
}

} // namespace

// Puts a value of the program into a script ref. The two ref kinds are unpacked directly; anything
// else is first stored as a typed handle in a temporary and then put into the ref with its type.
// Unsupported values raise a script exception and still return true, so a caller has to look at
// the context's state to notice them.
bool store_ref_value(asIScriptEngine* engine, void* slot, const script_value& record) {
    auto& ref = *static_cast<script_handle*>(slot);
    if (record.kind == value_ref_module_object) {
        // A null record pointer empties the ref; object and type are set to null together.
        const auto* source = reinterpret_cast<const module_object_record*>(uintptr_t(record.unsigned_value));
        script_handle_set(ref, source ? source->object : nullptr, source ? source->type : nullptr);
        return true;
    }
    if (record.kind == value_ref_program_object) {
        asITypeInfo* program_object = host_registries().program_object_type;
        ProgramReference* holder = program_object ? acquire_program_reference(record.unsigned_value) : nullptr;
        script_handle_set(ref, holder, holder ? program_object : nullptr);
        // Gives back the reference that acquire_program_reference returned, after the ref has been
        // set.
        if (holder) release_program_reference(holder);
        return true;
    }
    const std::string name = ref_type_text(record.type);
    asITypeInfo* type = program_type(engine, name.c_str());
    // Classes of the compiled program are searched first; only then is the name read as a
    // declaration among the engine's own types, which covers registered types such as arrays.
    if (type == nullptr && !name.empty()) type = engine->GetTypeInfoByDecl(name.c_str());
    if (type == nullptr || !(type->GetFlags() & asOBJ_REF)) {
        raise_script_exception(
            ("the compiled program's ref@ holds an object of type '" + name + "', which runtime modules cannot receive")
                .c_str());
        return true;
    }
    // Starts as null so that the store finds no former handle to release.
    void* temporary = nullptr;
    const int handle_type_id = type->GetTypeId() | type_id_handle;
    if (!store_typed_handle(engine, handle_type_id, &temporary, record)) {
        asIScriptContext* context = asGetActiveContext();
        // Keeps the text of an exception that the store has already raised, which is more exact
        // than the general one given here.
        if (context == nullptr || context->GetState() != asEXECUTION_EXCEPTION)
            raise_script_exception(("the compiled program's ref@ holds an unsupported '" + name + "' value").c_str());
        return true;
    }
    script_handle_set(ref, temporary, temporary ? type : nullptr);
    // Gives back the temporary's own reference once the ref has been set.
    if (temporary) engine->ReleaseScriptObject(temporary, type);
    return true;
}

namespace {

// Tokens are opaque pointers of the program; the record carries them as a number, marked
// value_reference so that they are not taken for string bytes.
void set_token(script_value& record, void* token) {
    record.kind = value_reference;
    record.unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(token));
}

// A "string" argument by reference: the program's own string, a string token
// written back after the call, or a copy of the bytes.
void string_reference_record(void* address, asDWORD flags, SourceCall& call, script_value& record,
                             const char* failure) {
    const bool out = flags & asTM_OUTREF;
    // Added before the attempt because the lease has to live until the program returns and cannot
    // be copied in later. If the address is no native string it just stays empty.
    call.native_strings.emplace_back();
    if (route_native_string(address, out, call.native_strings.back()) && call.native_strings.back().token) {
        set_token(record, call.native_strings.back().token);
        return;
    }
    auto* text = static_cast<std::string*>(address);
    // An input-only parameter needs no token. read_native_string covers a native string that could
    // not be lent above; for ordinary strings it returns false and the bytes are copied directly.
    if (!out) {
        std::string bytes;
        if (!read_native_string(address, bytes)) bytes = *text;
        call.texts.push_back(std::move(bytes));
        record.kind = value_string;
        record.data = call.texts.back().data();
        record.size = unsigned(call.texts.back().size());
        return;
    }
    // An &out string starts empty for the program, and the variable's former text is not sent.
    const bool pure_output = !(flags & asTM_INREF);
    const auto alias = call.aliases.find(text);
    // A pure output does not join an alias, so it gets a string of its own even if the same
    // variable is also passed as &inout.
    if (!pure_output && alias != call.aliases.end()) {
        set_token(record, alias->second);
        return;
    }
    void* token = nullptr;
    if (call.contract->create_string(pure_output ? "" : text->data(), pure_output ? 0 : unsigned(text->size()),
                                     &token) != 0 ||
        token == nullptr)
        throw std::runtime_error(contract_error(call.contract, failure));
    // Recorded at once, so that a failure in a later argument still gives the token back through
    // the destructor of SourceCall.
    call.tokens.push_back(token);
    if (!pure_output) call.aliases[text] = token;
    call.write_backs.push_back({text, token, pure_output});
    set_token(record, token);
}

// The record of argument i of a source method; throws the failure text.
void method_argument_record(asIScriptGeneric* generic, asUINT i, SourceCall& call, script_value& record) {
    asIScriptEngine* engine = generic->GetEngine();
    asDWORD flags = 0;
    const int type_id = generic->GetArgTypeId(i, &flags);
    asITypeInfo* type = engine->GetTypeInfoById(type_id & type_id_strip_handle);
    const bool reference = flags & asTM_INOUTREF;
    const bool handle = type_id & type_id_handle;
    const bool script_handle = handle && (type_id & type_id_script_object);
    const bool value_type = !handle && type && host_registries().value_type_sizes.count(type);
    // For a handle passed by reference this is the address of the variable that holds the handle;
    // otherwise it is the object or value itself. The branches below have to follow one pointer
    // more in the first case.
    void* address = argument_address(generic, i, type_id, flags);
    if (is_array_type(type)) {
        auto* array =
            static_cast<CScriptArray*>(reference && handle && address ? *static_cast<void**>(address) : address);
        if (!array_argument_record(call.contract, array, reference || handle, record))
            throw std::runtime_error("native source-object method array argument transport is unavailable");
        // A nonzero value is a token of the array, owned by the call from now on and released in
        // its destructor.
        if (record.unsigned_value) call.tokens.push_back(reinterpret_cast<void*>(uintptr_t(record.unsigned_value)));
        return;
    }
    // Value types are sent as bytes read in place, with the size registered for the type, so the
    // argument must not move before the call returns.
    if (value_type && address) {
        record.kind = value_bytes;
        record.data = static_cast<const char*>(address);
        record.size = unsigned(host_registries().value_type_sizes.at(type));
        return;
    }
    if (reference) {
        if (script_handle) {
            // The variable is read only if there is one. A null handle still yields a record with
            // its type, so the program knows which class is meant.
            if (!handle_argument_record(engine, type_id, address ? *static_cast<void**>(address) : nullptr, call.texts,
                                        record))
                throw std::runtime_error("native source-object method handle reference transport is unavailable");
            call.handle_outputs.push_back(i);
            return;
        }
        if (type_id >= asTYPEID_BOOL && type_id <= asTYPEID_DOUBLE) {
            void* token = nullptr;
            // Lends the program the script's own memory for the variable, so a result appears
            // there without a step after the call. It is writable only for &out and &inout.
            if (call.contract->borrow_primitive(expected_field_kind(type, type_id), address,
                                                (flags & asTM_OUTREF) ? 1 : 0, &token) != 0)
                throw std::runtime_error(contract_error(
                    call.contract, "native source-object method argument reference transport is unavailable"));
            call.tokens.push_back(token);
            set_token(record, token);
            return;
        }
        if (type_id == engine->GetStringFactoryReturnTypeId())
            return string_reference_record(address, flags, call, record,
                                           "native source-object method argument reference transport is unavailable");
        throw std::runtime_error("native source-object method argument reference transport is unavailable");
    }
    if (is_module_object_type(type)) {
        record.kind = value_module_object;
        record.unsigned_value =
            uint64_t(reinterpret_cast<uintptr_t>(address ? make_module_object_record(address, type) : nullptr));
        return;
    }
    if (type && (type->GetFlags() & asOBJ_FUNCDEF)) {
        auto* function = static_cast<asIScriptFunction*>(address);
        if (function) function->AddRef();
        record.kind = value_function;
        // The program receives a cell that holds the function pointer, and the cell carries a
        // reference of its own, taken just above, so the function stays alive apart from the
        // script's handle.
        record.unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(new asIScriptFunction*(function)));
        return;
    }
    if (type && (type->GetFlags() & asOBJ_ENUM)) {
        record.kind = value_int32;
        record.signed_value = *static_cast<const int32_t*>(address);
        return;
    }
    if (script_handle) {
        if (!handle_argument_record(engine, type_id, address, call.texts, record))
            throw std::runtime_error("native source-object method handle argument transport is unavailable");
        return;
    }
    if (!value_to_record(engine, type_id, address, record))
        throw std::runtime_error("native source-object method argument transport is unavailable");
}

// Handles passed by reference that the program replaced with a lease.
bool store_handle_outputs(asIScriptGeneric* generic, SourceCall& call, size_t first) {
    for (asUINT index : call.handle_outputs) {
        // For methods, first is 1, because record 0 is the receiver: script argument 2 is then
        // found in record 3. Factories have no receiver and pass 0.
        host_argument& argument = call.records[first + index];
        // The call sent a value_native_object record. Only when the program replaced it by a lease
        // did the handle change; otherwise the script's variable keeps what it holds.
        if (argument.value.kind != value_uint64) continue;
        // Cleared before the lease is used: proxy_from_lease releases it, and
        // release_factory_transfers would release it once more if the answer code were still
        // there.
        if (argument.transport == transport_proxy_handle_answer) argument.transport = transport_none;
        asIScriptObject* proxy = nullptr;
        const int type_id = generic->GetArgTypeId(index);
        if (!proxy_from_lease(generic->GetEngine(), type_id,
                              reinterpret_cast<void*>(uintptr_t(argument.value.unsigned_value)), proxy))
            return false;
        auto*& slot = *static_cast<asIScriptObject**>(generic->GetArgAddress(index));
        // The new handle is in place before the old one is released, since the release can destroy
        // an object and run code that sees the variable.
        asIScriptObject* previous = slot;
        slot = proxy;
        if (previous) previous->Release();
    }
    return true;
}

enum class ReturnKind { none, plain, handle, reference, array, value, unsupported };

// Decided before the program is called, so a method whose result could not be brought back is
// refused without having had any effect.
ReturnKind method_return_kind(asIScriptEngine* engine, int type_id, asDWORD flags) {
    if (type_id == asTYPEID_VOID) return ReturnKind::none;
    asITypeInfo* type = engine->GetTypeInfoById(type_id & type_id_strip_handle);
    const bool reference = flags & asTM_INOUTREF;
    const bool handle = type_id & type_id_handle;
    const bool string = type_id == engine->GetStringFactoryReturnTypeId();
    // A returned reference has to be an address the script can use directly, which holds for
    // strings and primitives; references to any other type are refused.
    if (reference)
        return string || (type_id >= asTYPEID_BOOL && type_id <= asTYPEID_DOUBLE) ? ReturnKind::reference
                                                                                  : ReturnKind::unsupported;
    if (handle && (type_id & type_id_script_object)) return ReturnKind::handle;
    if (is_array_type(type)) return ReturnKind::array;
    if (!handle && type && host_registries().value_type_sizes.count(type)) return ReturnKind::value;
    if (string || (type_id >= asTYPEID_BOOL && type_id <= asTYPEID_DOUBLE) || (type && (type->GetFlags() & asOBJ_ENUM)))
        return ReturnKind::plain;
    return ReturnKind::unsupported;
}

// The method's return value from the program's result; throws the failure text.
void return_method_result(asIScriptGeneric* generic, ReturnKind kind, const script_value& result) {
    asIScriptEngine* engine = generic->GetEngine();
    const int return_type = generic->GetReturnTypeId();
    asITypeInfo* type = engine->GetTypeInfoById(return_type & type_id_strip_handle);
    void* address = reinterpret_cast<void*>(uintptr_t(result.unsigned_value));
    switch (kind) {
    case ReturnKind::none:
        return;
    case ReturnKind::handle: {
        asIScriptObject* proxy = nullptr;
        // The program answers with a lease. Zero is a null handle and passes, while any other kind
        // of record is an error.
        if (result.kind != value_uint64 || !proxy_from_lease(engine, return_type, address, proxy))
            throw std::runtime_error("native source-object method handle return transport is unavailable");
        generic->SetReturnObject(proxy);
        // SetReturnObject takes its own reference for a returned handle, so the one from
        // proxy_from_lease is given back.
        if (proxy) proxy->Release();
        return;
    }
    case ReturnKind::reference: {
        if (result.kind != value_uint64 || address == nullptr)
            throw std::runtime_error("native source-object method returned an invalid reference");
        if (return_type == engine->GetStringFactoryReturnTypeId()) {
            // A string reference is usable only if it is a string field of a live proxy, because
            // later calls on it are routed to the program by this address. An address that is not
            // known would be treated as a local std::string.
            NativeStringLease lease;
            if (!route_native_string(address, false, lease) || lease.token == nullptr)
                throw std::runtime_error("native source-object method string reference target is unavailable");
        }
        generic->SetReturnAddress(address);
        return;
    }
    case ReturnKind::array: {
        CScriptArray* array = result.kind == value_native_array ? native_array_from_result(type, result) : nullptr;
        // A nonzero value without an array means that wrapping the native array failed; zero with
        // the right kind is a null array, which the next test admits only for handles.
        if (result.kind != value_native_array || (result.unsigned_value && array == nullptr))
            throw std::runtime_error("native source-object method array return transport is unavailable");
        if (array == nullptr && !(return_type & type_id_handle))
            throw std::runtime_error("native source-object method returned a null array");
        generic->SetReturnObject(array);
        if (array) script_array_release(array);
        return;
    }
    case ReturnKind::value: {
        const uint64_t size = host_registries().value_type_sizes.at(type);
        // The copy below writes into memory the engine laid out for this type, so the size has to
        // match exactly: a type registered with 12 bytes refuses a result of 16.
        if (result.kind != value_bytes || result.size != size || result.data == nullptr)
            throw std::runtime_error("native source-object method value return transport is unavailable");
        std::memcpy(generic->GetAddressOfReturnLocation(), result.data, size_t(size));
        return;
    }
    default:
        break;
    }
    void* location = generic->GetAddressOfReturnLocation();
    if (return_type == engine->GetStringFactoryReturnTypeId())
        new (location) std::string(result.data ? result.data : "", result.data ? result.size : 0);
    else if (type && (type->GetFlags() & asOBJ_ENUM))
        *static_cast<int32_t*>(location) = int32_t(result.signed_value);
    else
        record_to_value(engine, return_type, location, result);
}

// Runs one method of a proxy in the compiled program: look up its index, check the return type,
// build the records with the receiver first, call, copy strings back, store replaced handles and
// set the return value. Each failure is thrown as text and turned into a script exception by
// dispatch_source_method.
void call_source_method(asIScriptGeneric* generic, asIScriptContext* context) {
    asIScriptEngine* engine = generic->GetEngine();
    const zoq_scripting_host_callback callback = host_callback().load();
    const zoq_scripting_source_access* contract = source_access().load();
    int index = -1;
    {
        // The mutex covers only the lookup; it is free again before the program runs, as that may
        // take long or come back into the script side.
        std::lock_guard lock(native_object_mutex());
        const auto found = source_tables().methods.find(generic->GetFunction()->GetId());
        if (found != source_tables().methods.end()) index = found->second;
    }
    if (callback == nullptr || contract == nullptr || index < 0)
        throw std::runtime_error("native source-object method dispatch is unavailable");
    asDWORD return_flags = 0;
    const int return_type = generic->GetReturnTypeId(&return_flags);
    const ReturnKind return_kind = method_return_kind(engine, return_type, return_flags);
    if (return_kind == ReturnKind::unsupported)
        throw std::runtime_error("native source-object method return transport is unavailable");
    SourceCall call(contract, size_t(generic->GetArgCount()) + 1);
    // Record 0 is the receiver, cast to the class that declares the method; it fails for a proxy
    // whose lease is gone.
    if (!native_object_record(generic->GetObject(), generic->GetObjectTypeId(), call.records[0].value))
        throw std::runtime_error("native source-object receiver is unavailable");
    for (int i = 0; i < generic->GetArgCount(); i++)
        method_argument_record(generic, asUINT(i), call, call.records[size_t(i) + 1].value);
    NativeWordStackGuard guard(context, true);
    if (!guard.succeeded()) return;
    script_value result{};
    const char* failure = callback(unsigned(index), call.records.data(), unsigned(call.records.size()), &result);
    // Both a null pointer and an empty text mean success.
    const bool failed = failure && *failure;
    for (const SourceCall::WriteBack& write_back : call.write_backs) {
        // After a failure the &inout strings are still copied back, since the program may have
        // changed them before it failed, but &out strings keep their former value.
        if (failed && write_back.pure_output) continue;
        script_value read{};
        if (contract->string_operation(write_back.token, "read", nullptr, 0, &read) < 0 || read.kind != value_string)
            throw std::runtime_error("native source-object method string reference write-back failed");
        write_back.target->assign(read.data ? read.data : "", read.data ? read.size : 0);
    }
    // Thrown only after the strings are written back; handles and the return value are not stored
    // in this case.
    if (failed) throw std::runtime_error(failure);
    if (!store_handle_outputs(generic, call, 1))
        throw std::runtime_error("native source-object method handle output transport is unavailable");
    return_method_result(generic, return_kind, result);
}

void dispatch_source_method(asIScriptGeneric* generic) {
    asIScriptContext* context = asGetActiveContext();
    // C++ exceptions must not travel through the script engine's frames, so each one becomes an
    // exception of the running script here.
    try {
        call_source_method(generic, context);
    } catch (const std::exception& error) {
        raise_on(context, error.what());
    }
}

unsigned long long& record_pointer(host_argument& argument) { return argument.value.unsigned_value; }

// Allocates a cell holding the function and one reference to it. A null function still gets a
// cell, so the receiver can tell "null function" from "no cell"; free_function_cell is its
// counterpart.
void* function_cell(void* function) {
    if (function) static_cast<asIScriptFunction*>(function)->AddRef();
    return new asIScriptFunction*(static_cast<asIScriptFunction*>(function));
}

void free_function_cell(void* cell) {
    auto* function = static_cast<asIScriptFunction**>(cell);
    if (*function) (*function)->Release();
    delete function;
}

// The record of argument i of a source factory; throws the failure text.
void factory_argument_record(asIScriptGeneric* generic, asUINT i, SourceCall& call, host_argument& argument,
                             bool transfers, bool writebacks) {
    asIScriptEngine* engine = generic->GetEngine();
    const HostRegistries& registries = host_registries();
    asDWORD flags = 0;
    const int type_id = generic->GetArgTypeId(i, &flags);
    asITypeInfo* type = engine->GetTypeInfoById(type_id & type_id_strip_handle);
    const bool reference = flags & asTM_INOUTREF;
    const bool out = flags & asTM_OUTREF;
    const bool pure_output = out && !(flags & asTM_INREF);
    const bool handle = type_id & type_id_handle;
    const bool output_handle = out && handle;
    const bool funcdef = type && (type->GetFlags() & asOBJ_FUNCDEF);
    const bool held = !handle && type && registries.held_types.count(type);
    void* address = argument_address(generic, i, type_id, flags);
    // The handle itself: for a handle passed by reference it is read out of the variable, in all
    // other cases it equals address. Branches that replace the variable use address, those that
    // send the object use current.
    void* current = handle && reference && address ? *static_cast<void**>(address) : address;
    // An &out handle brings nothing in, so the program gets a null instead of what the variable
    // happens to hold.
    if (pure_output && handle) current = nullptr;
    script_value& record = argument.value;
    if (handle && (type_id & type_id_script_object)) {
        if (!handle_argument_record(engine, type_id, current, call.texts, record))
            throw std::runtime_error("native source-object constructor handle argument transport is unavailable");
        if (out) {
            // Marks that the program may answer with a lease in the record; store_handle_outputs
            // then puts the proxy of that lease into the variable.
            argument.transport = transport_proxy_handle;
            call.handle_outputs.push_back(i);
        }
        return;
    }
    // If the program does not support transfers, an array handle for output skips this branch,
    // matches no later one either, and is refused at the general test for output parameters.
    if (is_array_type(type) && (transfers || !output_handle)) {
        if (!array_argument_record(call.contract, static_cast<CScriptArray*>(current), reference || handle, record))
            throw std::runtime_error("native source-object constructor array argument transport is unavailable");
        if (record.unsigned_value) call.tokens.push_back(reinterpret_cast<void*>(uintptr_t(record.unsigned_value)));
        if (output_handle) {
            argument.transport = transport_array_handle;
            call.array_outputs.push_back(i);
        }
        return;
    }
    if (out && address && type_id >= asTYPEID_BOOL && type_id <= asTYPEID_DOUBLE) {
        void* token = nullptr;
        if (call.contract->borrow_primitive(expected_field_kind(type, type_id), address, 1, &token) != 0)
            throw std::runtime_error(
                contract_error(call.contract, "native source-object constructor reference transport is unavailable"));
        call.tokens.push_back(token);
        set_token(record, token);
        return;
    }
    if (out && address && type_id == engine->GetStringFactoryReturnTypeId())
        return string_reference_record(address, flags, call, record,
                                       "native source-object constructor string reference transport is unavailable");
    if (!handle && address && type && registries.value_type_sizes.count(type)) {
        record.kind = value_bytes;
        record.data = static_cast<const char*>(address);
        record.size = unsigned(registries.value_type_sizes.at(type));
        return;
    }
    if (type && (type->GetFlags() & asOBJ_ENUM) && address) {
        auto* target = static_cast<int32_t*>(address);
        record.kind = value_int32;
        record.signed_value = pure_output ? 0 : *target;
        if (!out) return;
        // Two parameters that refer to the same variable share one cell, so the program sees a
        // change through either of them. With separate cells the later copy would overwrite the
        // earlier result.
        auto cell = std::find_if(call.enum_cells.begin(), call.enum_cells.end(),
                                 [&](const SourceCall::EnumCell& entry) { return entry.target == target; });
        if (cell == call.enum_cells.end()) {
            call.enum_cells.push_back({target, int32_t(record.signed_value)});
            // push_back invalidates the iterators of a deque, though not references to its
            // elements, so the iterator is taken anew.
            cell = call.enum_cells.end() - 1;
        }
        // The record carries the number in signed_value and also the address of the cell, where
        // the program leaves its answer.
        record.data = reinterpret_cast<const char*>(&cell->value);
        record.size = 4;
        argument.transport = transport_enum_reference;
        return;
    }
    if (is_module_object_type(type) && (transfers || !output_handle)) {
        record.kind = value_module_object;
        record_pointer(argument) =
            uint64_t(reinterpret_cast<uintptr_t>(current ? make_module_object_record(current, type) : nullptr));
        // The transport code decides who frees the record after the call: with transport_borrowed
        // it is still ours and release_factory_transfers frees it, whereas an output handle is
        // settled in store_factory_outputs.
        argument.transport = output_handle ? transport_module_handle : transport_borrowed;
        if (output_handle) call.module_outputs.push_back(i);
        return;
    }
    if (output_handle && transfers && type && registries.reference_types.count(type)) {
        record.kind = value_uint64;
        // Sends the id of the current reference, or zero for null; the answer comes back as an id
        // in the same place.
        record_pointer(argument) = current ? static_cast<ProgramReference*>(current)->id : 0;
        argument.transport = transport_reference_handle;
        call.reference_outputs.push_back(i);
        return;
    }
    if (out && writebacks && funcdef) {
        record.kind = value_function;
        record_pointer(argument) = uint64_t(reinterpret_cast<uintptr_t>(function_cell(current)));
        argument.transport = transport_reference_output;
        call.other_outputs.push_back(i);
        return;
    }
    if (out && writebacks && is_ref_type(type)) {
        ref_argument_record(engine, static_cast<const script_handle*>(address), call, record);
        argument.transport = transport_reference_output;
        call.other_outputs.push_back(i);
        return;
    }
    if (out && writebacks && held && address) {
        record.kind = value_uint64;
        // Held types are stored in the script variable as a 64-bit program id. An &out parameter
        // sends zero so that its former id is not taken as input.
        record_pointer(argument) = pure_output ? 0 : *static_cast<const uint64_t*>(address);
        argument.transport = transport_held_output;
        call.held_outputs.push_back(i);
        return;
    }
    // Every supported output form has returned above. Falling on into the input branches would
    // drop the result without a word, so the rest is refused.
    if (out) throw std::runtime_error("native source-object constructor reference transport is unavailable");
    if (!handle && (type_id & type_id_script_object)) {
        // A script object passed by value has to be a proxy too, because the program can only
        // receive objects of its own.
        if (!native_object_record(address, type_id, record))
            throw std::runtime_error("native source-object constructor argument transport is unavailable");
        return;
    }
    if (funcdef) {
        record.kind = value_function;
        record_pointer(argument) = uint64_t(reinterpret_cast<uintptr_t>(function_cell(current)));
        argument.transport = transport_borrowed;
        return;
    }
    if (is_ref_type(type)) {
        ref_argument_record(engine, static_cast<const script_handle*>(address), call, record);
        // These kinds point to something allocated or borrowed for this call, and
        // transport_borrowed makes release_factory_transfers free it. Ids and plain bytes own
        // nothing and keep the default code.
        const bool carried = record.kind == value_function || record.kind == value_module_object ||
                             record.kind == value_ref_module_object ||
                             (record.kind == value_native_array && record.unsigned_value);
        if (carried) argument.transport = transport_borrowed;
        return;
    }
    if (type_id == engine->GetStringFactoryReturnTypeId() && address) {
        std::string bytes;
        // Only a native string field is copied here; an ordinary string goes on to value_to_record
        // below.
        if (read_native_string(address, bytes)) {
            call.texts.push_back(std::move(bytes));
            record.kind = value_string;
            record.data = call.texts.back().data();
            record.size = unsigned(call.texts.back().size());
            return;
        }
    }
    if (value_to_record(engine, type_id, address, record)) return;
    // Tried only after value_to_record has declined the type; the id is read from the variable and
    // stays owned by it.
    if (held && address) {
        record.kind = value_uint64;
        record_pointer(argument) = *static_cast<const uint64_t*>(address);
        return;
    }
    if (type && registries.reference_types.count(type)) {
        record.kind = value_uint64;
        record_pointer(argument) = current ? static_cast<ProgramReference*>(current)->id : 0;
        return;
    }
    throw std::runtime_error("native source-object constructor argument transport is unavailable");
}

// Names the transport codes under which a pointer in the record may still be ours after the call,
// to be freed according to the record's kind.
bool library_object_transport(int transport) {
    return transport == transport_borrowed || transport == transport_module_handle ||
           transport == transport_module_handle_answer || transport == transport_reference_output ||
           transport == transport_reference_output_answer;
}

// Objects that the records of a factory call carry by pointer, released by
// the transport code left in them; then the call's tokens.
void release_factory_transfers(SourceCall& call) {
    // Runs after success and after failure alike. It relies on the storing functions to reset the
    // transport code or zero the value of whatever they took over; a record left as it was is
    // released here, once, by the first branch that matches.
    for (host_argument& argument : call.records) {
        const script_value& record = argument.value;
        const int transport = argument.transport;
        // A ref answer can carry a lease besides its value. It is released before the test for a
        // null value, which would otherwise skip it.
        if (transport == transport_reference_output_answer && argument.lease)
            call.contract->release(reinterpret_cast<void*>(uintptr_t(argument.lease)));
        void* pointer = reinterpret_cast<void*>(uintptr_t(record.unsigned_value));
        if (pointer == nullptr) continue;
        if (transport == transport_held_output_answer)
            release_program_id(record.unsigned_value);
        else if (transport == transport_proxy_handle_answer)
            call.contract->release(pointer);
        else if (transport == transport_array_handle_answer ||
                 (library_object_transport(transport) && record.kind == value_native_array))
            call.contract->release_field(pointer);
        else if (library_object_transport(transport) && record.kind == value_function)
            free_function_cell(pointer);
        else if (library_object_transport(transport) &&
                 (record.kind == value_module_object || record.kind == value_module_object_transfer ||
                  record.kind == value_ref_module_object))
            free_module_object_record(static_cast<module_object_record*>(pointer));
        else if (transport == transport_reference_output_answer &&
                 (record.kind == value_uint64 || record.kind == value_ref_program_object))
            release_program_reference(acquire_program_reference(record.unsigned_value));
    }
}

// The factory's output arguments; false at the first that fails.
bool store_factory_outputs(asIScriptGeneric* generic, SourceCall& call) {
    asIScriptEngine* engine = generic->GetEngine();
    // Proxy handles go first, with 0 as the first record because a factory has no receiver. An
    // error at any later group leaves the earlier outputs already stored.
    if (!store_handle_outputs(generic, call, 0)) return false;
    for (asUINT i : call.array_outputs) {
        host_argument& argument = call.records[i];
        // The program confirms a handled output by changing the code to its answer form; without
        // that the record still holds our input and must not be stored as a result.
        if (argument.transport != transport_array_handle_answer) return false;
        // Taken off the release list before the conversion, as native_array_from_result takes over
        // the token.
        argument.transport = transport_none;
        CScriptArray* array = native_array_from_result(
            engine->GetTypeInfoById(generic->GetArgTypeId(i) & type_id_strip_handle), argument.value);
        if (argument.value.unsigned_value && array == nullptr) return false;
        argument.value.unsigned_value = 0; // the token went to the array
        auto*& slot = *static_cast<CScriptArray**>(generic->GetArgAddress(i));
        // The former array is released only after the variable holds the new one, so the variable
        // does not point to a freed array in between.
        CScriptArray* previous = slot;
        slot = array;
        if (previous) script_array_release(previous);
    }
    for (asUINT i : call.module_outputs) {
        host_argument& argument = call.records[i];
        if (argument.transport != transport_module_handle_answer ||
            !store_module_object(engine, generic->GetArgTypeId(i), generic->GetArgAddress(i), argument.value, true))
            return false;
        // A transferred record is freed by the store; a borrowed one stays the program's.
        argument.transport = transport_none;
    }
    for (asUINT i : call.other_outputs) {
        host_argument& argument = call.records[i];
        if (argument.transport != transport_reference_output_answer) return false;
        if (argument.value.kind != value_function) {
            store_ref_value(engine, generic->GetArgAddress(i), argument.value);
            const int kind = argument.value.kind;
            // For these kinds store_ref_value has used up what the number stood for, so it is
            // zeroed and release_factory_transfers passes over it.
            if (kind == value_uint64 || kind == value_native_array || kind == value_ref_program_object)
                argument.value.unsigned_value = 0;
            asIScriptContext* context = asGetActiveContext();
            // store_ref_value reports an unsupported object by a script exception and not by its
            // result, so the context's state is asked here.
            if (context && context->GetState() == asEXECUTION_EXCEPTION) return false;
            continue;
        }
        auto* cell = reinterpret_cast<asIScriptFunction**>(uintptr_t(argument.value.unsigned_value));
        auto*& slot = *static_cast<asIScriptFunction**>(generic->GetArgAddress(i));
        asIScriptFunction* previous = slot;
        // The variable gets its own reference with the AddRef below. The cell with its reference
        // stays in the record and is freed by release_factory_transfers.
        slot = cell ? *cell : nullptr;
        if (slot) slot->AddRef();
        if (previous) previous->Release();
    }
    for (asUINT i : call.held_outputs) {
        host_argument& argument = call.records[i];
        if (argument.transport != transport_held_output_answer) return false;
        auto* slot = static_cast<uint64_t*>(generic->GetArgAddress(i));
        const uint64_t previous = *slot;
        *slot = argument.value.unsigned_value;
        // The id now belongs to the script variable, so the final release must not give it back;
        // the id it replaces is released right after.
        argument.transport = transport_none;
        release_program_id(previous);
    }
    for (asUINT i : call.reference_outputs) {
        auto*& slot = *static_cast<ProgramReference**>(generic->GetArgAddress(i));
        ProgramReference* previous = slot;
        // The new reference is taken before the old one is given up, so an object that is both old
        // and new does not lose its last reference on the way.
        slot = acquire_program_reference(call.records[i].value.unsigned_value);
        release_program_reference(previous);
    }
    return true;
}

// Reads the strings the program wrote back; false at the first that fails.
bool read_back_strings(const SourceCall& call, bool skip_pure_outputs) {
    for (const SourceCall::WriteBack& write_back : call.write_backs) {
        // Used after a failed factory, where &out strings keep their former text and &inout
        // strings still receive what the program wrote.
        if (skip_pure_outputs && write_back.pure_output) continue;
        script_value read{};
        if (call.contract->string_operation(write_back.token, "read", nullptr, 0, &read) < 0 ||
            read.kind != value_string)
            return false;
        write_back.target->assign(read.data ? read.data : "", read.data ? read.size : 0);
    }
    return true;
}

void call_source_factory(asIScriptGeneric* generic, asIScriptContext* context, SourceCall& call, int index,
                         zoq_scripting_host_callback callback) {
    // Both abilities of the program are read once, so all arguments of this call are encoded under
    // the same assumption.
    const bool transfers = factory_transfers().load();
    const bool writebacks = factory_writebacks().load();
    for (int i = 0; i < generic->GetArgCount(); i++) {
        factory_argument_record(generic, asUINT(i), call, call.records[size_t(i)], transfers, writebacks);
        // A program without transfers would not know a borrowed record. The argument is refused
        // before the factory runs, and the record already made is freed by the caller's
        // release_factory_transfers.
        if (!transfers && call.records[size_t(i)].transport == transport_borrowed)
            throw std::runtime_error(
                "native source-object constructor requires the updated subscripts SDK for this argument");
    }
    NativeWordStackGuard guard(context, true);
    if (!guard.succeeded()) return;
    script_value result{};
    // For a factory without arguments the program gets a null pointer with a count of zero.
    const char* failure = callback(unsigned(index), call.records.empty() ? nullptr : call.records.data(),
                                   unsigned(call.records.size()), &result);
    void* lease = result.kind == value_uint64 ? reinterpret_cast<void*>(uintptr_t(result.unsigned_value)) : nullptr;
    const zoq_scripting_source_access* contract = call.contract;
    const auto release_lease = [contract](void* held) { contract->release(held); };
    // Releases the lease on every way out, whether by return or exception. The proxy made below
    // holds its own lease, and a null lease does not call the deleter.
    const std::unique_ptr<void, decltype(release_lease)> lease_guard(lease, release_lease);
    if (failure && *failure) {
        // The result is ignored on purpose of the order of errors: the program's own message,
        // thrown next, is the one the script should see.
        read_back_strings(call, true);
        throw std::runtime_error(failure);
    }
    if (lease == nullptr) throw std::runtime_error("native source-object factory returned an invalid lease");
    if (!read_back_strings(call, false))
        throw std::runtime_error("native source-object constructor string reference write-back failed");
    // Enum variables change only now, after the program succeeded and the strings were read.
    for (const SourceCall::EnumCell& cell : call.enum_cells) *cell.target = cell.value;
    if (!store_factory_outputs(generic, call)) {
        // An output may already have raised a more exact exception; returning quietly keeps that
        // text from being replaced.
        if (context && context->GetState() == asEXECUTION_EXCEPTION) return;
        throw std::runtime_error("native source-object constructor handle output transport is unavailable");
    }
    zoq_scripting_source_description description{};
    if (contract->describe(lease, &description) != 0)
        throw std::runtime_error("native source-object factory returned an invalid object");
    asIScriptEngine* engine = generic->GetEngine();
    asIScriptObject* proxy =
        acquire_source_proxy(engine, engine->GetTypeInfoById(generic->GetReturnTypeId() & type_id_strip_handle),
                             description.descriptor, description.object);
    if (proxy == nullptr) throw std::runtime_error("native source-object factory proxy is unavailable");
    generic->SetReturnObject(proxy);
    // The returned handle has its own reference through SetReturnObject, so the one from
    // acquire_source_proxy is given back.
    proxy->Release();
}

// Keeps the SourceCall outside the try block, so the records still exist after an exception and
// release_factory_transfers can free what they carry. Tokens follow when the call object goes out
// of scope.
void dispatch_source_factory(asIScriptGeneric* generic) {
    asIScriptContext* context = asGetActiveContext();
    const zoq_scripting_host_callback callback = host_callback().load();
    const zoq_scripting_source_access* contract = source_access().load();
    int index = -1;
    {
        std::lock_guard lock(native_object_mutex());
        const auto found = source_tables().factories.find(generic->GetFunction()->GetId());
        if (found != source_tables().factories.end()) index = found->second;
    }
    if (callback == nullptr || contract == nullptr || index < 0) {
        // Raised directly, since there is no call yet whose records would need releasing.
        raise_on(context, "native source-object factory dispatch is unavailable");
        return;
    }
    SourceCall call(contract, size_t(generic->GetArgCount()));
    try {
        call_source_factory(generic, context, call, index, callback);
    } catch (const std::exception& error) {
        raise_on(context, error.what());
    }
    release_factory_transfers(call);
}

int64_t position_argument(const script_value& record) {
    // Unsigned positions are read from the unsigned part, so 4294967295 stays a large number,
    // while an int32 of -1 stays negative and gets its special meaning in local_string_method.
    return record.kind == value_uint32 ? int64_t(record.unsigned_value) : record.signed_value;
}

// find, rfind, substr and the find_first/last family on a snapshot.
bool local_string_method(asIScriptGeneric* generic, const std::string& name, const std::string& text,
                         const std::vector<script_value>& records, const std::vector<std::string>& needles) {
    static const char* const searches[] = {"find",          "rfind",        "find_first",        "find_last",
                                           "find_first_of", "find_last_of", "find_first_not_of", "find_last_not_of"};
    const bool search = std::find(std::begin(searches), std::end(searches), name) != std::end(searches);
    // False tells route_string_method that the name is not handled here and has to go to the
    // program.
    if (!search && name != "substr") return false;
    if (records.size() != 2) throw std::runtime_error("invalid native source string argument count");
    const int64_t length = int64_t(text.size());
    if (name == "substr") {
        int64_t start = position_argument(records[0]);
        // A negative int32 start counts from the end: with length 5, -2 becomes 3 and -9 becomes
        // max(0, -4) = 0. Unsigned positions are not shifted.
        if (records[0].kind == value_int32 && start < 0) start = std::max<int64_t>(0, start + length);
        const int64_t count = position_argument(records[1]);
        std::string part;
        // A start outside the text or a count of zero leaves the result empty, which also keeps
        // substr from throwing. A negative count takes the rest: "hello" with 1 and 3 gives "ell",
        // with 1 and -1 gives "ello".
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
    // For backward searches a negative start means from the very end. For forward ones -1 turns
    // into the largest size_t, which lies behind the text, so nothing is found.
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
    // Not found is returned as all 32 bits set, which a script reading it as int sees as -1.
    generic->SetReturnDWord(found == std::string::npos ? asDWORD(-1) : asDWORD(found));
    return true;
}

// The body of a string method whose object is a native source string.
void route_string_method(asIScriptGeneric* generic) {
    asIScriptEngine* engine = generic->GetEngine();
    asIScriptFunction* function = generic->GetFunction();
    const int string_type = engine->GetStringFactoryReturnTypeId();
    NativeStringLease self;
    // A const method asks only for read access, so it also works on a field the program does not
    // let the script change.
    route_native_string(generic->GetObject(), !function->IsReadOnly(), self);
    if (self.token == nullptr) throw std::runtime_error("native source string reference is unavailable");
    const int count = generic->GetArgCount();
    std::vector<script_value> records(static_cast<size_t>(count));
    std::vector<std::string> needles(static_cast<size_t>(count));
    std::deque<NativeStringLease> leases;
    for (int i = 0; i < count; i++) {
        asDWORD flags = 0;
        const int type_id = generic->GetArgTypeId(asUINT(i), &flags);
        void* address = argument_address(generic, asUINT(i), type_id, flags);
        if (type_id == string_type) {
            leases.emplace_back();
            if (route_native_string(address, flags & asTM_OUTREF, leases.back())) {
                if (leases.back().token == nullptr)
                    throw std::runtime_error("native source string argument reference is unavailable");
                // The text is kept besides the token: searches done on this side need the bytes,
                // while methods run by the program use the token.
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
    // Reading operations can work on a copy of the text, so they need one read from the program
    // and no further call; methods that change the string have to run there.
    const bool local = name == "substr" || name.compare(0, 4, "find") == 0 || name == "rfind";
    if (local) {
        if (self.contract->string_operation(self.token, "read", nullptr, 0, &read) < 0 || read.kind != value_string)
            throw std::runtime_error("native source string read is unavailable");
        snapshot.assign(read.data ? read.data : "", read.data ? read.size : 0);
        // local_string_method expects value_string for the search text and takes the bytes from
        // needles, so the token records are relabelled for it.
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
    // Returning 0 leaves the call to the engine and 1 says that it was handled here, with
    // pop_words telling how much to take off the stack. Without string fields this costs one
    // atomic read.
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
            // Only finds out whether the receiver is a native string; the access actually needed
            // is borrowed again in route_string_method.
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
            // False means an ordinary string, which the function can take as it is.
            if (!read_native_string(*slot, text)) continue;
            // A function writing to a copy would lose its change, so mutable references are
            // refused instead.
            if (flags & asTM_OUTREF) {
                raise_on(context, "mutable native source string argument transport is unavailable");
                *pop_words = 0;
                // Earlier parameters may already point to copies that are freed on return; the
                // stack has to hold the original pointers again before the engine goes on.
                for (auto& [where, old] : replaced) *where = old;
                return 1;
            }
            // Each copy is allocated on its own, so its address on the stack stays right when the
            // vector grows.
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
    // The copies end with this function, so the slots get their original pointers back first.
    for (auto& [where, old] : replaced) *where = old;
    return 1;
}

// Whether the function is the string type's copy constructor or its assignment.
bool string_copy_behaviour(asIScriptEngine* engine, int function_id, bool& construct) {
    asITypeInfo* string_type = engine->GetTypeInfoById(engine->GetStringFactoryReturnTypeId());
    asIScriptFunction* assignment = string_type->GetMethodByDecl("string& opAssign(const string&in)");
    construct = false;
    // construct stays false for assignment, which tells copy_native_string that the destination
    // already holds a string.
    if (assignment && assignment->GetId() == function_id) return true;
    for (asUINT i = 0; i < string_type->GetBehaviourCount(); i++) {
        asEBehaviours behaviour{};
        asIScriptFunction* function = string_type->GetBehaviourByIndex(i, &behaviour);
        int type_id = 0;
        // The copy constructor is recognised as the constructor with exactly one parameter of the
        // string type; others, such as the default constructor, do not match.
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
    // Neither side is native, so 0 lets the engine make its ordinary copy.
    if (!native_target && !native_source) return 0;
    bool construct = false;
    // Any other function would need more than moving text from one place to the other, so it is
    // refused and not guessed at.
    if (!string_copy_behaviour(engine, function_id, construct))
        throw std::runtime_error("native source string copy transport is unavailable");
    if (!native_source) text = *static_cast<const std::string*>(source);
    if (native_target) {
        // A native target exists already, so it is assigned through the program in both cases,
        // whether the engine wanted to construct or to assign.
        const script_value value{value_string, 0, 0, 0, text.data(), unsigned(text.size()), nullptr};
        script_value reply{};
        if (target.token == nullptr ||
            target.contract->string_operation(target.token, "opAssign", &value, 1, &reply) < 0)
            throw std::runtime_error("native source string assignment failed");
    } else if (construct) {
        // The destination is raw memory when constructing, so the string is built in place;
        // move-assigning there would read an object that does not exist yet.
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
    // Also reached after an error: 1 keeps the engine from making its own copy, which would treat
    // the native string as a std::string of this side.
    return 1;
}

// Stands in for the script body of a proxy's method that has no entry in the method table. That
// body would work on fields that are not in the script object, so it raises instead of running.
void refuse_method(asIScriptGeneric*) {
    raise_on(asGetActiveContext(), "native source-object method dispatch is unavailable");
}

int hook_script_call(void* context_pointer, int function_id) {
    auto* context = static_cast<asIScriptContext*>(context_pointer);
    if (!source_tables().any.load() && proxy_count().load() == 0) return 0;
    asIScriptFunction* function = context->GetEngine()->GetFunctionById(function_id);
    if (function == nullptr) return 0;
    std::unique_lock lock(native_object_mutex());
    // Factories are looked up first because they have no receiver, so nothing is read from the
    // stack as an object for them.
    if (source_tables().factories.count(function_id)) {
        // Released before the dispatch, which takes the mutex itself and then runs code of the
        // compiled program.
        lock.unlock();
        zoq_engine::call_script_function_generic(context, function, dispatch_source_factory);
        return 1;
    }
    // Methods of ordinary script objects run as usual, even when their class also has proxies: the
    // receiver decides, not the function.
    if (function->GetObjectType() == nullptr || !registered_proxy(zoq_engine::stack_top_object(context))) return 0;
    const bool source_method = source_tables().methods.count(function_id) != 0;
    lock.unlock();
    zoq_engine::call_script_function_generic(context, function, source_method ? dispatch_source_method : refuse_method);
    return 1;
}

// An owning reference of a field: writable when the program grants it.
void* borrow_token(const SourceProxy& proxy, asITypeInfo* type, asUINT index, const char* name) {
    const std::string owner = declaring_type_name(type, index);
    void* token = nullptr;
    // Tries for a writable token first, so script stores can go back to the program, and falls
    // back to a read-only one. The caller owns the token and has to give it back with
    // release_field.
    if (proxy.contract->borrow_field(proxy.lease, owner.c_str(), name, 1, &token) == 0 && token) return token;
    token = nullptr;
    return proxy.contract->borrow_field(proxy.lease, owner.c_str(), name, 0, &token) == 0 ? token : nullptr;
}

// The script object held by a slot, replaced with one whose reference the slot takes over.
void replace_slot_object(asIScriptEngine* engine, void* slot, void* object, asITypeInfo* type) {
    void*& held = *static_cast<void**>(slot);
    void* previous = held;
    // Exchanged before the release, so destruction of the old object does not meet a slot that
    // still points to it.
    held = object;
    if (previous) engine->ReleaseScriptObject(previous, type);
}

// A module-object handle value of the program in a typed slot.
bool store_typed_handle(asIScriptEngine* engine, int type_id, void* slot, const script_value& record) {
    // Module-object types need their own unpacking and an error text; other handles go the way of
    // returned values.
    if (!is_module_object_type(engine->GetTypeInfoById(type_id & type_id_strip_handle)))
        return store_returned_value(engine, type_id, slot, record);
    if (store_module_object(engine, type_id, slot, record, true)) return true;
    raise_script_exception("the compiled program returned an invalid container");
    return false;
}

// Reads the observed native handle into the script slot.
bool update_observed_handle(HandleObservation& observation) {
    if (observation.typed) {
        script_value record{};
        if (observation.contract->read_value(observation.reference, &record) != 0) return false;
        std::lock_guard lock(observation.lock);
        // An observation whose proxy has ended counts as a success, since there is no slot left to
        // bring up to date.
        return !observation.alive ||
               store_typed_handle(observation.engine, observation.type_id, observation.slot, record);
    }
    void* lease = nullptr;
    if (observation.contract->read_handle(observation.reference, &lease) != 0) return false;
    asIScriptObject* proxy = nullptr;
    if (lease) {
        zoq_scripting_source_description description{};
        const bool described = observation.contract->describe(lease, &description) == 0;
        // A lease that is described but names no descriptor or object stands for a null handle, so
        // the slot is set to null and this is no error.
        const bool named = described && description.descriptor && description.object;
        if (named)
            proxy = acquire_source_proxy(
                observation.engine, observation.engine->GetTypeInfoById(observation.type_id & type_id_strip_handle),
                description.descriptor, description.object);
        observation.contract->release(lease);
        if (!described || (named && proxy == nullptr)) return false;
    }
    asIScriptObject* previous = nullptr;
    {
        // Only the exchange happens under the lock. The releases follow outside it, because
        // dropping the last reference can run cleanup_proxy, which takes other mutexes and locks
        // of its own.
        std::lock_guard lock(observation.lock);
        if (observation.alive) {
            previous = static_cast<asIScriptObject*>(*observation.slot);
            *observation.slot = proxy;
            // The slot has taken over the reference. If the observation was dead, proxy keeps it
            // and the last lines release it instead.
            proxy = nullptr;
        }
    }
    if (previous) previous->Release();
    if (proxy) proxy->Release();
    return true;
}

// The program tells of a change of the native handle; a set flag is its own business.
void observation_changed(void* observation, bool flag) {
    if (flag) return;
    if (!update_observed_handle(*static_cast<HandleObservation*>(observation)))
        raise_on(asGetActiveContext(), "native source-object handle field update failed");
}

// Mirrors a handle field of the native object in the property's slot.
int observe_handle_property(SourceProxy& proxy, asITypeInfo* type, asUINT index, int offset, bool typed) {
    const auto found = proxy.observed_handles.find(offset);
    // An entry that exists settles the matter: a live observation means that the slot is current,
    // a null one repeats the earlier refusal without asking the program again.
    if (found != proxy.observed_handles.end()) return found->second ? 0 : -1;
    const char* name = nullptr;
    int type_id = 0;
    type->GetProperty(index, &name, &type_id);
    void* reference = borrow_token(proxy, type, index, name);
    if (reference == nullptr) {
        proxy.observed_handles[offset] = nullptr;
        return -1;
    }
    auto* observation = new HandleObservation;
    observation->typed = typed;
    observation->engine = type->GetEngine();
    observation->slot = reinterpret_cast<void**>(reinterpret_cast<char*>(proxy.object) + offset);
    observation->type_id = type_id;
    observation->contract = proxy.contract;
    observation->reference = reference;
    // Registered before the first read below, so a change between the two is told and not missed.
    // The program gets the retain and release callbacks to keep the observation valid for as long
    // as it may call.
    observation->observation = proxy.contract->observe_handle(reference, observation_changed, observation,
                                                              retain_observation, release_observation);
    if (!update_observed_handle(*observation)) {
        // Undone in the reverse order: stop notifications first, then drop the reference that the
        // proxy would have held.
        if (observation->observation) proxy.contract->unobserve_handle(observation->observation);
        release_observation(observation);
        proxy.observed_handles[offset] = nullptr;
        return -1;
    }
    proxy.observed_handles[offset] = observation;
    // Entered only after the slot holds the native value, so the first fill is not taken for a
    // store of the script and sent back.
    SlotRegistry& slots = slot_registry();
    std::lock_guard lock(slots.mutex);
    slots.observed[observation->slot] = observation;
    slots.count++;
    return 0;
}

// Binds the property's slot to the program's array of the field.
int bind_array_property(SourceProxy& proxy, asITypeInfo* type, asUINT index, int offset) {
    if (proxy.array_properties.count(offset)) return 0;
    const char* name = nullptr;
    int type_id = 0;
    type->GetProperty(index, &name, &type_id);
    void* token = borrow_token(proxy, type, index, name);
    CScriptArray* array = token ? make_native_array(proxy.contract, token,
                                                    type->GetEngine()->GetTypeInfoById(type_id & type_id_strip_handle))
                                : nullptr;
    if (array == nullptr) return -1;
    void* slot = reinterpret_cast<char*>(proxy.object) + offset;
    auto*& held = *static_cast<CScriptArray**>(slot);
    // Drops whatever array the slot held before the native one takes its place.
    if (held) script_array_release(held);
    held = array;
    // There are two holders now: the slot keeps the reference that came from make_native_array and
    // array_properties gets this one, which release_attachments later gives up.
    script_array_add_ref(array);
    proxy.array_properties[offset] = array;
    SlotRegistry& slots = slot_registry();
    std::lock_guard lock(slots.mutex);
    slots.arrays[slot] = array;
    slots.count++;
    return 0;
}

// A shared class held by value: the slot holds the proxy of the sub-object.
int bind_sub_object(SourceProxy& proxy, asITypeInfo* type, asUINT index, int offset) {
    if (proxy.loaded_slots.count(offset)) return 0;
    const char* name = nullptr;
    int type_id = 0;
    type->GetProperty(index, &name, &type_id);
    void* lease = nullptr;
    asIScriptObject* sub_object = nullptr;
    if (proxy.contract->object_field(proxy.lease, declaring_type_name(type, index).c_str(), name, &lease) != 0 ||
        lease == nullptr || !proxy_from_lease(type->GetEngine(), type_id, lease, sub_object) || sub_object == nullptr)
        return -1;
    // The slot takes over the reference from proxy_from_lease; the proxy's own class is used for
    // releasing what was there before.
    replace_slot_object(type->GetEngine(), reinterpret_cast<char*>(proxy.object) + offset, sub_object,
                        sub_object->GetObjectType());
    // Marked only after success, so a failed binding is tried again at the next access.
    proxy.loaded_slots.insert(offset);
    return 0;
}

// A dictionary or any held by value: the program's module object, loaded once.
int load_container_property(SourceProxy& proxy, asITypeInfo* type, asUINT index, int offset) {
    if (proxy.loaded_slots.count(offset)) return 0;
    const char* name = nullptr;
    int type_id = 0;
    type->GetProperty(index, &name, &type_id);
    void* token = borrow_token(proxy, type, index, name);
    if (token == nullptr) return -1;
    script_value record{};
    const bool read = proxy.contract->read_value(token, &record) == 0;
    // Given back whether or not the read worked; unlike an observed handle, the container keeps no
    // link through this token.
    proxy.contract->release_field(token);
    if (!read ||
        !store_module_object(type->GetEngine(), type_id, reinterpret_cast<char*>(proxy.object) + offset, record, false))
        return -1;
    proxy.loaded_slots.insert(offset);
    return 0;
}

// A host value type stored in place in the native object.
void* host_value_address(const SourceProxy& proxy, asITypeInfo* type, asUINT index) {
    constexpr unsigned value_layout = 8;
    const char* name = nullptr;
    int type_id = 0;
    type->GetProperty(index, &name, &type_id);
    asITypeInfo* value_type = type->GetEngine()->GetTypeInfoById(type_id);
    zoq_scripting_source_field field{};
    // The field must carry the flag for an in-place value and have exactly the registered size,
    // because the script will use the native bytes as its own object.
    if (proxy.contract->field(proxy.lease, declaring_type_name(type, index).c_str(), name, 0, &field) != 0 ||
        field.address == nullptr || !(field.flags & value_layout) ||
        field.size != host_registries().value_type_sizes.at(value_type))
        return nullptr;
    return const_cast<void*>(field.address);
}

// The address of a property that is no primitive field: 1 with the address,
// 0 for the ordinary slot (filled from the program here), -1 for none.
int bind_property(SourceProxy& proxy, asITypeInfo* type, asUINT index, int offset, void** address) {
    // Picks the way by the same property_kind that acquire_source_proxy used to accept the class.
    // Primitives and strings do not get this far successfully, as hook_property_address answers
    // for them before.
    int type_id = 0;
    type->GetProperty(index, nullptr, &type_id);
    switch (property_kind(type->GetEngine(), type_id)) {
    case PropertyKind::shared_handle:
        return observe_handle_property(proxy, type, index, offset, false);
    case PropertyKind::typed_handle:
        return observe_handle_property(proxy, type, index, offset, true);
    case PropertyKind::array:
        return bind_array_property(proxy, type, index, offset);
    case PropertyKind::shared_value:
        return bind_sub_object(proxy, type, index, offset);
    case PropertyKind::container:
        return load_container_property(proxy, type, index, offset);
    case PropertyKind::host_value:
        *address = host_value_address(proxy, type, index);
        return *address ? 1 : -1;
    default:
        return -1;
    }
}

int hook_property_address(void*, void* object, int offset, void** address) {
    // Results: 0 leaves the engine to its ordinary slot, 1 gives the native address, 2 gives a
    // cell holding that address, and -1 reports a property that cannot be reached.
    if (proxy_count().load() == 0) return 0;
    // Held during bind_property as well, which can lead to acquire_source_proxy locking it again
    // on this thread, so native_object_mutex has to allow repeated locking.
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
            // The engine gets the cell and not the string, since a string property normally holds
            // a pointer in its slot.
            return 2;
        }
        if (proxy->lease == nullptr) return -1;
        // Primitives and enums come first, as they need no binding: the script then reads and
        // writes the native memory directly.
        if ((*address = native_field_address(*proxy, type, i))) return 1;
        return bind_property(*proxy, type, i, offset, address);
    }
    return -1;
}

// The record of a handle that the script stored into an observed slot.
bool observed_handle_record(const HandleObservation& observation, void* handle, std::deque<std::string>& texts,
                            script_value& record) {
    // Script classes cross as native-object records, with the type kept for null handles; typed
    // handles cross as a module-object record or a reference id.
    if (!observation.typed)
        return handle_argument_record(observation.engine, observation.type_id, handle, texts, record);
    asITypeInfo* type = observation.engine->GetTypeInfoById(observation.type_id & type_id_strip_handle);
    record = script_value{};
    if (is_module_object_type(type)) {
        record.kind = value_module_object;
        record.unsigned_value =
            uint64_t(reinterpret_cast<uintptr_t>(handle ? make_module_object_record(handle, type) : nullptr));
    } else {
        record.kind = value_uint64;
        record.unsigned_value = handle ? static_cast<ProgramReference*>(handle)->id : 0;
    }
    return true;
}

bool write_observed_handle(HandleObservation& observation) {
    void* handle = nullptr;
    {
        // The handle is read under the lock, but the program is called after it: the write may
        // trigger observation_changed, which takes the same lock.
        std::lock_guard lock(observation.lock);
        if (!observation.alive) return true;
        handle = *observation.slot;
    }
    script_value record{};
    std::deque<std::string> texts;
    if (!observed_handle_record(observation, handle, texts, record)) return false;
    const int written = observation.typed ? observation.contract->write_value(observation.reference, &record)
                                          : observation.contract->write_handle(observation.reference, &record);
    // The record was allocated only for this write, so it is freed whether the program accepted
    // the value or not.
    if (record.kind == value_module_object)
        free_module_object_record(reinterpret_cast<module_object_record*>(uintptr_t(record.unsigned_value)));
    return written == 0;
}

// Handle stores of the script into slots that mirror the program.
int hook_handle_store(void*, void* address) {
    SlotRegistry& slots = slot_registry();
    if (slots.count.load() == 0) return 0;
    std::unique_lock lock(slots.mutex);
    const auto element = slots.elements.find(address);
    if (element != slots.elements.end()) {
        // Copied before unlocking, because the entry may be removed by another thread once the
        // mutex is free.
        void* backing = element->second;
        lock.unlock();
        return store_element_slot(backing, address) ? 0 : -1;
    }
    const auto bound = slots.arrays.find(address);
    if (bound != slots.arrays.end()) {
        auto*& held = *static_cast<CScriptArray**>(address);
        // Storing the bound array itself into its slot changes nothing and is allowed.
        if (held == bound->second) return 0;
        CScriptArray* replacement = held;
        // The store has replaced the slot's reference, so the bound array gets a new one for the
        // slot, and the reference of the replacement is dropped after unlocking. The field shows
        // the native array again before the exception is raised.
        script_array_add_ref(bound->second);
        held = bound->second;
        lock.unlock();
        if (replacement) script_array_release(replacement);
        raise_on(asGetActiveContext(), "rebinding an array handle of a native source-object field is not supported");
        return -1;
    }
    const auto observed = slots.observed.find(address);
    if (observed == slots.observed.end()) return 0;
    HandleObservation* observation = observed->second;
    // Taken while the registry is still locked. Once it is unlocked the proxy may end on another
    // thread, and this reference keeps the observation valid until the write is done.
    retain_observation(observation);
    lock.unlock();
    const bool written = write_observed_handle(*observation);
    release_observation(observation);
    return written ? 0 : -1;
}

int hook_script_destructor(void*, void* object) {
    // Asks the object's own user data, so no mutex or registry lookup is needed; the answer is
    // nonzero exactly for objects that carry a proxy.
    return static_cast<asIScriptObject*>(object)->GetUserData(proxy_user_data) != nullptr;
}

// Filled by position, so the order has to follow the members of the observer structure.
const zoq_scripting_native_reference_observer reference_observer = {hook_system_call,       hook_object_copy,
                                                                    hook_property_address,  hook_script_call,
                                                                    hook_script_destructor, hook_handle_store};

} // namespace

void enter_element_slot(void* slot, void* backing) {
    SlotRegistry& slots = slot_registry();
    std::lock_guard lock(slots.mutex);
    // An address that is already entered keeps its first backing and is not counted again, which
    // matches the single decrement in remove_element_slot.
    if (slots.elements.emplace(slot, backing).second) slots.count++;
}

void remove_element_slot(void* slot) {
    SlotRegistry& slots = slot_registry();
    std::lock_guard lock(slots.mutex);
    if (slots.elements.erase(slot)) slots.count--;
}

// Both parts are needed for each engine: the observer routes accesses to the program, and the
// cleanup callback ends a proxy with its script object. Without the second, leases and registry
// entries would outlive the objects.
void attach_native_reference_hooks(asIScriptEngine* engine) {
    engine->SetUserData(const_cast<zoq_scripting_native_reference_observer*>(&reference_observer),
                        zoq_scripting_native_reference_user_data);
    engine->SetScriptObjectUserDataCleanupCallback(cleanup_proxy, proxy_user_data);
}

// Returns the script object that stands for a native object, with one reference for the caller, or
// null without raising an exception. It takes a lease, picks the class, checks that every property
// can be served, and then either finds the existing proxy or creates one. Callers choose the error
// text.
asIScriptObject* acquire_source_proxy(asIScriptEngine* engine, asITypeInfo* expected, const void* descriptor,
                                      void* object) {
    const zoq_scripting_source_access* contract = source_access().load();
    if (contract == nullptr || object == nullptr || expected == nullptr) return nullptr;
    auto* proxy = new SourceProxy;
    proxy->contract = contract;
    void* lease = nullptr;
    zoq_scripting_source_description first{};
    // Two steps: retain leases the object as the caller described it, and the cast then gives a
    // lease on the complete runtime object, so different base views of one object lead to the same
    // identity.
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
        // The runtime class is used if the script knows it, shares it and it fits the expected
        // type. A handle of type Animal@ to a Dog thus becomes a Dog proxy that the script can
        // cast; otherwise the expected class is used.
        if (dynamic && (dynamic->GetFlags() & asOBJ_SHARED) && related(dynamic, expected)) type = dynamic;
    } else {
        destroy_source_proxy(proxy);
        return nullptr;
    }
    for (asUINT i = 0; i < type->GetPropertyCount(); i++) {
        int type_id = 0;
        // Primitives and enums with a matching native field are done; what fails here has to be
        // one of the kinds that are bound later.
        if (native_field_address(*proxy, type, i)) continue;
        const PropertyKind kind =
            type->GetProperty(i, nullptr, &type_id) < 0 ? PropertyKind::unsupported : property_kind(engine, type_id);
        // One property that cannot be served refuses the whole object, before any script object
        // exists. Strings are bound here already, since the string hooks have to know their
        // addresses; the other kinds wait for the first access.
        if (kind == PropertyKind::unsupported ||
            (kind == PropertyKind::string && !bind_string_field(*proxy, type, i))) {
            destroy_source_proxy(proxy);
            return nullptr;
        }
    }
    std::lock_guard lock(native_object_mutex());
    // An object already known gets the same proxy again, so comparing two handles with "is" works
    // as in the compiled program. The class has to match too, as one identity may have been
    // wrapped under different classes.
    for (const auto& [script_object, existing] : proxy_registry()) {
        if (existing->lease && existing->description.identity == proxy->description.identity &&
            script_object->GetObjectType() == type) {
            script_object->AddRef();
            destroy_source_proxy(proxy);
            return script_object;
        }
    }
    // Created without running the script constructor, because the native object is already
    // constructed and its fields hold the real values.
    auto* script_object = static_cast<asIScriptObject*>(engine->CreateUninitializedScriptObject(type));
    if (script_object == nullptr) {
        destroy_source_proxy(proxy);
        return nullptr;
    }
    proxy->object = script_object;
    string_field_count() += int(proxy->string_fields.size());
    // Attaching the user data is what makes the engine call cleanup_proxy when this object is
    // destroyed.
    script_object->SetUserData(proxy, proxy_user_data);
    proxy_registry()[script_object] = proxy;
    proxy_count()++;
    return script_object;
}

// Cuts all proxies off from the program while their script objects live on. They stay in the
// registry until they are destroyed, but with a null lease, so further access to their native side
// is refused.
void detach_source_proxies() {
    std::vector<std::pair<const zoq_scripting_source_access*, void*>> leases;
    std::vector<Attachments> taken;
    {
        std::lock_guard lock(native_object_mutex());
        for (auto& [object, proxy] : proxy_registry()) {
            // Only collected under the mutex; the program is called after it is free again.
            if (proxy->lease) leases.emplace_back(proxy->contract, proxy->lease);
            proxy->lease = nullptr;
            taken.push_back(take_attachments(*proxy));
        }
    }
    // Field tokens and observations go back before the leases of the objects they were borrowed
    // from.
    for (Attachments& attachments : taken) release_attachments(attachments);
    for (auto& [contract, lease] : leases) contract->release(lease);
    detach_native_arrays();
}

bool native_object_record(void* object, int target_type_id, script_value& record) {
    std::lock_guard lock(native_object_mutex());
    SourceProxy* proxy = registered_proxy(object);
    asITypeInfo* target = proxy ? proxy->object->GetEngine()->GetTypeInfoById(target_type_id) : nullptr;
    if (proxy == nullptr || proxy->lease == nullptr || target == nullptr) return false;
    void* cast = nullptr;
    zoq_scripting_source_description description{};
    // Casts to the class that is asked for, so a Dog proxy passed as Animal@ sends the address and
    // descriptor of the Animal view. A failed cast means that the object does not fit and gives
    // false.
    if (proxy->contract->cast(proxy->lease, type_name(target).c_str(), zoq_source_cast_dynamic, &cast) != 0 ||
        cast == nullptr)
        return false;
    const bool described = proxy->contract->describe(cast, &description) == 0;
    // The cast lease is needed only for the description; the proxy's own lease is still held when
    // the record is used.
    proxy->contract->release(cast);
    if (!described) return false;
    record = script_value{};
    record.kind = value_native_object;
    // Bit 1 marks a shared class and bit 2 a handle to const: a const target gives 3, any other 1.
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
        // The class has to be known, shared and fitting, and const may not be lost: a record with
        // flags 3 is accepted for "const Unit@" and refused for "Unit@".
        const bool fits = named && (named->GetFlags() & asOBJ_SHARED) && related(named, type) &&
                          (record.signed_value & 1) &&
                          (!(record.signed_value & 2) || (type_id & type_id_handle_to_const));
        if (!fits) {
            raise_on(context, "the compiled program returned an incompatible source-object handle");
            return false;
        }
        // An address of zero is a null handle: proxy stays null and the slot is cleared below.
        if (record.unsigned_value) {
            proxy = acquire_source_proxy(engine, type, record.data,
                                         reinterpret_cast<void*>(uintptr_t(record.unsigned_value)));
            if (proxy == nullptr) {
                raise_on(context, "native source-object field references are not yet available in runtime modules");
                return false;
            }
        }
    } else if (record.kind == value_uint64) {
        // The value is a lease, which proxy_from_lease releases itself, so it must not be released
        // again here.
        if (!proxy_from_lease(engine, type_id, reinterpret_cast<void*>(uintptr_t(record.unsigned_value)), proxy)) {
            raise_on(context, "native source-object output handle transport is unavailable");
            return false;
        }
    } else {
        raise_on(context, "the compiled program returned an incompatible source-object handle");
        return false;
    }
    // Reached only when the value is known to be good, so after any failure above the slot keeps
    // its former handle.
    auto*& handle = *static_cast<asIScriptObject**>(slot);
    if (handle) handle->Release();
    handle = proxy;
    return true;
}

} // namespace zoq_subscripts
