// ZOQ SDK: Random generators and UUIDs (random, time-based and name-based).
#pragma once

#include <array>
#include <chrono>

// The runtime's entry points this header calls, declared indented: they are engine API entry
// points, not SDK names.
// clang-format off
extern "C" {
    int zoq_random_int(size_t count, void* const* args, void* result);
    int zoq_string_hash_md5(size_t count, void* const* args, void* result);
    int zoq_string_hash_sha1(size_t count, void* const* args, void* result);
}
// clang-format on

// Array random elements and shuffles draw from the engine's default generator.
inline int zoq_default_random_index(int upper) {
    int lower = 0, result = 0;
    void* args[] = {&lower, &upper};
    if (zoq_random_int(2, args, &result) != 0) zoq_raise("the default random generator failed");
    return result;
}

class uuid {
public:
    uuid() = default;
    uuid(const string& str) { parse(str); }
    string to_string() const {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (size_t i = 0; i < bytes_.size(); ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
            text += digits[bytes_[i] >> 4];
            text += digits[bytes_[i] & 15];
        }
        return string(std::move(text));
    }
    string get_str() const { return to_string(); }
    string opConv() const { return to_string(); }
    string opImplConv() const { return to_string(); }
    operator string() const { return to_string(); }
    void parse(const string& str) {
        if (!try_parse(str)) zoq_raise("invalid UUID text \"" + str.str() + "\"");
    }
    // The 8-4-4-4-12 hexadecimal form, optionally in braces.
    bool try_parse(const string& str) {
        std::string_view text = str.str();
        if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
        if (text.size() != 36) return false;
        std::array<unsigned char, 16> parsed{};
        size_t at = 0;
        for (size_t i = 0; i < parsed.size(); ++i) {
            if (at == 8 || at == 13 || at == 18 || at == 23) {
                if (text[at] != '-') return false;
                ++at;
            }
            const int high = hex_digit(text[at]), low = hex_digit(text[at + 1]);
            if (high < 0 || low < 0) return false;
            parsed[i] = static_cast<unsigned char>(high << 4 | low);
            at += 2;
        }
        bytes_ = parsed;
        return true;
    }
    int get_version() const { return bytes_[6] >> 4; }
    int get_variant() const {
        const int v = bytes_[8] >> 5;
        return (v & 6) == 6 ? v : (v & 4) ? 2 : 0;
    }
    bool get_is_null() const {
        return std::all_of(bytes_.begin(), bytes_.end(), [](unsigned char b) { return b == 0; });
    }
    bool opEquals(const uuid& other) const { return bytes_ == other.bytes_; }
    bool operator==(const uuid& other) const { return opEquals(other); }
    int opCmp(const uuid& other) const {
        const int order = std::memcmp(bytes_.data(), other.bytes_.data(), bytes_.size());
        return (order > 0) - (order < 0);
    }
    auto operator<=>(const uuid& other) const { return opCmp(other) <=> 0; }
    string get_bytes() const { return string(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()); }
    void set_bytes(const string& bytes) {
        if (bytes.str().size() != bytes_.size())
            zoq_raise("a UUID has 16 bytes, not " + std::to_string(bytes.str().size()));
        std::memcpy(bytes_.data(), bytes.str().data(), bytes_.size());
    }

    // Sets the version nibble and the RFC 4122 variant bits.
    void zoq_mark(int version) {
        bytes_[6] = static_cast<unsigned char>((bytes_[6] & 0x0F) | version << 4);
        bytes_[8] = static_cast<unsigned char>((bytes_[8] & 0x3F) | 0x80);
    }
    unsigned char* zoq_data() { return bytes_.data(); }

private:
    std::array<unsigned char, 16> bytes_{};
    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
};

namespace zoq_uuid_detail {

inline void random_fill(void* out, size_t size) {
    if (zoq_runtime_random_bytes(out, size) != 0) zoq_raise("the system's random source failed");
}

inline uuid from_text(const char* text) {
    uuid id;
    id.parse(text);
    return id;
}

// Name-based UUIDs (versions 3 and 5): the digest of the namespace's bytes and the name.
inline uuid from_name(const uuid& name_space, const string& name, int version) {
    const std::string input = name_space.get_bytes().str() + name.str();
    zoq_bind_text text{input.data(), input.size()};
    bool binary = true;
    void* args[] = {&text, &binary};
    zoq_bind_text_result digest{};
    const int status = version == 3 ? zoq_string_hash_md5(2, args, &digest) : zoq_string_hash_sha1(2, args, &digest);
    if (status != 0 || digest.size < 16) {
        zoq_runtime_free(digest.data);
        zoq_raise("the name digest failed");
    }
    uuid id;
    std::memcpy(id.zoq_data(), digest.data, 16);
    zoq_runtime_free(digest.data);
    id.zoq_mark(version);
    return id;
}

// 100-nanosecond intervals since the Gregorian reform, 1582-10-15.
inline uint64_t gregorian_time() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100) +
           0x01B21DD213814000ull;
}

