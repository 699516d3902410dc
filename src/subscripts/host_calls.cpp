// Calls from script modules into the compiled program: the wrappers of the
// declared host functions and the host-call functions of the runtime
// interface. No library lock is held while the host callback runs.
#include <cstring>
#include <deque>
#include <memory>

#include "access_masks.h"
#include "host_bridge.h"
#include "script_array.h"
#include "zoq_engine_access.h"

namespace zoq_subscripts {

// Matches by type name alone, so a type of either name counts whatever its namespace; a null type
// gives false, which lets callers pass the result of plain_type unchecked.
bool is_module_object_type(asITypeInfo* type) {
    return type && (std::strcmp(type->GetName(), "dictionary") == 0 || std::strcmp(type->GetName(), "any") == 0);
}

bool is_array_type(asITypeInfo* type) { return type && std::strcmp(type->GetName(), "array") == 0; }

namespace {

// The values double as indexes into the table in host_function_wrapper, so a new or moved mode
// must be matched there in the same position.
enum Mode {
    function_mode = 0,
    method_mode = 1,
    construct_mode = 2,
    update_mode = 3,
    held_construct_mode = 4,
    held_method_mode = 5
};

// Tested as a bit: asTM_OUTREF is 2 and asTM_INOUTREF is 3, so the test accepts both &out and
// &inout parameters and rejects &in, which is 1.
constexpr asDWORD out_reference = asTM_OUTREF;

// Drops the handle bits first, so T and T@ give the same type info. Primitive type ids have no
// type info and give null, which is why callers test the pointer before using it.
asITypeInfo* plain_type(asIScriptEngine* engine, int type_id) {
    return engine->GetTypeInfoById(type_id & type_id_strip_handle);
}

// Identifiers may arrive as signed or unsigned numbers. Any kind other than value_uint64 is read
// from the signed member and converted, so a signed -1 becomes the largest 64-bit value.
uint64_t record_id(const script_value& record) {
    return record.kind == value_uint64 ? record.unsigned_value : uint64_t(record.signed_value);
}

// Serves as a test and a lookup at once: null means the type is not registered as a plain value
// type, otherwise the pointer leads to its size in bytes inside the registry.
const uint64_t* value_type_size(asITypeInfo* type) {
    const auto& sizes = host_registries().value_type_sizes;
    const auto found = sizes.find(type);
    return found == sizes.end() ? nullptr : &found->second;
}

// What one call owns until it returns.
struct CallStorage {
    std::vector<host_argument> records;
    std::vector<std::string> texts;
    // A deque keeps existing elements in place when it grows. Records hold pointers into these
    // strings, and moving a short string would move its characters too.
    std::deque<std::string> copies;
    std::deque<std::string> type_texts;
};

// The object a handle argument denotes: a handle by reference holds it.
void* handle_object(int type_id, asDWORD flags, void* address) {
    if (!(type_id & type_id_handle) || address == nullptr) return address;
    return flags & asTM_INOUTREF ? *static_cast<void**>(address) : address;
}

// One argument as a record; false when it cannot be carried.
bool argument_record(asIScriptEngine* engine, int type_id, asDWORD flags, void* address, CallStorage& storage,
                     script_value& record) {
    asITypeInfo* type = plain_type(engine, type_id);
    const bool handle = type_id & type_id_handle;
    void* object = handle_object(type_id, flags, address);
    if (value_to_record(engine, type_id, address, record)) return true;
    // The failed conversion may have filled in part of the record, so the steps below start from
    // an empty one.
    record = script_value{};
    if (!handle && address && type) {
        if (const uint64_t* size = value_type_size(type)) {
            record.kind = value_bytes;
            // The record points at the argument's own memory, not at a copy, so the argument must
            // outlive the callback.
            record.data = static_cast<const char*>(address);
            record.size = unsigned(*size);
            return true;
        }
    }
    if (array_transportable_as_text(engine, type_id)) {
        // The encoded text is owned by the call's storage, because the record carries only a
        // pointer and a length.
        storage.texts.push_back(encode_array_text(engine, static_cast<const CScriptArray*>(object)));
        record.kind = value_string;
        record.data = storage.texts.back().data();
        record.size = unsigned(storage.texts.back().size());
        return true;
    }
    if (!handle && type && host_registries().held_types.count(type)) {
        record.kind = value_uint64;
        // A held type keeps its 64-bit identifier in the first eight bytes of the object. A null
        // address is sent as 0.
        record.unsigned_value = address ? *static_cast<const uint64_t*>(address) : 0;
        return true;
    }
    if (is_module_object_type(type)) {
        record.kind = value_module_object;
        // A null object is sent as a record value of 0, with the kind still telling that a module
        // object was meant.
        record.unsigned_value =
            uint64_t(reinterpret_cast<uintptr_t>(object ? make_module_object_record(object, type) : nullptr));
        return true;
    }
    if (type && host_registries().reference_types.count(type)) {
        record.kind = value_uint64;
        record.unsigned_value = object ? static_cast<ProgramReference*>(object)->id : 0;
        return true;
    }
    if (type && (type->GetFlags() & asOBJ_FUNCDEF)) {
        auto* function = static_cast<asIScriptFunction*>(object);
        // The reference is added before the pointer is stored, so the function stays alive while
        // the record denotes it. For a null function the record still holds a non-null slot, whose
        // content is null.
        if (function) function->AddRef();
        record.kind = value_function;
        record.unsigned_value = uint64_t(reinterpret_cast<uintptr_t>(new asIScriptFunction*(function)));
        return true;
    }
    // Enums cross as 32-bit integers. Without an address there is no value to read, and the
    // argument is reported as unsupported.
    if (type && (type->GetFlags() & asOBJ_ENUM) && address) {
        record.kind = value_int32;
        record.signed_value = *static_cast<const int32_t*>(address);
        return true;
    }
    return false;
}

// Points every record's bytes at copies owned by the call.
void copy_returned_bytes(script_value& record, CallStorage& storage) {
    if (record.data == nullptr || record.size == 0) return;
    storage.copies.emplace_back(record.data, record.size);
    record.data = storage.copies.back().data();
}

} // namespace

// Consumes the token in the record. A null result with a zero token means a null array; a null
// result with a non-zero token means failure, and store_native_array relies on that difference.
CScriptArray* native_array_from_result(asITypeInfo* type, const script_value& record) {
    const zoq_scripting_source_access* contract = source_access().load();
    void* token = reinterpret_cast<void*>(uintptr_t(record.unsigned_value));
    if (token == nullptr || contract == nullptr) return nullptr;
    if (!is_array_type(type)) {
        // The token will not become an array, so it is given back here, as the caller has no other
        // handle to it.
        contract->release_field(token);
        return nullptr;
    }
    return make_native_array(contract, token, type);
}

namespace {

// A handle slot takes over the new array's reference and may become null. An array held by value
// cannot be null, so its contents are assigned and the temporary reference is dropped.
bool store_native_array(asITypeInfo* type, bool handle, void* slot, const script_value& record) {
    CScriptArray* array = native_array_from_result(type, record);
    // A non-zero token without an array means the type did not match or no contract is set; a zero
    // token goes on as a plain null.
    if (record.unsigned_value && array == nullptr) {
        raise_script_exception("the compiled program returned an incompatible array");
        return false;
    }
    if (handle) {
        auto*& held = *static_cast<CScriptArray**>(slot);
        if (held) script_array_release(held);
        held = array;
        return true;
    }
    if (array == nullptr) {
        raise_script_exception("the compiled program returned a null array");
        return false;
    }
    script_array_assign(static_cast<CScriptArray*>(slot), array);
    script_array_release(array);
    return true;
}

} // namespace

// Writes a dictionary or any handle into slot. The return value tells whether the record fitted
// the type; no exception is raised here, so the caller must react to false.
bool store_module_object(asIScriptEngine* engine, int type_id, void* slot, const script_value& record,
                         bool null_allowed) {
    asITypeInfo* type = plain_type(engine, type_id);
    const bool container = record.kind == value_module_object || record.kind == value_module_object_transfer;
    auto* source = container ? reinterpret_cast<module_object_record*>(uintptr_t(record.unsigned_value)) : nullptr;
    void* object = module_object_of(source);
    bool stored = false;
    // An object must have exactly the slot's type. Null needs null_allowed and either a
    // module-object record or a value of 0, so a stray non-zero number is refused rather than
    // stored as null.
    if (object ? source->type == type : null_allowed && (container || record.unsigned_value == 0)) {
        // The new reference is taken before the old one is released. If both are the same object
        // with a single reference, the reverse order would destroy it.
        if (object) engine->AddRefScriptObject(object, type);
        void*& held = *static_cast<void**>(slot);
        void* previous = held;
        held = object;
        if (previous) engine->ReleaseScriptObject(previous, type);
        stored = true;
    }
    // A transferred record belongs to the receiver and is freed whether or not the store
    // succeeded. This comes last because source->type is read and the object referenced above.
    if (record.kind == value_module_object_transfer) free_module_object_record(source);
    return stored;
}

// Writes one record into an existing script variable, used for out arguments and for the result
// variable. The order matters: special record kinds and types are taken first, and record_to_value
// gets what remains.
bool store_returned_value(asIScriptEngine* engine, int type_id, void* address, const script_value& record) {
    asITypeInfo* type = plain_type(engine, type_id);
    const bool handle = type_id & type_id_handle;
    if (type && std::strcmp(type->GetName(), "ref") == 0) return store_ref_value(engine, address, record);
    // Such a record needs no write, and the variable keeps its present value; this counts as
    // success.
    if (record.kind == value_reference) return true;
    if (type && (type->GetFlags() & asOBJ_ENUM)) {
        *static_cast<int32_t*>(address) = int32_t(record.signed_value);
        return true;
    }
    if (record.kind == value_native_array) return store_native_array(type, handle, address, record);
    if (array_transportable_as_text(engine, type_id)) {
        CScriptArray* decoded = decode_array_text(type, record.data, record.size);
        if (handle) {
            auto*& slot = *static_cast<CScriptArray**>(address);
            if (slot) script_array_release(slot);
            slot = decoded;
            return true;
        }
        // A by-value array has no way to hold null, unlike the handle above, so a text that
        // decodes to null becomes a script exception.
        if (decoded == nullptr) {
            raise_script_exception("Null pointer access");
            return false;
        }
        script_array_assign(static_cast<CScriptArray*>(address), decoded);
        script_array_release(decoded);
        return true;
    }
    if (handle && (type_id & type_id_script_object)) return store_source_handle(engine, type_id, address, record);
    if (handle && type && host_registries().reference_types.count(type)) {
        auto*& slot = *static_cast<ProgramReference**>(address);
        ProgramReference* previous = slot;
        // Acquire first, release after: when the record names the object already in the slot, its
        // count never drops to zero in between.
        slot = acquire_program_reference(record_id(record));
        release_program_reference(previous);
        return true;
    }
    record_to_value(engine, type_id, address, record);
    return true;
}

namespace {

// An unregistered type is left untouched and counts as success. For a registered one the size must
// match exactly, so a 12-byte result for a 16-byte type raises an exception and copies nothing.
bool copy_value_object(const script_value& result, asITypeInfo* type, void* destination) {
    const uint64_t* size = value_type_size(type);
    if (size == nullptr) return true;
    if (result.kind != value_bytes || result.size != *size || result.data == nullptr) {
        raise_script_exception("the compiled program returned an invalid value object");
        return false;
    }
    std::memcpy(destination, result.data, *size);
    return true;
}

// The return value of a call from its result record, for the given mode.
void produce_result(asIScriptGeneric* generic, Mode mode, const script_value& result, const script_value& receiver) {
    asIScriptEngine* engine = generic->GetEngine();
    asIScriptFunction* function = generic->GetFunction();
    asITypeInfo* object_type = function->GetObjectType();
    if (mode == construct_mode) {
        copy_value_object(result, object_type, generic->GetObject());
        return;
    }
    // A held object consists of the identifier, so construction is a single 64-bit store into the
    // memory prepared for it.
    if (mode == held_construct_mode) {
        *static_cast<uint64_t*>(generic->GetObject()) = record_id(result);
        return;
    }
    asDWORD flags = 0;
    const int type_id = generic->GetReturnTypeId(&flags);
    asITypeInfo* type = plain_type(engine, type_id);
    const int string_type = engine->GetStringFactoryReturnTypeId();
    const bool returns_reference = [&] {
        asDWORD return_flags = 0;
        function->GetReturnTypeId(&return_flags);
        // asTM_INOUTREF covers both reference bits, so this is true for any kind of returned
        // reference.
        return (return_flags & asTM_INOUTREF) != 0;
    }();
    // An updating method on a string gets its new text through the receiver record, not through
    // the result. If it also returns a string reference, that is the updated receiver; otherwise
    // the normal return handling follows.
    if (mode == update_mode && generic->GetObjectTypeId() == string_type) {
        auto* text = static_cast<std::string*>(generic->GetObject());
        if (receiver.kind == value_string)
            text->assign(receiver.data ? receiver.data : "", receiver.data ? receiver.size : 0);
        if (type_id == string_type && returns_reference) {
            generic->SetReturnAddress(text);
            return;
        }
    }
    // For chained calls such as a = b = c the method returns its own object by reference. The
    // receiver's address is returned and the result record is not read.
    const bool value_receiver = mode == held_method_mode || (mode == update_mode && value_type_size(object_type));
    if (value_receiver && type == object_type && returns_reference) {
        generic->SetReturnAddress(generic->GetObject());
        return;
    }
    if (type_id == asTYPEID_VOID) return;
    void* location = generic->GetAddressOfReturnLocation();
    const bool handle = type_id & type_id_handle;
    if (!handle && type && host_registries().held_types.count(type)) {
        *static_cast<uint64_t*>(location) = record_id(result);
        return;
    }
    if (!handle && type && value_type_size(type)) {
        copy_value_object(result, type, location);
        return;
    }
    if (result.kind == value_native_array && is_array_type(type)) {
        CScriptArray* native = native_array_from_result(type, result);
        // The script gets an ordinary array filled from the native one, which is then released. A
        // missing native array returns null.
        CScriptArray* copy = native ? script_array_create(type) : nullptr;
        if (copy) script_array_assign(copy, native);
        if (native) script_array_release(native);
        generic->SetReturnObject(copy);
        if (copy) script_array_release(copy);
        return;
    }
    if (array_transportable_as_text(engine, type_id)) {
        CScriptArray* decoded = decode_array_text(type, result.data, result.size);
        generic->SetReturnObject(decoded);
        // SetReturnObject takes its own reference or makes a copy, so the reference from decoding
        // is dropped here.
        if (decoded) script_array_release(decoded);
        return;
    }
    if (type && host_registries().reference_types.count(type)) {
        ProgramReference* holder = acquire_program_reference(record_id(result));
        // The count includes the reference just acquired. A count of 1 means nobody else holds the
        // object, and it would die at the release below, leaving the returned address dangling;
        // with 2 another holder keeps it alive.
        if (returns_reference && holder && holder->count.load() <= 1) {
            release_program_reference(holder);
            raise_script_exception("the compiled program returned a reference to an object the module does not hold");
            return;
        }
        if (returns_reference)
            generic->SetReturnAddress(holder);
        else
            generic->SetReturnObject(holder);
        release_program_reference(holder);
        return;
    }
    if (is_module_object_type(type)) {
        auto* record = reinterpret_cast<module_object_record*>(uintptr_t(result.unsigned_value));
        generic->SetReturnObject(record ? module_object_of(record) : nullptr);
        // The record is freed only after SetReturnObject has received the object from it.
        if (result.kind == value_module_object_transfer) free_module_object_record(record);
        return;
    }
    if (type_id == string_type) {
        // The return location is raw memory without a string in it yet, so the string must be
        // constructed in place; assigning would read an unformed object.
        new (location) std::string(result.data ? result.data : "", result.data ? result.size : 0);
        return;
    }
    if (type && (type->GetFlags() & asOBJ_ENUM)) {
        *static_cast<int32_t*>(location) = int32_t(result.signed_value);
        return;
    }
    record_to_value(engine, type_id, location, result);
}

// Held objects send their stored identifier, strings their text, registered value types their own
// bytes in place, and any other receiver is taken for a ProgramReference and sends its id, 0 for
// null.
script_value receiver_record(asIScriptGeneric* generic, Mode mode) {
    script_value record{};
    void* object = generic->GetObject();
    asIScriptEngine* engine = generic->GetEngine();
    asITypeInfo* type = generic->GetFunction()->GetObjectType();
    if (mode == held_method_mode) {
        record.kind = value_uint64;
        record.unsigned_value = *static_cast<const uint64_t*>(object);
    } else if (generic->GetObjectTypeId() == engine->GetStringFactoryReturnTypeId()) {
        value_to_record(engine, generic->GetObjectTypeId(), object, record);
    } else if (const uint64_t* size = value_type_size(type)) {
        record.kind = value_bytes;
        record.data = static_cast<const char*>(object);
        record.size = unsigned(*size);
    } else {
        record.kind = value_uint64;
        record.unsigned_value = object ? static_cast<ProgramReference*>(object)->id : 0;
    }
    return record;
}

// Releases one reference for each argument flagged in the table entry of this function. With flags
// {false, true} only the second argument is released, and only if it is a non-null handle. A
// function without an entry needs nothing.
void release_handle_arguments(asIScriptGeneric* generic) {
    const auto& table = host_registries().handle_parameters;
    const auto found = table.find(generic->GetFunction()->GetId());
    if (found == table.end()) return;
    for (size_t i = 0; i < found->second.size() && int(i) < generic->GetArgCount(); i++) {
        const int type_id = generic->GetArgTypeId(asUINT(i));
        void* object = generic->GetArgObject(asUINT(i));
        if (found->second[i] && (type_id & type_id_handle) && object)
            generic->GetEngine()->ReleaseScriptObject(object, plain_type(generic->GetEngine(), type_id));
    }
}

void call_declared_host_function(asIScriptGeneric* generic, Mode mode) {
    const zoq_scripting_host_callback callback = host_callback().load();
    if (callback == nullptr) {
        raise_script_exception("the compiled program's API is unavailable");
        return;
    }
    asIScriptEngine* engine = generic->GetEngine();
    // The function index was stored as the auxiliary pointer value; it is a number, not an address
    // to follow.
    const unsigned index = unsigned(reinterpret_cast<uintptr_t>(generic->GetAuxiliary()));
    const int count = generic->GetArgCount();
    const bool with_receiver = mode == method_mode || mode == update_mode || mode == held_method_mode;
    CallStorage storage;
    // The extra slot holds the receiver. A method with 2 arguments uses slots 0 to 2 and sends 3
    // records; a plain function uses 0 and 1 and sends 2. It also makes records[0] valid for a
    // function without arguments.
    storage.records.resize(size_t(count) + 1);
    // Each argument adds at most one text, so with this space the vector never reallocates and the
    // record pointers into its strings stay valid.
    storage.texts.reserve(size_t(count));
    const size_t first = with_receiver ? 1 : 0;
    if (with_receiver) storage.records[0].value = receiver_record(generic, mode);
    // The addresses are kept because the same variables are written again after the callback.
    std::vector<void*> addresses(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        asDWORD flags = 0;
        const int type_id = generic->GetArgTypeId(asUINT(i), &flags);
        addresses[size_t(i)] = argument_address(generic, asUINT(i), type_id, flags);
        if (!argument_record(engine, type_id, flags, addresses[size_t(i)], storage,
                             storage.records[first + size_t(i)].value)) {
            raise_script_exception(("unsupported argument " + std::to_string(i + 1) + " for the engine API").c_str());
            release_handle_arguments(generic);
            return;
        }
    }
    const size_t record_count = first + size_t(count);
    // The guard lives to the end of the function, so it also covers the write-back and the result.
    // On failure it has already raised the exception.
    NativeWordStackGuard guard(asGetActiveContext(), false);
    if (!guard.succeeded()) {
        release_handle_arguments(generic);
        return;
    }
    script_value result{};
    const char* failure = callback(index, storage.records.data(), unsigned(record_count), &result);
    // Null and an empty string both mean success. After a failure no argument is written back and
    // no result is produced.
    if (failure && *failure) {
        raise_script_exception(failure);
        release_handle_arguments(generic);
        return;
    }
    // All records are detached before the first write, since a write or a release may change or
    // free memory that another record still points to.
    for (size_t i = 0; i < record_count; i++) copy_returned_bytes(storage.records[i].value, storage);
    copy_returned_bytes(result, storage);
    bool written = true;
    for (int i = 0; i < count && written; i++) {
        asDWORD flags = 0;
        const int type_id = generic->GetArgTypeId(asUINT(i), &flags);
        asITypeInfo* type = plain_type(engine, type_id);
        // Skipped are pure inputs, arguments without an address, and registered value types held
        // by value, whose record pointed directly at the variable.
        if (!(flags & out_reference) || addresses[size_t(i)] == nullptr ||
            (type && value_type_size(type) && !(type_id & type_id_handle)))
            continue;
        written = store_returned_value(engine, type_id, addresses[size_t(i)], storage.records[first + size_t(i)].value);
    }
    // A failed write has stopped the loop, so the call ends without a return value and the
    // arguments after the failing one stay unwritten.
    if (written) produce_result(generic, mode, result, storage.records[0].value);
    release_handle_arguments(generic);
}

// The engine needs a plain function pointer, so the mode is fixed at compile time. A C++ exception
// must not unwind through the engine's own frames and is turned into a script exception here.
template <Mode mode>
void declared_host_function(asIScriptGeneric* generic) {
    try {
        call_declared_host_function(generic, mode);
    } catch (const std::exception& error) {
        raise_script_exception(error.what());
    }
}

// A script object that is no proxy crosses described by its fields.
bool describe_fields(asIScriptEngine* engine, asIScriptObject* object, std::vector<host_field>& fields) {
    for (asUINT j = 0; j < object->GetPropertyCount(); j++) {
        host_field field{};
        field.name = object->GetPropertyName(j);
        if (!value_to_record(engine, object->GetPropertyTypeId(j), object->GetAddressOfProperty(j), field.value)) {
            raise_script_exception(("unsupported field '" + std::string(field.name) +
                                    "' of a shared object passed to the compiled program")
                                       .c_str());
            return false;
        }
        fields.push_back(field);
    }
    return true;
}

// The host-call functions: the first argument is the host function index; the
// result forms take the variable for the result second.
void call_host_function(asIScriptGeneric* generic, bool with_result) {
    const zoq_scripting_host_callback callback = host_callback().load();
    if (callback == nullptr) {
        raise_script_exception("the zoq_program module is unavailable");
        return;
    }
    asIScriptEngine* engine = generic->GetEngine();
    const unsigned index = unsigned(generic->GetArgDWord(0));
    // With a result variable the call (int, ?&out, a, b) has 4 arguments: first is 2 and count is
    // 2. Without it the values start at argument 1.
    const int first = with_result ? 2 : 1;
    const int count = generic->GetArgCount() - first;
    CallStorage storage;
    storage.records.resize(size_t(count));
    // The outer vector gets its full size now and each inner one is complete before its data
    // pointer is taken, so these pointers hold until the call returns.
    std::vector<std::vector<host_field>> fields(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        const int type_id = generic->GetArgTypeId(asUINT(first + i));
        void* address = generic->GetArgAddress(asUINT(first + i));
        host_argument& record = storage.records[size_t(i)];
        // The declared parameters are all references, so the address always leads to the variable;
        // the fixed flag makes handle_object load a handle from it, even in the &in forms.
        if (argument_record(engine, type_id, asTM_INOUTREF, address, storage, record.value)) continue;
        asITypeInfo* type = plain_type(engine, type_id);
        const bool script_class = (type_id & type_id_script_object) != 0;
        void* object = script_class ? handle_object(type_id, asTM_INOUTREF, address) : nullptr;
        // A null handle has no object to describe, so its declared type is sent instead. The
        // number holds two flags: 2 for a handle to const and 1 for a shared type, so a const
        // handle to a shared class gives 3.
        if (script_class && (type_id & type_id_handle) && object == nullptr) {
            storage.type_texts.push_back(engine->GetTypeDeclaration(type_id & type_id_strip_handle, true));
            record.value.kind = value_native_object;
            record.value.type = storage.type_texts.back().c_str();
            record.value.signed_value =
                ((type_id & type_id_handle_to_const) ? 2 : 0) + ((type->GetFlags() & asOBJ_SHARED) ? 1 : 0);
            continue;
        }
        if (object && native_object_record(object, type_id, record.value)) continue;
        // Anything left that is not a script class cannot be carried. The argument number in the
        // message starts after the index and the result variable.
        if (object == nullptr) {
            raise_script_exception(
                ("unsupported argument " + std::to_string(i + 1) + " for the compiled program").c_str());
            return;
        }
        if (!describe_fields(engine, static_cast<asIScriptObject*>(object), fields[size_t(i)])) return;
        // Clears what the failed attempt above may have set; the field list alone describes this
        // object.
        record.value = script_value{};
        record.fields = fields[size_t(i)].data();
        record.field_count = unsigned(fields[size_t(i)].size());
        record.has_fields = 1;
    }
    NativeWordStackGuard guard(asGetActiveContext(), false);
    if (!guard.succeeded()) return;
    script_value result{};
    const char* failure = callback(index, count ? storage.records.data() : nullptr, unsigned(count), &result);
    if (failure && *failure) {
        raise_script_exception(failure);
        return;
    }
    copy_returned_bytes(result, storage);
    for (host_argument& record : storage.records) copy_returned_bytes(record.value, storage);
    for (int i = 0; i < count; i++) {
        asDWORD flags = 0;
        const int type_id = generic->GetArgTypeId(asUINT(first + i), &flags);
        void* address = generic->GetArgAddress(asUINT(first + i));
        asITypeInfo* type = plain_type(engine, type_id);
        // An object sent as fields is a one-way description and is not written back, even when its
        // parameter is &inout.
        const bool skipped = !(flags & out_reference) || address == nullptr || storage.records[size_t(i)].has_fields ||
                             (type && value_type_size(type) && !(type_id & type_id_handle));
        if (!skipped && !store_returned_value(engine, type_id, address, storage.records[size_t(i)].value)) return;
    }
    if (with_result) {
        const int type_id = generic->GetArgTypeId(1);
        // The result comes last, after all write-backs succeeded. The type of the caller's
        // variable, not the record, selects the conversion.
        if (void* address = generic->GetArgAddress(1)) store_returned_value(engine, type_id, address, result);
    }
}

void host_call_without_result(asIScriptGeneric* generic) {
    try {
        call_host_function(generic, false);
    } catch (const std::exception& error) {
        raise_script_exception(error.what());
    }
}

void host_call_with_result(asIScriptGeneric* generic) {
    try {
        call_host_function(generic, true);
    } catch (const std::exception& error) {
        raise_script_exception(error.what());
    }
}

// The head leaves its parenthesis open. Head "void f(int" with argument ", const ?&in" and count 2
// gives "void f(int, const ?&in, const ?&in)".
std::string host_call_declaration(const char* head, const char* argument, int count) {
    std::string declaration = head;
    for (int i = 0; i < count; i++) declaration += argument;
    return declaration + ")";
}

} // namespace

// Without a full set of observer callbacks, a context, a reported position or any stack block, the
// guard does nothing and is no failure. Only the two paths that raise an exception clear
// succeeded_.
NativeWordStackGuard::NativeWordStackGuard(asIScriptContext* context, bool arguments_prepared)
    : observer_(execution_observer().load()) {
    if (!observer_ || !observer_->stack_position || !observer_->enter_native_stack || !observer_->leave_native_stack)
        return;
    zoq_scripting_stack_position position{};
    if (context == nullptr || observer_->stack_position(&position) < 1) return;
    asUINT block = 0;
    long long free_words = 0;
    const zoq_engine::StackPlace place = zoq_engine::current_stack_position(context, block, free_words);
    if (place == zoq_engine::StackPlace::no_blocks) return;
    if (place == zoq_engine::StackPlace::invalid_block) {
        succeeded_ = false;
        raise_script_exception("invalid runtime word stack block");
        return;
    }
    // The position read above only showed that one exists; it is replaced by the engine's own
    // current block and free word count.
    position = {block, free_words, arguments_prepared ? 1 : 0};
    const int entered = observer_->enter_native_stack(&position);
    // A positive answer means entered, so the destructor must leave; 0 means nothing to undo and
    // the call goes on; a negative one stops the call.
    entered_ = entered > 0;
    if (entered < 0) {
        succeeded_ = false;
        raise_script_exception("unable to enter native word stack");
    }
}

NativeWordStackGuard::~NativeWordStackGuard() {
    if (entered_) observer_->leave_native_stack();
}

// The mode is used as an index without a check, so callers must pass 0 to 5. The entries follow
// the order of Mode.
asGENFUNC_t host_function_wrapper(int mode) {
    static const asGENFUNC_t wrappers[] = {
        declared_host_function<function_mode>,       declared_host_function<method_mode>,
        declared_host_function<construct_mode>,      declared_host_function<update_mode>,
        declared_host_function<held_construct_mode>, declared_host_function<held_method_mode>,
    };
    return wrappers[mode];
}

// Each argument count is a separate overload, from 0 to 16. That gives 17 counts of 4 forms less
// the 2 skipped, 66 functions. The first refusal returns false and leaves the earlier ones
// registered.
bool register_host_calls(asIScriptEngine* engine) {
    constexpr int most_arguments = 16;
    // The mask applies to what is registered after it, so it has to be set before the loop.
    engine->SetDefaultAccessMask(all_modules);
    for (int count = 0; count <= most_arguments; count++) {
        const struct {
            std::string declaration;
            asGENFUNC_t body;
        } forms[] = {
            {host_call_declaration("void __zoq_host_call(int", ", const ?&in", count), host_call_without_result},
            {host_call_declaration("void __zoq_host_call_result(int, ?&out", ", const ?&in", count),
             host_call_with_result},
            {host_call_declaration("void __zoq_host_call_ref(int", ", ?&inout", count), host_call_without_result},
            {host_call_declaration("void __zoq_host_call_ref_result(int, ?&out", ", ?&inout", count),
             host_call_with_result},
        };
        for (int form = 0; form < 4; form++) {
            // Forms 2 and 3 differ from the first two only in how the arguments are passed, so
            // they have no use when there are none.
            if (count == 0 && form >= 2) continue;
            if (engine->RegisterGlobalFunction(forms[form].declaration.c_str(), asFUNCTION(forms[form].body),
                                               asCALL_GENERIC) < 0)
                return false;
        }
    }
    return true;
}

} // namespace zoq_subscripts
