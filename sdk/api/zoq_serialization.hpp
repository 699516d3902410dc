// ZOQ SDK: Tagged dictionary serialisation of the script API.
//
// Stream: the header 0E 16 07 04 00 00 00 00, then a dictionary body: uint32 entry count, then
// entries {key text, tagged value}. Texts are byte lengths in 7-bit groups (least significant
// first, high bit set while more follow), then the bytes. All numbers little-endian. Tags: 1 bool,
// 2 int8, 3 uint8, 4 int16, 5 uint16, 6 int32, 7 uint32, 8 int64, 9 uint64, 10 float, 11 double,
// 12 string, 13 dictionary, 14 array, 15 raw value (the type's declaration, a uint32 size and the
// value's bytes: the math value types; others are read and dropped), 16 json_object, 17 json_array
// (a null byte and the compact JSON text), 18 name_value_collection (a null byte, a uint32 pair
// count and the pairs' name and value texts), 19 script class object. The read-only legacy
// layout starts 0E 16 07 14.
// Script modules read and write the same bytes.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <typeindex>

// Declares the collection of the internet types, complete where the templates of tag 18 below
// are instantiated (the end of the unit).
using zoq_name_value_collection = class name_value_collection;

namespace zoq_serialization {

// serialize writes all eight bytes. deserialize compares the first four and starts its reader at
// byte 8, where the uint32 entry count of the outer dictionary stands.
inline constexpr char header[8] = {0x0E, 0x16, 0x07, 0x04, 0, 0, 0, 0};
// Differs from header only in the fourth byte, 14 instead of 04. In this layout the entry count
// follows at once in bytes 4 to 7, so its entries also begin at byte 8.
inline constexpr char legacy_header[4] = {0x0E, 0x16, 0x07, 0x14};
// Bounds the recursion of write_value and read_tagged on one thread. A writer that reaches it
// drops the value, while a reader gives up the whole stream.
inline constexpr int maximum_depth = 128;

// Thrown while a stream is being read and caught in deserialize, which turns it into a script
// exception. The text is a string literal at each throw, so nothing owns or frees it.
struct corrupt_data {
    const char* text;
};

// Script classes with the serialisation contract: constructible from a dictionary handle and
// convertible to one through opCast.
struct script_class {
    // The name goes into the stream after tag 19 and is the key by which the reader finds the
    // class again, so renaming a class makes its stored objects unreadable: they are dropped on
    // load.
    std::string name;
    zoq_handle<zoq_managed_object> (*create)(const zoq_handle<dictionary>&) = nullptr;
    zoq_handle<dictionary> (*to_dictionary)(zoq_managed_object&) = nullptr;
    void (*store_null)(var&) = nullptr; // a null handle of the class
};

// The map is built on the first call, so registrations that run during static initialization find
// it ready whatever the order of the units. The reader looks classes up here, by the name in the
// stream.
inline std::map<std::string, script_class>& classes_by_name() {
    static std::map<std::string, script_class> classes;
    return classes;
}
// The writer's side of the same registry, keyed by the exact dynamic type. An object whose class
// merely derives from a registered one is not found here.
inline std::map<std::type_index, script_class>& classes_by_type() {
    static std::map<std::type_index, script_class> classes;
    return classes;
}

// Fills both registries, so that what the writer can store under a name the reader can also
// create. The contract is tested at compile time: a class that lacks opCast or the dictionary
// constructor still compiles, but is not entered and gives false. Registering a name again
// replaces its entry.
template <class T>
bool register_script_class(const char* script_name) {
    if constexpr (
        requires(T & object) {
            { object.opCast() } -> std::convertible_to<zoq_handle<dictionary>>;
        } &&
        requires(const zoq_handle<dictionary>& source) { zoq_make_handle<T>(source); }) {
        script_class entry;
        entry.name = script_name;
        entry.create = [](const zoq_handle<dictionary>& source) {
            return zoq_handle<zoq_managed_object>(zoq_make_handle<T>(source).shared());
        };
        // The reference form of dynamic_cast throws std::bad_cast on a wrong type instead of
        // giving null. write_value picks the entry by the object's own typeid, so the cast matches
        // there.
        entry.to_dictionary = [](zoq_managed_object& object) -> zoq_handle<dictionary> {
            return dynamic_cast<T&>(object).opCast();
        };
        // Stores a null handle typed as T, not a plain empty value, so that the class of the null
        // is not lost when it is read back.
        entry.store_null = [](var& value) { value = zoq_handle<T>(); };
        classes_by_name()[entry.name] = entry;
        classes_by_type()[std::type_index(typeid(T))] = entry;
        return true;
    } else {
        (void)script_name;
        return false;
    }
}

// One counter for each thread, shared by writing and reading. Being thread_local, it lets threads
// serialize at the same time without counting each other's levels.
inline int& depth() {
    static thread_local int current = 0;
    return current;
}

// Takes one level for as long as the object lives and gives it back on every way out, exceptions
// included. ok must be tested by the caller: when it is false no level was taken and the
// destructor returns none.
struct nesting {
    bool ok;
    nesting() : ok(depth() < maximum_depth) {
        if (ok) depth()++;
    }
    // A copy would give the same level back twice and drive the counter below the true depth.
    nesting(const nesting&) = delete;
    ~nesting() {
        if (ok) depth()--;
    }
};

// Copies the bytes as they lie in memory, so the little-endian stream relies on a little-endian
// machine. reader::number is the exact counterpart; both need T to have the same size on either
// side.
template <class T>
void put_number(std::string& out, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}

// Writes the length in groups of seven bits, then the bytes. A length of 300 leaves 0x2C in the
// low group with 2 remaining, so the output is AC 02. The loop tests at its end so that an empty
// text still writes its one 00 byte.
inline void write_text(std::string& out, const std::string& text) {
    uint32 length = static_cast<uint32>(text.size());
    do {
        const unsigned char group = length & 0x7F;
        length >>= 7;
        out += static_cast<char>(length ? group | 0x80 : group);
    } while (length);
    out += text;
}

// The element types that arrays in dictionaries may have, with their tags and declarations.
template <class T>
struct element {
    static constexpr int tag = 0;
};
// Specializes element for one type. The tag must agree with the switch in read_primitive, and the
// declaration is the text that names the element type in a stored array, so changing either breaks
// existing streams.
#define ZOQ_SERIALIZATION_ELEMENT(type, number, declaration)                                                           \
    template <>                                                                                                        \
    struct element<type> {                                                                                             \
        static constexpr int tag = number;                                                                             \
        static constexpr const char* name = declaration;                                                               \
    };
ZOQ_SERIALIZATION_ELEMENT(bool, 1, "bool")
ZOQ_SERIALIZATION_ELEMENT(int8, 2, "int8")
ZOQ_SERIALIZATION_ELEMENT(uint8, 3, "uint8")
ZOQ_SERIALIZATION_ELEMENT(int16, 4, "int16")
ZOQ_SERIALIZATION_ELEMENT(uint16, 5, "uint16")
ZOQ_SERIALIZATION_ELEMENT(int32, 6, "int")
ZOQ_SERIALIZATION_ELEMENT(uint32, 7, "uint")
ZOQ_SERIALIZATION_ELEMENT(int64, 8, "int64")
ZOQ_SERIALIZATION_ELEMENT(uint64, 9, "uint64")
ZOQ_SERIALIZATION_ELEMENT(float, 10, "float")
ZOQ_SERIALIZATION_ELEMENT(double, 11, "double")
ZOQ_SERIALIZATION_ELEMENT(string, 12, "string")
#undef ZOQ_SERIALIZATION_ELEMENT

template <class F>
bool for_each_element_type(F&& f) {
    // Calls f with a null pointer of each type in turn; only the pointer's type matters and it
    // must not be dereferenced. The first call that returns true ends the walk, so f returns true
    // when it has handled its type and false to go on.
    return f(static_cast<bool*>(nullptr)) || f(static_cast<int8*>(nullptr)) || f(static_cast<uint8*>(nullptr)) ||
           f(static_cast<int16*>(nullptr)) || f(static_cast<uint16*>(nullptr)) || f(static_cast<int32*>(nullptr)) ||
           f(static_cast<uint32*>(nullptr)) || f(static_cast<int64*>(nullptr)) || f(static_cast<uint64*>(nullptr)) ||
           f(static_cast<float*>(nullptr)) || f(static_cast<double*>(nullptr)) || f(static_cast<string*>(nullptr));
}

void write_dictionary_body(std::string& out, const dictionary& source);

// Writes the tag and then the value, with no null byte between. write_value uses it for single
// values and write_array for each element, which is why every array element carries its own tag.
template <class T>
void write_element(std::string& out, const T& value) {
    out += static_cast<char>(element<T>::tag);
    if constexpr (std::is_same_v<T, string>)
        write_text(out, value.str());
    else if constexpr (std::is_same_v<T, bool>)
        out += static_cast<char>(value ? 1 : 0);
    else
        put_number(out, value);
}

// Writes tag 14, the element declaration, a null byte and, for an array that exists, the count and
// the tagged elements. An int array holding just 5 becomes 0E, 03 "int", 00, 01 00 00 00, 06, 05
// 00 00 00. A null array ends after null byte 1.
template <class T>
void write_array(std::string& out, const zoq_array<T>* array) {
    out += static_cast<char>(14);
    write_text(out, element<T>::name);
    out += static_cast<char>(array ? 0 : 1);
    if (!array) return;
    put_number<uint32>(out, array->length());
    for (uint i = 0; i < array->length(); i++) write_element(out, array->get(i));
}

// The value types written as their bytes (tag 15), under the declarations script modules give them.
template <class T>
struct raw_type;
template <>
struct raw_type<vector> {
    static constexpr const char* name = "vector";
};
template <>
struct raw_type<complex> {
    static constexpr const char* name = "complex";
};
template <class F>
bool for_each_raw_type(F&& f) {
    return f(static_cast<vector*>(nullptr)) || f(static_cast<complex*>(nullptr));
}

inline bool write_raw(std::string& out, const std::any& value) {
    return for_each_raw_type([&](auto* type) {
        using T = std::remove_pointer_t<decltype(type)>;
        // The bytes are copied out here and copied back in read_tagged without running a
        // constructor, which is only valid for trivially copyable types.
        static_assert(std::is_trivially_copyable_v<T>);
        // The pointer form of any_cast gives null when the stored type is not exactly T, so
        // nothing has been appended when the walk goes on to the next type.
        const T* raw = std::any_cast<T>(&value);
        if (!raw) return false;
        out += static_cast<char>(15);
        write_text(out, raw_type<T>::name);
        // The size lets a reader step over a type it does not know, and lets one that knows the
        // type check that its own layout has the same length.
        put_number(out, static_cast<uint32>(sizeof(T)));
        out.append(reinterpret_cast<const char*>(raw), sizeof(T));
        return true;
    });
}

// Tag 18. Templates, so that the collection type, declared after this header, is complete where
// they are instantiated.
template <class Collection>
bool write_name_values(std::string& out, const zoq_managed_object& object) {
    // The type test comes before any output, so a false result leaves out untouched and
    // write_value can go on to try the registered classes.
    const auto* collection = dynamic_cast<const Collection*>(&object);
    if (!collection) return false;
    const uint32 count = static_cast<uint32>(collection->size());
    out += static_cast<char>(18);
    out += static_cast<char>(0);
    put_number(out, count);
    for (uint32 i = 0; i < count; i++) {
        write_text(out, collection->name_at(i).str());
        write_text(out, collection->value_at(i).str());
    }
    return true;
}
template <class Collection>
bool make_null(var& value) {
    // The comma expression stores a null handle typed as Collection and then yields true, meaning
    // that a value was produced.
    return value = zoq_handle<Collection>(), true;
}
// Takes pairs that were already read from the stream, so a failure while the collection is built
// loses this value only and the reader still stands at the next entry.
template <class Collection>
bool make_name_values(const std::vector<std::pair<std::string, std::string>>& pairs, var& value) {
    try {
        auto collection = zoq_make_handle<Collection>();
        for (const auto& [name, text] : pairs) collection->add(string(name), string(text));
        value = zoq_handle<zoq_managed_object>(collection.shared());
        return true;
    } catch (const zoq_script_error&) {
        return false; // a runtime without the collection drops the value
    }
}

// Appends one value; false (with whatever was appended to be discarded) when it cannot be written.
// Tags 16 and 17: a JSON object or array as its compact text (defined after those classes).
inline bool write_json(std::string& out, const zoq_managed_object& object);
// A null handle of a class with a tag of its own: the tag and the null byte 1 (after those classes).
template <class Collection>
bool write_null(std::string& out, const std::type_info* type);
class reader;
inline bool read_json(reader& in, int tag, var& value);

// The value switch instantiates a reader and writer per element type: with the SDK object it is
// compiled there once, and the program's units call it.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline bool write_value [[gnu::used]] (std::string& out, const std::any& value, const std::type_info* handle_type) {
    // Plain values are tried first and return before a level is taken. any_cast matches the exact
    // stored type, so of the number types only int64, uint64 and double are recognized, and they
    // go out with tags 8, 9 and 11.
    if (const bool* b = std::any_cast<bool>(&value)) return write_element(out, *b), true;
    if (const int64* i = std::any_cast<int64>(&value)) return write_element(out, *i), true;
    if (const uint64* u = std::any_cast<uint64>(&value)) return write_element(out, *u), true;
    if (const double* d = std::any_cast<double>(&value)) return write_element(out, *d), true;
    if (const string* s = std::any_cast<string>(&value)) return write_element(out, *s), true;
    // From here the value may contain others, so a level is held for the rest of the call. The
    // limit also ends the recursion for a dictionary that reaches itself through a handle; the
    // value at the limit is left out by write_dictionary_body.
    nesting level;
    if (!level.ok) return false;
    if (const dictionary* d = zoq_held_by_value<dictionary>(value)) {
        out += static_cast<char>(13);
        out += static_cast<char>(0);
        write_dictionary_body(out, *d);
        return true;
    }
    if (const auto* handle = std::any_cast<zoq_handle<zoq_managed_object>>(&value)) {
        // A null handle has no object whose type could be asked, so the tag is chosen from the
        // handle type that the var reports.
        if (!*handle) return write_null<zoq_name_value_collection>(out, handle_type);
        if (const dictionary* d = dynamic_cast<const dictionary*>(handle->get())) {
            out += static_cast<char>(13);
            out += static_cast<char>(0);
            write_dictionary_body(out, *d);
            return true;
        }
        zoq_managed_object& object = **handle;
        // Both helpers return false before they append anything when the object is not theirs, so
        // they can be tried one after the other on the same output.
        if (write_json(out, object) || write_name_values<zoq_name_value_collection>(out, object)) return true;
        const auto found = classes_by_type().find(std::type_index(typeid(object)));
        if (found == classes_by_type().end()) return false;
        // The conversion runs before the tag is written; a class that gives a null dictionary
        // makes the whole value unwritable.
        const zoq_handle<dictionary> fields = found->second.to_dictionary(object);
        if (!fields) return false;
        out += static_cast<char>(19);
        write_text(out, found->second.name);
        out += static_cast<char>(0);
        write_dictionary_body(out, *fields);
        return true;
    }
    if (write_raw(out, value)) return true;
    // Arrays can be held by value or through a handle. A null array handle matches as well and is
    // written by write_array with its null byte set, so its element type survives.
    return for_each_element_type([&](auto* type) {
        using T = std::remove_pointer_t<decltype(type)>;
        if (const auto* array = zoq_held_by_value<zoq_array<T>>(value)) return write_array(out, array), true;
        if (const auto* handle = std::any_cast<zoq_handle<zoq_array<T>>>(&value))
            return write_array(out, handle->get()), true;
        return false;
    });
}
#else
// With ZOQ_STATIC_RUNTIME set to 2 this is a declaration only, and the definition has to come from
// another object at link time.
bool write_value(std::string& out, const std::any& value, const std::type_info* handle_type);
#endif

