// ZOQ SDK: Tagged dictionary serialisation of the script API.
//
// Stream: the header 0E 16 07 04 00 00 00 00, then a dictionary body: uint32 entry count, then
// entries {key text, tagged value}. Texts are byte lengths in 7-bit groups (least significant
// first, high bit set while more follow), then the bytes. All numbers little-endian. Tags: 1 bool,
// 2 int8, 3 uint8, 4 int16, 5 uint16, 6 int32, 7 uint32, 8 int64, 9 uint64, 10 float, 11 double,
// 12 string, 13 dictionary, 14 array, 15 raw value, 16 json_object, 17 json_array,
// 18 name_value_collection, 19 script class object. The read-only legacy layout starts 0E 16 07 14.
// Script modules read and write the same bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <typeindex>

namespace zoq_serialization {

inline constexpr char header[8] = {0x0E, 0x16, 0x07, 0x04, 0, 0, 0, 0};
inline constexpr char legacy_header[4] = {0x0E, 0x16, 0x07, 0x14};
inline constexpr int maximum_depth = 128;

struct corrupt_data {
    const char* text;
};

// Script classes with the serialisation contract: constructible from a dictionary handle and
// convertible to one through opCast.
struct script_class {
    std::string name;
    zoq_handle<zoq_managed_object> (*create)(const zoq_handle<dictionary>&) = nullptr;
    zoq_handle<dictionary> (*to_dictionary)(zoq_managed_object&) = nullptr;
};

inline std::map<std::string, script_class>& classes_by_name() {
    static std::map<std::string, script_class> classes;
    return classes;
}
inline std::map<std::type_index, script_class>& classes_by_type() {
    static std::map<std::type_index, script_class> classes;
    return classes;
}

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
        entry.to_dictionary = [](zoq_managed_object& object) -> zoq_handle<dictionary> {
            return dynamic_cast<T&>(object).opCast();
        };
        classes_by_name()[entry.name] = entry;
        classes_by_type()[std::type_index(typeid(T))] = entry;
        return true;
    } else {
        (void)script_name;
        return false;
    }
}

inline int& depth() {
    static thread_local int current = 0;
    return current;
}

struct nesting {
    bool ok;
    nesting() : ok(depth() < maximum_depth) {
        if (ok) depth()++;
    }
    nesting(const nesting&) = delete;
    ~nesting() {
        if (ok) depth()--;
    }
};

template <class T>
void put_number(std::string& out, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}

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
    return f(static_cast<bool*>(nullptr)) || f(static_cast<int8*>(nullptr)) || f(static_cast<uint8*>(nullptr)) ||
           f(static_cast<int16*>(nullptr)) || f(static_cast<uint16*>(nullptr)) || f(static_cast<int32*>(nullptr)) ||
           f(static_cast<uint32*>(nullptr)) || f(static_cast<int64*>(nullptr)) || f(static_cast<uint64*>(nullptr)) ||
           f(static_cast<float*>(nullptr)) || f(static_cast<double*>(nullptr)) || f(static_cast<string*>(nullptr));
}

void write_dictionary_body(std::string& out, const dictionary& source);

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

template <class T>
void write_array(std::string& out, const zoq_array<T>* array) {
    out += static_cast<char>(14);
    write_text(out, element<T>::name);
    out += static_cast<char>(array ? 0 : 1);
    if (!array) return;
    put_number<uint32>(out, array->length());
    for (uint i = 0; i < array->length(); i++) write_element(out, array->get(i));
}

// Appends one value; false (with whatever was appended to be discarded) when it cannot be written.
inline bool write_value(std::string& out, const std::any& value) {
    if (const bool* b = std::any_cast<bool>(&value)) return write_element(out, *b), true;
    if (const int64* i = std::any_cast<int64>(&value)) return write_element(out, *i), true;
    if (const uint64* u = std::any_cast<uint64>(&value)) return write_element(out, *u), true;
    if (const double* d = std::any_cast<double>(&value)) return write_element(out, *d), true;
    if (const string* s = std::any_cast<string>(&value)) return write_element(out, *s), true;
    nesting level;
    if (!level.ok) return false;
    if (const dictionary* d = std::any_cast<dictionary>(&value)) {
        out += static_cast<char>(13);
        out += static_cast<char>(0);
        write_dictionary_body(out, *d);
        return true;
    }
    if (const auto* handle = std::any_cast<zoq_handle<zoq_managed_object>>(&value)) {
        if (!*handle) return false;
        if (const dictionary* d = dynamic_cast<const dictionary*>(handle->get())) {
            out += static_cast<char>(13);
            out += static_cast<char>(0);
            write_dictionary_body(out, *d);
            return true;
        }
        zoq_managed_object& object = **handle;
        const auto found = classes_by_type().find(std::type_index(typeid(object)));
        if (found == classes_by_type().end()) return false;
        const zoq_handle<dictionary> fields = found->second.to_dictionary(object);
        if (!fields) return false;
        out += static_cast<char>(19);
        write_text(out, found->second.name);
        out += static_cast<char>(0);
        write_dictionary_body(out, *fields);
        return true;
    }
    return for_each_element_type([&](auto* type) {
        using T = std::remove_pointer_t<decltype(type)>;
        if (const auto* array = std::any_cast<zoq_array<T>>(&value)) return write_array(out, array), true;
        if (const auto* handle = std::any_cast<zoq_handle<zoq_array<T>>>(&value))
            return write_array(out, handle->get()), true;
        return false;
    });
}