// A time-based UUID: version 1 keeps the low time word first, version 6 the high one. The
// clock sequence and node are random (the node with its multicast bit set, as a random node must be).
inline uuid from_time(int version) {
    const uint64_t time = gregorian_time();
    uuid id;
    unsigned char* b = id.zoq_data();
    random_fill(b + 8, 8);
    b[10] |= 0x01;
    if (version == 1) {
        const uint32_t low = static_cast<uint32_t>(time);
        const uint16_t mid = static_cast<uint16_t>(time >> 32), high = static_cast<uint16_t>(time >> 48);
        for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(low >> (24 - 8 * i));
        b[4] = static_cast<unsigned char>(mid >> 8), b[5] = static_cast<unsigned char>(mid);
        b[6] = static_cast<unsigned char>(high >> 8), b[7] = static_cast<unsigned char>(high);
    } else {
        const uint64_t ordered = time << 4; // the 60 bits, highest first, then the version nibble's place
        for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(ordered >> (56 - 8 * i));
        b[6] = static_cast<unsigned char>((time >> 8) & 0x0F);
        b[7] = static_cast<unsigned char>(time);
    }
    id.zoq_mark(version);
    return id;
}

} // namespace zoq_uuid_detail

inline uuid uuid_generate_random() {
    uuid id;
    zoq_uuid_detail::random_fill(id.zoq_data(), 16);
    id.zoq_mark(4);
    return id;
}
inline uuid uuid_generate() { return uuid_generate_random(); }
inline uuid uuid_generate_time() { return zoq_uuid_detail::from_time(1); }
inline uuid uuid_generate_time_v6() { return zoq_uuid_detail::from_time(6); }
// Unix milliseconds in the first 48 bits, the rest random.
inline uuid uuid_generate_time_v7() {
    const uint64_t ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    uuid id;
    unsigned char* b = id.zoq_data();
    zoq_uuid_detail::random_fill(b + 6, 10);
    for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(ms >> (40 - 8 * i));
    id.zoq_mark(7);
    return id;
}
inline uuid uuid_create_from_name(const uuid& name_space, const string& name) {
    return zoq_uuid_detail::from_name(name_space, name, 3);
}
inline uuid uuid_create_from_name_sha1(const uuid& name_space, const string& name) {
    return zoq_uuid_detail::from_name(name_space, name, 5);
}
inline uuid uuid_namespace_dns() { return zoq_uuid_detail::from_text("6ba7b810-9dad-11d1-80b4-00c04fd430c8"); }
inline uuid uuid_namespace_url() { return zoq_uuid_detail::from_text("6ba7b811-9dad-11d1-80b4-00c04fd430c8"); }
inline uuid uuid_namespace_oid() { return zoq_uuid_detail::from_text("6ba7b812-9dad-11d1-80b4-00c04fd430c8"); }
inline uuid uuid_namespace_x500() { return zoq_uuid_detail::from_text("6ba7b814-9dad-11d1-80b4-00c04fd430c8"); }

// The default generator, which random(), random64(), random_float(), random_bool() and the
// arrays' random picks draw from: the runtime's own until a script sets an engine generator (its
// state then serves them; a null handle gives the runtime's own back) or asks for the default,
// which makes a seedable generator of it. The
// generator types are defined after this header, so these are templates on them. (Declared
// indented: the bindings generator takes a class at column 0 for one the SDK defines.)
// clang-format off
    class random_interface;
    class random_pcg;
// clang-format on
struct zoq_default_random {
    static zoq_owner<zoq_managed_object>& held() {
        static zoq_owner<zoq_managed_object> generator;
        return generator;
    }
    template <class G>
    static void choose(const zoq_handle<G>& generator) {
        zoq_runtime_set_default_generator(generator ? static_cast<zoq_engine_object*>(generator.get()) : nullptr);
        held() = generator.shared();
    }
};
template <class G>
void set_default_random(const zoq_handle<G>& rng) {
    zoq_default_random::choose(rng);
}
template <class R = random_interface, class Made = random_pcg>
zoq_handle<R> get_default_random() {
    if (!zoq_default_random::held()) zoq_default_random::choose(zoq_handle<R>(zoq_make_handle<Made>()));
    return zoq_handle<R>(zoq_owner_cast<R>(zoq_default_random::held()));
}

// Bytes of the system's secure random source.
inline string random_bytes(uint count) {
    std::string bytes(count, '\0');
    if (count) zoq_uuid_detail::random_fill(bytes.data(), count);
    return string(std::move(bytes));
}

// A character of the default generator between the first characters of the two texts.
inline string random_character(const string& a0, const string& a1) {
    const auto first = [](const string& text) {
        const std::vector<uint32> units = zoq_utf8_detail::units(text.str());
        if (units.empty() || units[0] > 0x10FFFF) zoq_raise("random_character needs two characters");
        return static_cast<int>(units[0]);
    };
    int lower = first(a0), upper = first(a1), result = 0;
    if (lower > upper) std::swap(lower, upper);
    void* args[] = {&lower, &upper};
    if (zoq_random_int(2, args, &result) != 0) zoq_raise("the default random generator failed");
    return string(zoq_utf8_detail::encode(static_cast<uint32>(result)));
}