// Entries are collected in a separate buffer because the count stands before them and is known
// only at the end. With three keys of which one holds an unwritable value, the count written is 2
// and the third key does not appear.
inline void write_dictionary_body(std::string& out, const dictionary& source) {
    std::string entries;
    uint32 count = 0;
    const zoq_handle<zoq_array<string>> keys = source.get_keys();
    for (uint i = 0; i < keys->length(); i++) {
        // A fresh buffer for each value. write_value may return false after it has appended part
        // of a value, and skipping the entry then discards those bytes before they, or the key,
        // reach entries.
        std::string bytes;
        const var& value = source[(*keys)[i]];
        if (!write_value(bytes, value.native(), value.handle_type())) continue;
        write_text(entries, (*keys)[i].str());
        entries += bytes;
        count++;
    }
    put_number(out, count);
    out += entries;
}

class reader {
public:
    // Keeps a reference to the bytes, not a copy, so the string must outlive the reader. position
    // must not lie beyond the end: take subtracts it from the size, and the unsigned result would
    // wrap.
    reader(const std::string& bytes, std::size_t position) : bytes_(bytes), position_(position) {}
    // Gives a pointer to the next count bytes and moves past them; all other reads go through
    // here, so this is the one bounds check. It compares with the bytes that remain, since
    // position_ + count could overflow. With 20 bytes and position 12, a request for 9 throws
    // because 8 remain.
    const char* take(std::size_t count) {
        if (bytes_.size() - position_ < count) throw corrupt_data{"corrupt serialized data"};
        const char* at = bytes_.data() + position_;
        position_ += count;
        return at;
    }
    // Copies instead of casting the pointer, since a number may start at any byte and need not be
    // aligned for T.
    template <class T>
    T number() {
        T value;
        std::memcpy(&value, take(sizeof(T)), sizeof(T));
        return value;
    }
    uint8 byte() { return static_cast<uint8>(*take(1)); }
    // Reverses write_text: AC 02 gives 0x2C plus 2 shifted by 7, which is 300. Four groups supply
    // 28 bits, so the fifth adds only its low four bits and ends the length whatever its high bit
    // says.
    std::string text() {
        uint32 length = 0;
        for (int group = 0; group < 5; group++) {
            const uint8 b = byte();
            if (group == 4) {
                length |= uint32(b & 0x0F) << 28;
                break;
            }
            length |= uint32(b & 0x7F) << (7 * group);
            if (!(b & 0x80)) break;
        }
        // take checks the length against the remaining bytes before the string is built, so a
        // false length throws instead of allocating.
        return std::string(take(length), length);
    }

private:
    const std::string& bytes_;
    std::size_t position_;
};