inline void write_dictionary_body(std::string& out, const dictionary& source) {
    std::string entries;
    uint32 count = 0;
    const zoq_handle<zoq_array<string>> keys = source.get_keys();
    for (uint i = 0; i < keys->length(); i++) {
        std::string bytes;
        if (!write_value(bytes, source.opForValue0(i).native())) continue;
        write_text(entries, (*keys)[i].str());
        entries += bytes;
        count++;
    }
    put_number(out, count);
    out += entries;
}

class reader {
public:
    reader(const std::string& bytes, std::size_t position) : bytes_(bytes), position_(position) {}
    const char* take(std::size_t count) {
        if (bytes_.size() - position_ < count) throw corrupt_data{"corrupt serialized data"};
        const char* at = bytes_.data() + position_;
        position_ += count;
        return at;
    }
    template <class T>
    T number() {
        T value;
        std::memcpy(&value, take(sizeof(T)), sizeof(T));
        return value;
    }
    uint8 byte() { return static_cast<uint8>(*take(1)); }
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
        return std::string(take(length), length);
    }

private:
    const std::string& bytes_;
    std::size_t position_;
};

zoq_handle<dictionary> read_dictionary_body(reader& in);

// Reads one tagged number or string into a var; false for other tags (nothing read then).
inline bool read_primitive(reader& in, int tag, var& value) {
    switch (tag) {
    case 1:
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
inline bool read_tagged(reader& in, int tag, var& value);

inline bool read_value(reader& in, var& value) { return read_tagged(in, in.byte(), value); }

template <class T>
bool read_array(reader& in, var& value, bool present) {
    if (!present) return value = zoq_handle<zoq_array<T>>(), true;
    auto array = zoq_make_handle<zoq_array<T>>();
    array->resize(in.number<uint32>());
    for (uint i = 0; i < array->length(); i++) {
        // Elements of another type are read and leave the element as it was.
        const int tag = in.byte();
        var item;
        if (read_tagged(in, tag, item) && tag == element<T>::tag) item.retrieve(array->element(i));
    }
    value = array;
    return true;
}

inline bool read_tagged(reader& in, int tag, var& value) {
    nesting level;
    if (!level.ok) throw corrupt_data{"serialized data is nested too deeply"};
    if (tag < 1 || tag > 19) throw corrupt_data{"corrupt serialized data"};
    if (read_primitive(in, tag, value)) return true;
    switch (tag) {
    case 13: {
        if (in.byte() & 1) return false;
        value = zoq_handle<zoq_managed_object>(read_dictionary_body(in).shared());
        return true;
    }
    case 14: {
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
        in.text();
        in.take(in.number<uint32>());
        return false;
    }
    case 16:
    case 17:
        if (!(in.byte() & 1)) in.text();
        return false;
    case 18: {
        if (in.byte() & 1) return false;
        const uint32 count = in.number<uint32>();
        for (uint32 i = 0; i < count; i++) in.text(), in.text();
        return false;
    }
    default: {
        const std::string name = in.text();
        if (in.byte() & 1) return false;
        const zoq_handle<dictionary> fields = read_dictionary_body(in);
        const auto found = classes_by_name().find(name);
        if (found == classes_by_name().end()) return false;
        value = found->second.create(fields);
        return true;
    }
    }
}

inline zoq_handle<dictionary> read_dictionary_body(reader& in) {
    auto result = zoq_make_handle<dictionary>();
    const uint32 count = in.number<uint32>();
    for (uint32 i = 0; i < count; i++) {
        const string key(in.text());
        var value;
        if (read_value(in, value)) (*result)[key] = value;
    }
    return result;
}

inline zoq_handle<dictionary> read_legacy(const std::string& data) {
    auto result = zoq_make_handle<dictionary>();
    if (data.size() < 8) return result;
    uint32 count;
    std::memcpy(&count, data.data() + 4, 4);
    std::size_t at = 8;
    auto has = [&](std::size_t n) { return data.size() - at >= n; };
    for (uint32 i = 0; i < count; i++) {
        if (!has(2)) break;
        uint16 length;
        std::memcpy(&length, data.data() + at, 2);
        at += 2;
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
            break;
        }
    }
    return result;
}

} // namespace zoq_serialization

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
            zoq_raise(error.text);
        }
    }
    return zoq_make_handle<dictionary>();
}
