// Values that cross the host bridge: primitive and string records, program
// reference holders and the text form of arrays.
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "host_bridge.h"
#include "script_array.h"

namespace zoq_subscripts {

namespace {

// Allocated once and never freed, so references released while static objects are being destroyed
// can still lock it. The table below is kept the same way.
std::mutex& holder_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// At most one holder per program id, found by that id; read and changed only with holder_mutex
// held.
std::unordered_map<uint64_t, ProgramReference*>& holders() {
    static auto* table = new std::unordered_map<uint64_t, ProgramReference*>;
    return *table;
}

int string_type_id(asIScriptEngine* engine) { return engine->GetStringFactoryReturnTypeId(); }

bool unsigned_kind(int kind) {
    return kind == value_uint8 || kind == value_uint16 || kind == value_uint32 || kind == value_uint64;
}

// Looks up the type behind an id with its handle marking removed, so T and T@ give the same type
// info. Primitive ids have none and give null.
asITypeInfo* plain_type(asIScriptEngine* engine, int type_id) {
    return engine->GetTypeInfoById(type_id & type_id_strip_handle);
}

// The decimal number of an element text; throws like the standard conversions.
long long element_number(const std::string& text) {
    size_t used = 0;
    const long long value = std::stoll(text, &used);
    return value;
}

// The length prefix counts bytes, so the content may itself hold colons, digits or zero bytes:
// "ab" becomes "2:ab".
void append_element(std::string& text, const std::string& bytes) { text += std::to_string(bytes.size()) + ":" + bytes; }

// Text of one array element, the counterpart of read_element. The two must test the kinds in the
// same order and agree on each form, or arrays no longer survive the round trip.
std::string element_text(asIScriptEngine* engine, int type_id, const void* address) {
    if (type_id == string_type_id(engine)) return *static_cast<const std::string*>(address);
    // A handle travels as the decimal id of its program object, with 0 standing for null. No
    // reference is taken for the text.
    if (type_id & type_id_handle) {
        auto* holder = *static_cast<ProgramReference* const*>(address);
        return std::to_string(holder ? holder->id : 0);
    }
    asITypeInfo* type = plain_type(engine, type_id);
    const auto& sizes = host_registries().value_type_sizes;
    if (auto found = sizes.find(type); type && found != sizes.end())
        return std::string(static_cast<const char*>(address), found->second);
    if (type && std::strcmp(type->GetName(), "array") == 0)
        return encode_array_text(engine, static_cast<const CScriptArray*>(address));
    switch (type_id) {
    case asTYPEID_BOOL:
        return *static_cast<const bool*>(address) ? "1" : "0";
    case asTYPEID_INT8:
        return std::to_string(*static_cast<const int8_t*>(address));
    case asTYPEID_INT16:
        return std::to_string(*static_cast<const int16_t*>(address));
    case asTYPEID_INT32:
        return std::to_string(*static_cast<const int32_t*>(address));
    // Unsigned 64-bit values are written as signed, because element_number parses a signed number.
    // 18446744073709551615 becomes "-1", and reading that back restores the same 64 bits.
    case asTYPEID_INT64:
    case asTYPEID_UINT64:
        return std::to_string(*static_cast<const int64_t*>(address));
    case asTYPEID_UINT8:
        return std::to_string(*static_cast<const uint8_t*>(address));
    case asTYPEID_UINT16:
        return std::to_string(*static_cast<const uint16_t*>(address));
    case asTYPEID_UINT32:
        return std::to_string(*static_cast<const uint32_t*>(address));
    // Floating-point values travel as their raw bytes, so no digits are lost to decimal rounding.
    case asTYPEID_FLOAT:
        return std::string(static_cast<const char*>(address), 4);
    case asTYPEID_DOUBLE:
        return std::string(static_cast<const char*>(address), 8);
    default:
        return "";
    }
}

// Reads one element text into the element at address; false on a float or
// double of the wrong length.
bool read_element(asIScriptEngine* engine, int type_id, void* address, const std::string& bytes) {
    if (type_id == string_type_id(engine)) {
        *static_cast<std::string*>(address) = bytes;
        return true;
    }
    if (type_id & type_id_handle) {
        auto*& slot = *static_cast<ProgramReference**>(address);
        ProgramReference* previous = slot;
        // The new reference is taken before the old one is dropped. With the same id in both,
        // releasing first could remove the last reference and make the host give up the object. A
        // number that fails to parse throws here, with the slot still unchanged.
        slot = acquire_program_reference(uint64_t(element_number(bytes)));
        release_program_reference(previous);
        return true;
    }
    asITypeInfo* type = plain_type(engine, type_id);
    const auto& sizes = host_registries().value_type_sizes;
    if (auto found = sizes.find(type); type && found != sizes.end()) {
        // The registered size must match exactly; with any other length the element keeps its
        // present value.
        if (bytes.size() == found->second) std::memcpy(address, bytes.data(), bytes.size());
        return true;
    }
    if (type && std::strcmp(type->GetName(), "array") == 0) {
        // A null array, written as "N", decodes to null and leaves the element as it was.
        // Otherwise the contents are assigned into the existing element and the temporary array is
        // released.
        CScriptArray* nested = decode_array_text(type, bytes.data(), bytes.size());
        if (nested) {
            script_array_assign(static_cast<CScriptArray*>(address), nested);
            script_array_release(nested);
        }
        return true;
    }
    if (type_id == asTYPEID_FLOAT || type_id == asTYPEID_DOUBLE) {
        if (bytes.size() != (type_id == asTYPEID_FLOAT ? 4u : 8u)) return false;
        std::memcpy(address, bytes.data(), bytes.size());
        return true;
    }
    if (type_id == asTYPEID_BOOL) {
        *static_cast<bool*>(address) = bytes == "1";
        return true;
    }
    const long long value = element_number(bytes);
    // Only as many bytes as the element type has are copied. On a little-endian machine these are
    // the low ones, so "300" read into a uint8 gives 300 - 256 = 44.
    std::memcpy(address, &value, size_t(engine->GetSizeOfPrimitiveType(type_id)));
    return true;
}

} // namespace

// Fills a record from a script value. A null address returns false with the record untouched; an
// unsupported type returns false with the record reset.
bool value_to_record(asIScriptEngine* engine, int type_id, const void* address, script_value& record) {
    // Indexed directly by the engine's type id, from void at 0 to double at 11, so the order must
    // follow the engine's numbering.
    static const int kinds[] = {value_none,  value_bool,   value_int8,   value_int16,  value_int32, value_int64,
                                value_uint8, value_uint16, value_uint32, value_uint64, value_float, value_double};
    if (address == nullptr) return false;
    record = script_value{};
    if (type_id == string_type_id(engine)) {
        const auto* text = static_cast<const std::string*>(address);
        record.kind = value_string;
        // The record borrows the string's bytes and does not own them; it is valid only while that
        // string lives unchanged.
        record.data = text->data();
        record.size = unsigned(text->size());
        return true;
    }
    if (type_id < asTYPEID_BOOL || type_id > asTYPEID_DOUBLE) return false;
    record.kind = kinds[type_id];
    switch (type_id) {
    case asTYPEID_BOOL:
        record.signed_value = *static_cast<const bool*>(address) ? 1 : 0;
        break;
    case asTYPEID_INT8:
        record.signed_value = *static_cast<const int8_t*>(address);
        break;
    case asTYPEID_INT16:
        record.signed_value = *static_cast<const int16_t*>(address);
        break;
    case asTYPEID_INT32:
        record.signed_value = *static_cast<const int32_t*>(address);
        break;
    case asTYPEID_INT64:
        record.signed_value = *static_cast<const int64_t*>(address);
        break;
    case asTYPEID_UINT8:
        record.unsigned_value = *static_cast<const uint8_t*>(address);
        break;
    case asTYPEID_UINT16:
        record.unsigned_value = *static_cast<const uint16_t*>(address);
        break;
    case asTYPEID_UINT32:
        record.unsigned_value = *static_cast<const uint32_t*>(address);
        break;
    case asTYPEID_UINT64:
        record.unsigned_value = *static_cast<const uint64_t*>(address);
        break;
    case asTYPEID_FLOAT:
        record.double_value = *static_cast<const float*>(address);
        break;
    default:
        record.double_value = *static_cast<const double*>(address);
        break;
    }
    return true;
}

// Converts a record to the destination's type, which need not match the record's kind. Integer
// targets use c and floating-point targets use x; a string target must already be a constructed
// std::string.
void record_to_value(asIScriptEngine* engine, int type_id, void* destination, const script_value& record) {
    const bool from_unsigned = unsigned_kind(record.kind);
    const bool from_double = record.kind == value_float || record.kind == value_double;
    // A floating-point record loses its fraction here, so 3.9 becomes 3 for an integer target.
    const long long c = from_unsigned ? (long long)record.unsigned_value
                        : from_double ? (long long)record.double_value
                                      : record.signed_value;
    const double x = from_unsigned ? double(record.unsigned_value)
                     : from_double ? record.double_value
                                   : double(record.signed_value);
    switch (type_id) {
    case asTYPEID_BOOL:
        *static_cast<bool*>(destination) = c != 0;
        return;
    // Signed and unsigned targets of one width share a case because narrowing keeps the same low
    // bits: -1 is stored as 0xFF, which reads as -1 or 255.
    case asTYPEID_INT8:
    case asTYPEID_UINT8:
        *static_cast<uint8_t*>(destination) = uint8_t(c);
        return;
    case asTYPEID_INT16:
    case asTYPEID_UINT16:
        *static_cast<uint16_t*>(destination) = uint16_t(c);
        return;
    case asTYPEID_INT32:
    case asTYPEID_UINT32:
        *static_cast<uint32_t*>(destination) = uint32_t(c);
        return;
    case asTYPEID_INT64:
        *static_cast<int64_t*>(destination) = c;
        return;
    case asTYPEID_UINT64:
        *static_cast<uint64_t*>(destination) = record.kind == value_uint64 ? record.unsigned_value : uint64_t(c);
        return;
    case asTYPEID_FLOAT:
        *static_cast<float*>(destination) = float(x);
        return;
    case asTYPEID_DOUBLE:
        *static_cast<double*>(destination) = x;
        return;
    default:
        if (type_id == string_type_id(engine))
            static_cast<std::string*>(destination)
                ->assign(record.data ? record.data : "", record.data ? record.size : 0);
    }
}

// Returns the shared holder of an id, creating it on first use, and counts one reference for the
// caller. Id 0 gives null. Each non-null result needs one release_program_reference.
ProgramReference* acquire_program_reference(uint64_t id) {
    if (id == 0) return nullptr;
    std::lock_guard lock(holder_mutex());
    ProgramReference*& holder = holders()[id];
    if (holder == nullptr) {
        holder = new ProgramReference;
        holder->id = id;
    }
    // Counted while the lock is held, so that a release on another thread cannot remove the holder
    // between the lookup and the increment.
    holder->count.fetch_add(1);
    return holder;
}

void release_program_reference(ProgramReference* holder) {
    if (holder == nullptr) return;
    {
        std::lock_guard lock(holder_mutex());
        // fetch_sub returns the count before the decrement: 2 means another reference remains, 1
        // means this was the last and the holder leaves the table.
        if (holder->count.fetch_sub(1) > 1) return;
        holders().erase(holder->id);
    }
    // The host is called after the lock is released, since its callback may come back to acquire
    // or release references and the mutex is not recursive. The holder is deleted last because its
    // id is still read here.
    release_program_id(holder->id);
    delete holder;
}

// Tells the host that an id is no longer held. Does nothing for id 0, without a callback or while
// the release function's index is negative; the callback's result is ignored.
void release_program_id(uint64_t id) {
    const zoq_scripting_host_callback callback = host_callback().load();
    const int release = release_function_index().load();
    if (id == 0 || callback == nullptr || release < 0) return;
    host_argument argument{};
    argument.value.kind = value_uint64;
    argument.value.unsigned_value = id;
    script_value result{};
    callback(unsigned(release), &argument, 1, &result);
}

// Needs no lock: the caller already holds a reference, so the count cannot reach zero meanwhile.
void program_reference_add_ref(asIScriptGeneric* generic) {
    static_cast<ProgramReference*>(generic->GetObject())->count.fetch_add(1);
}

void program_reference_release(asIScriptGeneric* generic) {
    release_program_reference(static_cast<ProgramReference*>(generic->GetObject()));
}

// The object is a bare id without a shared holder, so its destruction goes straight to the host.
// Clearing the slot first makes a repeated destruction harmless, as id 0 is ignored.
void held_destruct(asIScriptGeneric* generic) {
    auto* slot = static_cast<uint64_t*>(generic->GetObject());
    const uint64_t id = *slot;
    *slot = 0;
    release_program_id(id);
}

// Tells whether encode_array_text can carry an array type: elements may be primitives, strings,
// sized value types, handles to registered reference types, or arrays for which the same holds.
bool array_transportable_as_text(asIScriptEngine* engine, int type_id) {
    asITypeInfo* type = plain_type(engine, type_id);
    if (type == nullptr || std::strcmp(type->GetName(), "array") != 0) return false;
    const int element = type->GetSubTypeId();
    asITypeInfo* element_type = plain_type(engine, element);
    if (element & type_id_handle) return element_type && host_registries().reference_types.count(element_type);
    if (element >= asTYPEID_BOOL && element <= asTYPEID_DOUBLE) return true;
    if (element == string_type_id(engine)) return true;
    if (element_type && host_registries().value_type_sizes.count(element_type)) return true;
    // Handles nested arrays. The recursion ends at an element that is not an array, such as an
    // enum, which the name test above rejects.
    return array_transportable_as_text(engine, element);
}

// Writes "A", the count and a colon, then each element with its length. The numbers 7 and -12 give
// "A2:1:73:-12"; an array nested in another is one element, so {{1}} gives "A1:6:A1:1:1".
std::string encode_array_text(asIScriptEngine* engine, const CScriptArray* array) {
    if (array == nullptr) return "N";
    const asUINT count = script_array_size(array);
    std::string text = "A" + std::to_string(count) + ":";
    const int element = script_array_element_type_id(array);
    for (asUINT i = 0; i < count; i++)
        append_element(text, element_text(engine, element, script_array_at_const(array, i)));
    return text;
}

// Rebuilds an array from encode_array_text's form. The caller owns the returned reference. Text
// that is empty or does not start with "A" gives null, while malformed text after the "A" throws.
CScriptArray* decode_array_text(asITypeInfo* type, const char* text, size_t length) {
    const std::string whole(text ? text : "", text ? length : 0);
    if (whole.empty() || whole[0] != 'A') return nullptr;
    const size_t colon = whole.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("invalid array text");
    const long long count = element_number(whole.substr(1, colon - 1));
    // An element takes at least two bytes ("0:"), so a count above the text's length cannot be
    // true and is refused before memory is allocated for it.
    if (count < 0 || size_t(count) > whole.size()) throw std::out_of_range("invalid array text");
    CScriptArray* array = script_array_create_sized(type, asUINT(count));
    if (array == nullptr) return nullptr;
    asIScriptEngine* engine = type->GetEngine();
    const int element = script_array_element_type_id(array);
    size_t position = colon + 1;
    try {
        for (asUINT i = 0; i < asUINT(count); i++) {
            const size_t separator = whole.find(':', position);
            if (separator == std::string::npos) throw std::invalid_argument("invalid array text");
            const long long size = element_number(whole.substr(position, separator - position));
            // The bytes left after the separator bound the element's size. In "A2:1:73:-12" the
            // second separator is at 7 of 11 bytes, leaving 11 - 7 - 1 = 3, just enough for "-12".
            if (size < 0 || size_t(size) > whole.size() - separator - 1) throw std::out_of_range("invalid array text");
            if (!read_element(engine, element, script_array_at(array, i), whole.substr(separator + 1, size_t(size))))
                throw std::runtime_error("invalid floating-point array element size");
            position = separator + 1 + size_t(size);
        }
    } catch (...) {
        // The partly filled array is still owned here, so it is released before the exception goes
        // on to the caller.
        script_array_release(array);
        throw;
    }
    return array;
}

} // namespace zoq_subscripts