zoq_handle<dictionary> read_dictionary_body(reader& in);

// Reads one tagged number or string into a var; false for other tags (nothing read then).
inline bool read_primitive(reader& in, int tag, var& value) {
    // Each case reads exactly the type that element gives the same tag. A new element type needs a
    // case here too, or its values would pass through to read_tagged as something else.
    switch (tag) {
    case 1:
        // Any byte other than 0 counts as true, though the writer produces only 0 and 1.
        value = in.byte() != 0;
        return true;
    case 2:
        value = in.number<int8>();
        return true;
    case 3:
        value = in.number<uint8>();
        return true;
    case 4:
        value = in.number<int16>();
        return true;
    case 5:
        value = in.number<uint16>();
        return true;
    case 6:
        value = in.number<int32>();
        return true;
    case 7:
        value = in.number<uint32>();
        return true;
    case 8:
        value = in.number<int64>();
        return true;
    case 9:
        value = in.number<uint64>();
        return true;
    case 10:
        value = in.number<float>();
        return true;
    case 11:
        value = in.number<double>();
        return true;
    case 12:
        value = string(in.text());
        return true;
    }
    return false;
}

// Reads the rest of a value whose tag was read; true when it produced a value the SDK can hold.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline bool read_tagged [[gnu::used]] (reader& in, int tag, var& value);
#else
bool read_tagged(reader& in, int tag, var& value);
#endif

// Consumes the tag byte. The result tells only whether value was filled: after false the stream
// still stands behind the whole value and reading can go on, while damage is reported by an
// exception.
inline bool read_value(reader& in, var& value) { return read_tagged(in, in.byte(), value); }

// Reads what follows the null byte. An absent array has no count, so nothing more is read and
// value gets a null handle of the array type T.
template <class T>
bool read_array(reader& in, var& value, bool present) {
    if (!present) return value = zoq_handle<zoq_array<T>>(), true;
    auto array = zoq_make_handle<zoq_array<T>>();
    array->resize(in.number<uint32>());
    for (uint i = 0; i < array->length(); i++) {
        // Elements of another type are read and leave the element as it was.
        const int tag = in.byte();
        var item;
        // The read comes first in the condition, so an element with an unexpected tag is consumed
        // all the same. Testing the tag first would leave its bytes in the stream and misplace
        // everything after it.
        if (read_tagged(in, tag, item) && tag == element<T>::tag) item.retrieve(array->element(i));
    }
    value = array;
    return true;
}

#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline bool read_tagged [[gnu::used]] (reader& in, int tag, var& value) {
    nesting level;
    // Throws where the writer returns false: a value that is not read has an unknown length, so
    // there is no place from which to continue.
    if (!level.ok) throw corrupt_data{"serialized data is nested too deeply"};
    // A tag outside 1 to 19 says nothing about how many bytes follow, so it cannot be skipped like
    // a known tag whose value is merely unusable.
    if (tag < 1 || tag > 19) throw corrupt_data{"corrupt serialized data"};
    if (read_primitive(in, tag, value)) return true;
    switch (tag) {
    case 13: {
        // Only the lowest bit of the null byte is looked at, here and in the cases below. A null
        // ends at this byte, with no body behind it.
        if (in.byte() & 1) return value = zoq_handle<dictionary>(), true;
        // Widens the handle to the managed object type, which is the form that write_value looks
        // for when the value is serialized again.
        value = zoq_handle<zoq_managed_object>(read_dictionary_body(in).shared());
        return true;
    }
    case 14: {
        // The element type is known only as text, so it is compared with each declaration in turn
        // until one selects the T for read_array.
        const std::string declaration = in.text();
        const bool present = !(in.byte() & 1);
        bool known = false, kept = false;
        for_each_element_type([&](auto* type) {
            using T = std::remove_pointer_t<decltype(type)>;
            if (declaration != element<T>::name) return false;
            known = true;
            kept = read_array<T>(in, value, present);
            return true;
        });
        // Arrays of an element type not listed are still read, element by element, because each
        // element has its own tag. The values are dropped and the result is false, but the stream
        // ends up behind the array.
        if (!known && present) {
            const uint32 count = in.number<uint32>();
            for (uint32 i = 0; i < count; i++) {
                var dropped;
                read_value(in, dropped);
            }
        }
        return kept;
    }
    case 15: {
        const std::string declaration = in.text();
        const uint32 size = in.number<uint32>();
        // Taken before the type is compared, so that the payload of an unknown declaration, or of
        // one with a different size, is passed over as well.
        const char* bytes = in.take(size);
        return for_each_raw_type([&](auto* type) {
            using T = std::remove_pointer_t<decltype(type)>;
            if (declaration != raw_type<T>::name || size != sizeof(T)) return false;
            T raw;
            std::memcpy(static_cast<void*>(&raw), bytes, sizeof(T));
            value = raw;
            return true;
        });
    }
    case 16:
    case 17:
        return read_json(in, tag, value);
    case 18: {
        if (in.byte() & 1) return make_null<zoq_name_value_collection>(value);
        std::vector<std::pair<std::string, std::string>> pairs;
        const uint32 count = in.number<uint32>();
        for (uint32 i = 0; i < count; i++) {
            // The name is read in a statement of its own because C++ does not fix the order in
            // which two arguments are evaluated; two reads inside one call could swap name and
            // text.
            std::string name = in.text();
            pairs.emplace_back(std::move(name), in.text());
        }
        return make_name_values<zoq_name_value_collection>(pairs, value);
    }
    // Only tag 19 gets here: read_primitive took 1 to 12, the cases above 13 to 18, and the range
    // check threw for the rest.
    default: {
        const std::string name = in.text();
        const bool present = !(in.byte() & 1);
        // The fields are read before the class is looked up, so an object of a class that is not
        // registered is consumed and dropped without disturbing the entries after it.
        const zoq_handle<dictionary> fields = present ? read_dictionary_body(in) : zoq_handle<dictionary>();
        const auto found = classes_by_name().find(name);
        if (found == classes_by_name().end()) return false;
        if (present)
            value = found->second.create(fields);
        else
            found->second.store_null(value);
        return true;
    }
    }
}
#endif

// Reads the count and then that many entries. Nested dictionaries and script objects come back
// here through read_tagged, which holds the nesting level; the outermost body is entered directly
// from deserialize.
inline zoq_handle<dictionary> read_dictionary_body(reader& in) {
    auto result = zoq_make_handle<dictionary>();
    const uint32 count = in.number<uint32>();
    for (uint32 i = 0; i < count; i++) {
        const string key(in.text());
        var value;
        // When the value could not be held, its key is left out too, instead of being stored with
        // an empty value.
        if (read_value(in, value)) (*result)[key] = value;
    }
    return result;
}

// Entries are a uint16 key length, the key, a tag byte and the value: 1 bool, 2 int64, 3 double, 4
// a string with a uint32 size. Key "a" with the string "xyz" is 01 00 61 04 03 00 00 00 78 79 7A.
// Unlike the current layout, cut data raises nothing: the entries read so far are returned.
inline zoq_handle<dictionary> read_legacy(const std::string& data) {
    auto result = zoq_make_handle<dictionary>();
    if (data.size() < 8) return result;
    uint32 count;
    std::memcpy(&count, data.data() + 4, 4);
    std::size_t at = 8;
    // Subtracts instead of adding so that a large n cannot overflow. This needs at to stay within
    // the data, which holds because at moves only over bytes that were tested first.
    auto has = [&](std::size_t n) { return data.size() - at >= n; };
    for (uint32 i = 0; i < count; i++) {
        if (!has(2)) break;
        uint16 length;
        std::memcpy(&length, data.data() + at, 2);
        at += 2;
        // The extra byte is the tag, which is read right after the key without a test of its own.
        if (!has(std::size_t(length) + 1)) break;
        const string key(data.substr(at, length));
        at += length;
        const int tag = static_cast<unsigned char>(data[at++]);
        if (tag == 1 && has(1))
            result->set(key, data[at++] != 0);
        else if (tag == 2 && has(8)) {
            int64 v;
            std::memcpy(&v, data.data() + at, 8);
            at += 8;
            result->set(key, v);
        } else if (tag == 3 && has(8)) {
            double v;
            std::memcpy(&v, data.data() + at, 8);
            at += 8;
            result->set(key, v);
        } else if (tag == 4 && has(4)) {
            uint32 size;
            std::memcpy(&size, data.data() + at, 4);
            at += 4;
            if (!has(size)) break;
            result->set(key, string(data.substr(at, size)));
            at += size;
        } else {
            // Reached for an unknown tag or for a value that is cut short. The length of the entry
            // is then unknown, so no later entry can be located.
            break;
        }
    }
    return result;
}

} // namespace zoq_serialization

// An empty dictionary becomes an empty string without a header, which deserialize reads back as an
// empty dictionary. One whose entries all turn out unwritable still gets the header and a count of
// 0, twelve bytes in all.
inline string dictionary::serialize() const {
    if (empty()) return string();
    std::string out(zoq_serialization::header, sizeof zoq_serialization::header);
    zoq_serialization::write_dictionary_body(out, *this);
    return out;
}

// The dictionary that data holds: empty for data in neither layout; corrupt data raises the script
// exception "corrupt serialized data".
inline zoq_handle<dictionary> deserialize(const string& data) {
    const std::string& bytes = data.str();
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), zoq_serialization::legacy_header, 4) == 0)
        return zoq_serialization::read_legacy(bytes);
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), zoq_serialization::header, 4) == 0) {
        try {
            zoq_serialization::reader in(bytes, 8);
            return zoq_serialization::read_dictionary_body(in);
        } catch (const zoq_serialization::corrupt_data& error) {
            // Damage is signalled by a C++ exception inside the reader and becomes a script
            // exception only here, so scripts can catch it. Anything read up to that point is
            // discarded.
            zoq_raise(error.text);
        }
    }
    return zoq_make_handle<dictionary>();
}

// ---------------------------------------------------------------------------------------------
// JSON objects and arrays of var values, their text form and parse_json


class json_object;
class json_array;

namespace zoq_json_detail {

// The container a var holds, or null.
template <class T>
zoq_handle<T> held(const var& value) {
    zoq_handle<T> result;
    value.retrieve(result);
    return result;
}

} // namespace zoq_json_detail

// A var@ converts to numbers and strings as its value does, and to the container it holds
// ("json_object@ o = value"). Only a var itself converts so: other objects do not become one.
template <class V, class T>
requires(std::is_same_v<V, var> &&
         (std::is_arithmetic_v<T> || std::is_same_v<T, string> || std::is_same_v<T, zoq_handle<json_object>> ||
          std::is_same_v<T, zoq_handle<json_array>>)) T zoq_handle_conversion(const V& value, std::type_identity<T>) {
    if constexpr (zoq_is_handle<T>::value)
        return zoq_json_detail::held<typename T::element_type>(value);
    else
        return static_cast<T>(value);
}

namespace zoq_json_detail {

// A stored value; a container held by value becomes a handle to a copy of it.
zoq_handle<var> make_value(var value);

// One element of a container as indexing yields it: read as a var (an empty one when missing),
// assigned through the container.
class element {
public:
    // found is the value at the time of indexing, null when there is none, and store is the way
    // back into the container. Creating an element therefore changes nothing; only an assignment
    // calls store.
    element(zoq_handle<var> found, std::function<void(var)> store)
        : found_(std::move(found)), store_(std::move(store)) {}
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, element>) element& operator=(T&& value) {
        store_(var(std::forward<T>(value)));
        return *this;
    }
    // Assigning one element to another copies the value into the container. The template above
    // excludes element, and a default assignment would only point this object at the other slot,
    // so a["x"] = b["y"] would store nothing.
    element& operator=(const element& other) {
        store_(other.value());
        return *this;
    }
    element(const element&) = default;
    template <class T>
    requires std::is_arithmetic_v<T>
    operator T() const { return static_cast<T>(value()); }
    operator string() const { return static_cast<string>(value()); }
    // A missing element becomes a new empty var, not a null handle. That var is not part of the
    // container, so changing it does not add an entry.
    operator zoq_handle<var>() const { return found_ ? found_ : make_value(var()); }
    operator zoq_handle<json_object>() const { return held<json_object>(value()); }
    operator zoq_handle<json_array>() const { return held<json_array>(value()); }
    var value() const { return found_ ? *found_ : var(); }
    // True only for a missing element. A stored JSON null has a handle to an empty var, so it
    // compares unequal to null while get_empty is true for both.
    bool operator==(std::nullptr_t) const { return !found_; }
    bool get_empty() const { return value().get_empty(); }
    bool get_is_integer() const { return value().get_is_integer(); }
    bool get_is_signed() const { return value().get_is_signed(); }
    bool get_is_numeric() const { return value().get_is_numeric(); }
    bool get_is_boolean() const { return value().get_is_boolean(); }
    bool get_is_string() const { return value().get_is_string(); }

private:
    zoq_handle<var> found_;
    std::function<void(var)> store_;
};

void write_text(std::string& out, const var& value, uint indent, int step, uint depth, bool escape_unicode);

} // namespace zoq_json_detail

template <>
struct zoq_var_view<zoq_json_detail::element> : std::true_type {
    static var get(const zoq_json_detail::element& value) { return value.value(); }
};

namespace zoq_json_detail {

// A new line and the blanks of a nesting level, when the text is indented.
inline void write_break(std::string& out, uint indent, int step, uint level) {
    if (indent == 0) return;
    out += '\n';
    // indent switches line breaks on, and step, when not negative, sets the width instead. Indent
    // 4 with step -1 puts 8 blanks at level 2; indent 1 with step 2 puts 6 at level 3. Step 0
    // breaks lines without any blanks.
    out.append(static_cast<size_t>(level) * static_cast<size_t>(step < 0 ? indent : step), ' ');
}

inline void write_string(std::string& out, const std::string& text, bool escape_unicode) {
    static const char digits[] = "0123456789abcdef";
    auto escape = [&](unsigned unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 15];
    };
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                escape(c);
            } else if (c >= 0x80 && escape_unicode) {
                const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                unsigned code = length == 1 ? 0xFFFD : c & (0x7F >> length);
                for (int k = 1; k < length; ++k)
                    code =
                        i + k < text.size() ? (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F) : 0xFFFD;
                // Moves to the last byte of the sequence, since the loop adds one more. The
                // minimum keeps i inside the text when the sequence is cut short.
                i += static_cast<size_t>(std::min<size_t>(length, text.size() - i)) - 1;
                // Code points above FFFF need two units. For 1F600 the offset is F600; its upper
                // part 3D gives D83D and its lower ten bits, 200, give DE00.
                if (code >= 0x10000) {
                    escape(0xD800 + ((code - 0x10000) >> 10));
                    escape(0xDC00 + ((code - 0x10000) & 0x3FF));
                } else {
                    escape(code);
                }
            } else {
                // Bytes from 0x80 up are copied as they are when escaping is off, so UTF-8 text
                // stays UTF-8.
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// Parses JSON text; errors are script exceptions naming the byte offset.
class parser {
public:
    // Keeps a view and no copy, so the text must live as long as the parser.
    explicit parser(std::string_view text) : text_(text) {}
    var document() {
        var value = parse_value(0);
        skip_blanks();
        // Blanks may follow the value, but a second value or stray text is an error, so "1 2"
        // fails.
        if (at_ != text_.size()) fail("unexpected text after the value");
        return value;
    }

private:
    // Limits the recursion of parse_value, which calls itself once for each level of nesting. It
    // is separate from the limit of the tagged format.
    static constexpr uint max_depth = 512;
    std::string_view text_;
    size_t at_ = 0;

    [[noreturn]] void fail(const char* what) const {
        // at_ is where the parser stands when it gives up. In strings the character has been
        // consumed by then, so the offset reported is the one after it.
        zoq_raise("invalid JSON at byte " + std::to_string(at_) + ": " + what);
    }
    void skip_blanks() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Blanks are skipped even when the answer is false, but c is consumed only on a match, so
    // callers can ask for one character after another.
    bool next_is(char c) {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    // Matches at the current position without skipping blanks, and does not look at what follows:
    // "trueish" matches "true", and the rest is refused by the caller that expects a separator or
    // the end.
    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    var parse_value(uint depth);
    var parse_number() {
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        auto digits = [&] {
            const size_t first = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ > first;
        };
        // Comes before the digits are consumed and after the sign, so 01 and -01 are refused while
        // 0, -0 and 0.5 pass.
        if (at_ < text_.size() && text_[at_] == '0' && at_ + 1 < text_.size() && text_[at_ + 1] >= '0' &&
            text_[at_ + 1] <= '9')
            fail("a number starts with 0");
        if (!digits()) fail("a number has no digits");
        // The spelling decides the type: 1 becomes an int64, whereas 1.0 and 1e2 become doubles
        // even though their values are whole.
        bool real = false;
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_, real = true;
            if (!digits()) fail("a fraction has no digits");
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_, real = true;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (!digits()) fail("an exponent has no digits");
        }
        const char *first = text_.data() + start, *last = text_.data() + at_;
        // Whole numbers take the first type that can hold them. 9223372036854775808 is one too
        // large for int64 and becomes a uint64; 18446744073709551616 is too large for that too and
        // goes on to be read as a double. Negative numbers skip the unsigned attempt.
        if (!real) {
            int64 signed_value;
            if (std::from_chars(first, last, signed_value).ec == std::errc()) return var(signed_value);
            uint64 unsigned_value;
            if (*first != '-' && std::from_chars(first, last, unsigned_value).ec == std::errc())
                return var(unsigned_value);
        }
        double real_value = 0;
        const auto parsed = std::from_chars(first, last, real_value);
        if (parsed.ec == std::errc::invalid_argument) fail("a number cannot be read");
        return var(real_value);
    }
    unsigned hex_unit() {
        if (at_ + 4 > text_.size()) fail("a \\u escape is cut short");
        unsigned unit = 0;
        const auto parsed = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, unit, 16);
        // from_chars stops at the first character that is no hex digit and still reports success,
        // so for 12G4 only the end pointer shows that two digits were read instead of four.
        if (parsed.ptr != text_.data() + at_ + 4) fail("a \\u escape holds no four hex digits");
        at_ += 4;
        return unit;
    }
    // Expects the opening quote to be consumed already and returns just behind the closing one.
    // Bytes from 0x80 up are copied unchanged, without a check that they form valid UTF-8.
    std::string parse_string() {
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) fail("a string is not closed");
            // Read as unsigned, since a signed char would make UTF-8 bytes negative and the test
            // below would take them for control characters.
            const unsigned char c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return out;
            if (c < 0x20) fail("a string holds a control character");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) fail("a string is not closed");
            const char e = text_[at_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = hex_unit();
                // A high surrogate must be followed directly by a second escape with a low one.
                // D83D DE00 joins as 10000 + (3D shifted by 10) + 200, which is 1F600. A half
                // alone is an error because it stands for no character that UTF-8 can encode.
                if (code >= 0xD800 && code < 0xDC00) {
                    if (!word("\\u")) fail("a high surrogate stands alone");
                    const unsigned low = hex_unit();
                    if (low < 0xDC00 || low > 0xDFFF) fail("a high surrogate stands alone");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code < 0xE000) {
                    fail("a low surrogate stands alone");
                }
                append_utf8(out, code);
                break;
            }
            default:
                fail("unknown escape in a string");
            }
        }
    }
    static void append_utf8(std::string& out, unsigned code) { out += zoq_utf8_detail::encode(code); }
};

// What JSON objects and arrays share: the escape switch and the text forms.
template <class Container>
class container : public zoq_managed_object {
public:
    bool escape_unicode = false;
    string stringify(uint indent = 0, int step = -1) const {
        std::string out;
        // The cast is valid because each container derives from container of itself. The flag is
        // passed down as an argument, so the outermost container decides for the whole text and
        // the flags of nested ones are not consulted.
        static_cast<const Container&>(*this).write(out, indent, step, 0, escape_unicode);
        return string(std::move(out));
    }
    void stringify(const zoq_handle<datastream>& stream, uint indent = 0, int step = -1) const {
        stream->write(stringify(indent, step));
    }
    bool get_escape_unicode() const { return escape_unicode; }
    void set_escape_unicode(bool value) { escape_unicode = value; }
};

} // namespace zoq_json_detail

// A JSON object: var values by key, in key order.
class json_object : public zoq_json_detail::container<json_object> {
public:
    json_object() = default;
    // Copies the map but not the values: both objects then hold handles to the same vars. Setting
    // a key afterwards replaces the handle in one object only. A null handle gives an empty
    // object.
    json_object(const zoq_handle<json_object>& other) {
        if (other) values_ = other->values_;
    }
    zoq_json_detail::element operator[](const string& key) const {
        // The function keeps a plain pointer to this object, so the element must not be used after
        // the object is gone. Unlike indexing a std::map, reading a missing key adds nothing.
        return zoq_json_detail::element(find(key), [this, key](var value) { set(key, value); });
    }
    zoq_handle<var> get_opIndex(const string& key) const { return (*this)[key]; }
    void set_opIndex(const string& key, const var& value) const { set(key, value); }
    // Each store makes a new var, so handles that were given out for the old value keep the old
    // value.
    void set(const string& key, const var& value) const { values_[key.str()] = zoq_json_detail::make_value(value); }
    zoq_handle<json_array> get_array(const string& key) const;
    zoq_handle<json_object> get_object(const string& key) const;
    // The default stands in for a missing key only. A key that holds JSON null gives a handle to
    // an empty var, so the default is not used.
    zoq_handle<var> get(const string& key, const zoq_handle<var>& default_value = nullptr) const {
        zoq_handle<var> found = find(key);
        return found ? found : default_value;
    }
    uint size() const { return static_cast<uint>(values_.size()); }
    void clear() const { values_.clear(); }
    void remove(const string& key) const { values_.erase(key.str()); }
    bool exists(const string& key) const { return values_.count(key.str()) != 0; }
    bool is_array(const string& key) const;
    // A missing key is not null: the key has to exist and hold an empty value.
    bool is_null(const string& key) const {
        zoq_handle<var> found = find(key);
        return found && found->get_empty();
    }
    bool is_object(const string& key) const;
    zoq_handle<zoq_array<string>> get_keys() const {
        auto keys = zoq_make_handle<zoq_array<string>>();
        for (const auto& entry : values_) keys->insert_last(string(entry.first));
        return keys;
    }
    void write(std::string& out, uint indent, int step, uint depth, bool escape) const {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : values_) {
            if (!first) out += ',';
            first = false;
            // Members sit one level deeper than the braces, and the closing brace returns to
            // depth. An empty object has no breaks at all and stays {} even when indented.
            zoq_json_detail::write_break(out, indent, step, depth + 1);
            zoq_json_detail::write_string(out, key, escape);
            out += indent ? ": " : ":";
            zoq_json_detail::write_text(out, *value, indent, step, depth + 1, escape);
        }
        if (!values_.empty()) zoq_json_detail::write_break(out, indent, step, depth);
        out += '}';
    }

private:
    // Mutable because the methods are const and still change the contents. A const object or
    // reference therefore gives no protection against set, remove or clear.
    mutable std::map<std::string, zoq_handle<var>> values_;
    zoq_handle<var> find(const string& key) const {
        const auto found = values_.find(key.str());
        return found == values_.end() ? zoq_handle<var>() : found->second;
    }
};

// A JSON array of var values.
class json_array : public zoq_json_detail::container<json_array> {
public:
    json_array() = default;
    // As with objects, the list is copied while the vars in it stay shared, and a null handle
    // gives an empty array.
    json_array(const zoq_handle<json_array>& other) {
        if (other) values_ = other->values_;
    }
    zoq_json_detail::element operator[](uint index) const {
        // Reading past the end yields an empty value and leaves the length alone; only an
        // assignment through the element makes the array grow.
        return zoq_json_detail::element(find(index), [this, index](var value) { set_opIndex(index, value); });
    }
    zoq_handle<var> get_opIndex(uint index) const { return (*this)[index]; }
    // Setting an index past the end fills the gap with nulls.
    void set_opIndex(uint index, const var& value) const {
        while (values_.size() <= index) values_.push_back(zoq_json_detail::make_value(var()));
        // The slot exists by now. Setting index 3 in an array of length 1 first appends three
        // nulls, and the last of them is replaced here.
        values_[index] = zoq_json_detail::make_value(value);
    }
    void add(const var& value) const { values_.push_back(zoq_json_detail::make_value(value)); }
    // The value at a path of member names and indexes, as in "[0].name" or "[2][1]"; null when
    // the path leads nowhere.
    zoq_handle<var> opCall(const string& path) const;
    zoq_handle<var> operator()(const string& path) const { return opCall(path); }
    // Appends the other array's values and gives a copy of the result, as a new object, so that a
    // script may keep it as a value or take a handle of it.
    zoq_handle<json_array> extend(const zoq_handle<json_array>& array) const {
        if (array) {
            // Copied first because a script may extend an array by itself, and inserting a
            // vector's own range into it would use iterators that the growth invalidates.
            const std::vector<zoq_handle<var>> added = array->values_;
            values_.insert(values_.end(), added.begin(), added.end());
        }
        auto copy = zoq_make_handle<json_array>();
        copy->values_ = values_;
        return copy;
    }
    zoq_handle<json_array> get_array(uint index) const { return zoq_json_detail::held<json_array>(value_at(index)); }
    zoq_handle<json_object> get_object(uint index) const { return zoq_json_detail::held<json_object>(value_at(index)); }
    uint length() const { return static_cast<uint>(values_.size()); }
    uint size() const { return length(); }
    bool get_empty() const { return values_.empty(); }
    void clear() const { values_.clear(); }
    void remove(uint index) const {
        // Removing is strict, whereas reads past the end give an empty value or a null handle.
        if (index >= values_.size()) zoq_raise("Index out of bounds");
        values_.erase(values_.begin() + index);
    }
    bool is_array(uint index) const { return static_cast<bool>(get_array(index)); }
    bool is_null(uint index) const { return index < values_.size() && values_[index]->get_empty(); }
    bool is_object(uint index) const { return static_cast<bool>(get_object(index)); }
    void write(std::string& out, uint indent, int step, uint depth, bool escape) const {
        out += '[';
        for (size_t i = 0; i < values_.size(); ++i) {
            if (i) out += ',';
            zoq_json_detail::write_break(out, indent, step, depth + 1);
            zoq_json_detail::write_text(out, *values_[i], indent, step, depth + 1, escape);
        }
        if (!values_.empty()) zoq_json_detail::write_break(out, indent, step, depth);
        out += ']';
    }

private:
    mutable std::vector<zoq_handle<var>> values_;
    // Hands out the stored var itself, while value_at gives a copy. Both accept any index.
    zoq_handle<var> find(uint index) const { return index < values_.size() ? values_[index] : zoq_handle<var>(); }
    var value_at(uint index) const { return index < values_.size() ? *values_[index] : var(); }
};

// Null both for a missing key and for a value of another kind, so is_array needs no test for the
// key.
inline zoq_handle<json_array> json_object::get_array(const string& key) const {
    zoq_handle<var> found = find(key);
    return found ? zoq_json_detail::held<json_array>(*found) : zoq_handle<json_array>();
}
inline zoq_handle<json_object> json_object::get_object(const string& key) const {
    zoq_handle<var> found = find(key);
    return found ? zoq_json_detail::held<json_object>(*found) : zoq_handle<json_object>();
}
inline bool json_object::is_array(const string& key) const { return static_cast<bool>(get_array(key)); }
inline bool json_object::is_object(const string& key) const { return static_cast<bool>(get_object(key)); }

inline zoq_handle<var> json_array::opCall(const string& path) const {
    // The walk starts at this array itself, put into a var so that the first step is handled like
    // all later ones. An empty path therefore yields the array.
    var current =
        var(zoq_handle<json_array>(zoq_owner<json_array>(zoq_shared_self().erased(), const_cast<json_array*>(this))));
    const std::string& text = path.str();
    size_t at = 0;
    while (at < text.size()) {
        // The path itself tells which kind is needed: a bracket requires an array and a name
        // requires an object. For "[0].name" the first round reads index 0 and moves to 3, and the
        // second skips the dot and looks up "name".
        zoq_handle<json_object> object = zoq_json_detail::held<json_object>(current);
        zoq_handle<json_array> array = zoq_json_detail::held<json_array>(current);
        if (text[at] == '[') {
            const size_t close = text.find(']', at);
            uint index = 0;
            if (close == std::string::npos || !array ||
                std::from_chars(text.data() + at + 1, text.data() + close, index).ptr != text.data() + close)
                return nullptr;
            // Tested here because get_opIndex would give an empty var for a missing index, and the
            // path would then seem to lead to a null.
            if (index >= array->length()) return nullptr;
            current = *array->get_opIndex(index);
            at = close + 1;
        } else {
            if (text[at] == '.') ++at;
            // npos is the largest size_t, so the minimum is the nearer separator and is npos only
            // when neither follows. substr then stops at the end of the text.
            const size_t end = std::min(text.find('.', at), text.find('[', at));
            if (!object || !object->exists(text.substr(at, end - at))) return nullptr;
            current = *object->get_opIndex(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end;
        }
    }
    // The result is a new var, so assigning to it does not change the tree.
    return zoq_json_detail::make_value(current);
}

namespace zoq_json_detail {

inline void write_text(std::string& out, const var& value, uint indent, int step, uint depth, bool escape_unicode) {
    const std::any& stored = value.native();
    char number[64];
    // to_chars ignores the locale and writes the shortest digits that read back as the same
    // number. A double of 1.0 is written as 1, so parsing the text again gives an int64.
    auto put_number = [&](auto n) { out.append(number, std::to_chars(number, number + sizeof(number), n).ptr); };
    if (!stored.has_value()) {
        out += "null";
    } else if (const bool* b = std::any_cast<bool>(&stored)) {
        out += *b ? "true" : "false";
    } else if (const int64* i = std::any_cast<int64>(&stored)) {
        put_number(*i);
    } else if (const uint64* u = std::any_cast<uint64>(&stored)) {
        put_number(*u);
    } else if (const double* d = std::any_cast<double>(&stored)) {
        if (std::isfinite(*d))
            put_number(*d);
        else
            out += "null"; // JSON has no infinities or NaN
    } else if (const string* t = std::any_cast<string>(&stored)) {
        write_string(out, t->str(), escape_unicode);
    } else if (zoq_handle<json_object> object = held<json_object>(value)) {
        // depth is passed on unchanged, because write adds the level for its members itself.
        object->write(out, indent, step, depth, escape_unicode);
    } else if (zoq_handle<json_array> array = held<json_array>(value)) {
        array->write(out, indent, step, depth, escape_unicode);
    } else {
        // Values with no JSON form, such as a dictionary, become null so that the text stays
        // valid.
        out += "null";
    }
}

inline var parser::parse_value(uint depth) {
    // The outermost value has depth 0, so a value inside 512 containers is accepted and one level
    // more raises an error.
    if (depth > max_depth) fail("the values nest too deep");
    skip_blanks();
    if (at_ >= text_.size()) fail("a value is missing");
    const char c = text_[at_];
    if (c == '{') {
        ++at_;
        auto object = zoq_make_handle<json_object>();
        // The empty object is settled before the loop, which insists on a name each time round.
        // That is why a comma before the closing brace is an error.
        if (next_is('}')) return var(object);
        do {
            skip_blanks();
            if (!next_is('"')) fail("a member name is missing");
            const std::string key = parse_string();
            if (!next_is(':')) fail("a ':' is missing");
            // set replaces an earlier value, so a name that occurs twice keeps the last one.
            object->set(key, parse_value(depth + 1));
        } while (next_is(','));
        if (!next_is('}')) fail("a '}' is missing");
        return var(object);
    }
    if (c == '[') {
        ++at_;
        auto array = zoq_make_handle<json_array>();
        if (next_is(']')) return var(array);
        // After a comma parse_value must find a value, so [1,] fails at the bracket with an
        // unexpected character.
        do array->add(parse_value(depth + 1));
        while (next_is(','));
        if (!next_is(']')) fail("a ']' is missing");
        return var(array);
    }
    if (c == '"') {
        ++at_;
        return var(string(parse_string()));
    }
    // Checked by whole words, after the cases that a single character decides. null gives an empty
    // var, which the containers store as a value like any other.
    if (word("true")) return var(true);
    if (word("false")) return var(false);
    if (word("null")) return var();
    if (c == '-' || (c >= '0' && c <= '9')) return parse_number();
    fail("unexpected character");
}

inline zoq_handle<var> make_value(var value) {
    // Containers are kept by handle, so that a handle taken from a stored value refers to the
    // stored container. The copy made here is shallow: its members are the same vars as in the
    // original.
    if (const json_object* object = zoq_held_by_value<json_object>(value.native()))
        value = var(zoq_make_handle<json_object>(*object));
    else if (const json_array* array = zoq_held_by_value<json_array>(value.native()))
        value = var(zoq_make_handle<json_array>(*array));
    return zoq_make_handle<var>(std::move(value));
}

} // namespace zoq_json_detail

// The value of a JSON text: an object or array as json_object@ or json_array@, or a plain value.
inline zoq_handle<var> parse_json(const string& payload) {
    return zoq_json_detail::make_value(zoq_json_detail::parser(payload.str()).document());
}
inline zoq_handle<var> parse_json(const zoq_handle<datastream>& stream) {
    if (!stream) zoq_raise("Null pointer access");
    return parse_json(stream->read());
}
// "parse_json(null)" means the stream form.
inline zoq_handle<var> parse_json(std::nullptr_t) { return parse_json(zoq_handle<datastream>()); }

namespace zoq_serialization {

inline bool write_json(std::string& out, const zoq_managed_object& object) {
    const auto* json = dynamic_cast<const json_object*>(&object);
    const auto* list = dynamic_cast<const json_array*>(&object);
    // Returns before anything is appended, as write_value relies on when it tries the name and
    // value collection next.
    if (!json && !list) return false;
    out += static_cast<char>(json ? 16 : 17);
    out += static_cast<char>(0);
    // stringify without arguments gives the compact form. The object's escape flag shapes this
    // text but is not stored, so the object read back has the flag off.
    write_text(out, (json ? json->stringify() : list->stringify()).str());
    return true;
}

// JSON text that does not parse, or that holds the other container, is corrupt data.
inline bool read_json(reader& in, int tag, var& value) {
    if (in.byte() & 1) {
        if (tag == 16) return value = zoq_handle<json_object>(), true;
        return value = zoq_handle<json_array>(), true;
    }
    // The text is taken from the stream in full before it is parsed.
    const std::string text = in.text();
    zoq_handle<var> parsed;
    try {
        parsed = parse_json(text);
    } catch (const zoq_script_error&) {
        // Replaces the parser's message with the one error of the format, so that callers of
        // deserialize see the same text for any damage of this kind.
        throw corrupt_data{"corrupt serialized data"};
    }
    // A text such as 5 parses well but holds no handle, and [1] under tag 16 holds the wrong
    // container. Both fail the test below.
    const auto* handle = std::any_cast<zoq_handle<zoq_managed_object>>(&parsed->native());
    const bool fits = handle && (tag == 16 ? dynamic_cast<const json_object*>(handle->get()) != nullptr
                                           : dynamic_cast<const json_array*>(handle->get()) != nullptr);
    if (!fits) throw corrupt_data{"corrupt serialized data"};
    value = *parsed;
    return true;
}

template <class Collection>
bool write_null(std::string& out, const std::type_info* type) {
    if (!type) return false;
    const auto found = classes_by_type().find(std::type_index(*type));
    // Registered classes come first and share tag 19, so their name has to follow the tag. The
    // other types are recognized by the tag alone. Zero means that the type has no tag, and the
    // entry is then left out.
    const int tag = found != classes_by_type().end() ? 19
                    : *type == typeid(dictionary)    ? 13
                    : *type == typeid(json_object)   ? 16
                    : *type == typeid(json_array)    ? 17
                    : *type == typeid(Collection)    ? 18
                                                     : 0;
    if (!tag) return false;
    out += static_cast<char>(tag);
    // The name stands between the tag and the null byte, in the order in which read_tagged expects
    // them; it needs the name to choose the class whose null handle it stores.
    if (tag == 19) write_text(out, found->second.name);
    out += static_cast<char>(1);
    return true;
}

} // namespace zoq_serialization
