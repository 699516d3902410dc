// Checks of SDK parts that generated programs reach without a script: protected literals against
// the ChaCha20 keystream of a zero key (RFC 8439 test vector), and the embedded-pack reader's
// rejection of inconsistent trailers, the tagged dictionary serialisation, and the layout of the
// contract shared with the script-module library.
#include "../serialization/mixed_dictionary.h"
#include "api/zoq.hpp"
#include "api/zoq_scripting_execution.hpp"
#include "sdk_test_checks.h"

#include <cstdio>

namespace {

void put(std::string& bytes, uint64 value, int count) {
    for (int i = 0; i < count; i++) bytes += static_cast<char>(value >> (8 * i));
}

// A file of one 10-byte pack "a" at offset 0, then its table and footer; edit() may break it.
std::string image(void (*edit)(std::string& table, uint64& count, uint64& table_offset, uint64& table_size)) {
    std::string file(10, 'p');
    std::string table;
    put(table, 1, 4);
    table += "a";
    put(table, 0, 8);
    put(table, 10, 8);
    uint64 count = 1, table_offset = file.size(), table_size = table.size();
    if (edit) edit(table, count, table_offset, table_size);
    file += table;
    file += "VIROVID1";
    put(file, 1, 4);
    put(file, count, 4);
    put(file, table_offset, 8);
    put(file, table_size, 8);
    return file;
}

zoq_pack_detail::pack_location find(const std::string& file, std::string_view name) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    uint64 count, table_offset, table_size;
    if (!zoq_pack_detail::valid_footer(bytes + file.size() - 32, file.size(), count, table_offset, table_size))
        return {};
    return zoq_pack_detail::find_in_table(bytes + table_offset, table_size, count, table_offset, name);
}

std::string hex(const string& bytes) {
    std::string text;
    char digits[4];
    for (unsigned char c : bytes.str()) std::snprintf(digits, sizeof digits, "%02x", c), text += digits;
    return text;
}

bool raises(const std::string& data, const std::string& text) {
    try {
        deserialize(string(data));
    } catch (const zoq_script_error& error) {
        return error.text() == text;
    }
    return false;
}

class Saved : public virtual ::zoq_managed_object {
public:
    using __zoq_script_type = Saved;
    struct __zoq_base_construct_tag {};
    explicit Saved(__zoq_base_construct_tag) {}
    void __zoq_construct(const zoq_handle<dictionary>& fields) { fields->get(string("v"), v); }
    void __zoq_finalize() {}
    zoq_handle<dictionary> opCast() {
        auto fields = zoq_make_handle<dictionary>();
        fields->set(string("v"), v);
        return fields;
    }
    int64 v = 0;
};
static const bool saved_serializable = zoq_serialization::register_script_class<Saved>("Saved");
static const bool string_not_serializable = zoq_serialization::register_script_class<zoq_array<int>>("int[]");

static_assert(offsetof(zoq_scripting_source_access, retain) == 8 &&
              offsetof(zoq_scripting_source_access, create_string) == 160);
static_assert(sizeof(zoq_scripting_execution_observer) == 64 && sizeof(zoq_scripting_stack_position) == 24);

void check_serialization() {
    check(saved_serializable && !string_not_serializable, "classes with the serialisation contract");
    dictionary empty;
    check(empty.serialize().str().empty(), "an empty dictionary serializes to nothing");
    dictionary one;
    one.set(string("a"), int64(1));
    check(hex(one.serialize()) == "0e16070400000000"
                                  "01000000"
                                  "0161"
                                  "08"
                                  "0100000000000000",
          "int64 entry bytes");
    dictionary array;
    array.set(string("x"), zoq_array<int>(zoq_var_list{zoq_list_items{}, 1, 2}));
    check(hex(array.serialize()) == "0e16070400000000"
                                    "01000000"
                                    "0178"
                                    "0e"
                                    "03696e74"
                                    "00"
                                    "02000000"
                                    "0601000000"
                                    "0602000000",
          "int array bytes");
    // Math value types as raw values (tag 15), in the layout script modules write for value types.
    dictionary raw;
    raw.set(string("v"), vector(1, 2, 3));
    raw.set(string("c"), complex(0.5f, -1));
    const std::string raw_hex = "0e16070400000000"
                                "02000000"
                                "0163"
                                "0f07636f6d706c657808000000"
                                "0000003f000080bf"
                                "0176"
                                "0f06766563746f720c000000"
                                "0000803f0000004000004040";
    check(hex(raw.serialize()) == raw_hex, "raw value bytes");
    const zoq_handle<dictionary> raw_back = deserialize(raw.serialize());
    vector v;
    complex c;
    check(raw_back->get(string("v"), v) && v == vector(1, 2, 3) && raw_back->get(string("c"), c) &&
              c == complex(0.5f, -1),
          "raw values read back");
    // A raw value of an unknown type or of another size is read in full and dropped; a name-value
    // collection comes back with its pairs in order.
    const std::string skipped_hex = "0e16070400000000"
                                    "04000000"
                                    "0178"
                                    "0f06436f6c6f75720400000003000000"
                                    "0179"
                                    "0f06766563746f720400000000000000"
                                    "016e"
                                    "1200020000000161017801620179"
                                    "0161"
                                    "0601000000";
    std::string skipped;
    for (std::size_t at = 0; at + 1 < skipped_hex.size(); at += 2)
        skipped += static_cast<char>(std::stoi(skipped_hex.substr(at, 2), nullptr, 16));
    const zoq_handle<dictionary> after = deserialize(string(skipped));
    int64 a_value = 0;
    check(!after->exists(string("x")) && !after->exists(string("y")) && after->get(string("a"), a_value) &&
              a_value == 1,
          "skipped raw values");
    zoq_handle<name_value_collection> pairs;
    check(after->get(string("n"), pairs) && pairs->size() == 2 && pairs->name_at(1) == string("b") &&
              pairs->value_at(1) == string("y"),
          "a name-value collection read back");
    dictionary with_pairs;
    with_pairs.set(string("n"), pairs);
    check(hex(with_pairs.serialize()) == "0e16070400000000"
                                         "01000000"
                                         "016e"
                                         "1200020000000161017801620179",
          "name-value collection bytes");

    dictionary all;
    all.set(string("s"), string("text"));
    all.set(string("d"), 2.5);
    all.set(string("b"), true);
    all.set(string("u"), uint64(18446744073709551615ull));
    all.set(string("nested"), zoq_make_handle<dictionary>());
    all.set(string("words"), zoq_array<string>(zoq_var_list{zoq_list_items{}, string("p"), string("q")}));
    auto object = zoq_make_handle<Saved>(zoq_make_handle<dictionary>());
    object->v = 77;
    all.set(string("object"), object);
    all.set(string("skipped"), zoq_make_handle<zoq_array<zoq_array<int>>>());
    const string bytes = all.serialize();
    const zoq_handle<dictionary> back = deserialize(bytes);
    string s;
    double d = 0;
    bool b = false;
    uint64 u = 0;
    zoq_handle<zoq_array<string>> words;
    zoq_handle<Saved> saved;
    zoq_handle<dictionary> nested;
    check(back->get(string("s"), s) && s == string("text") && back->get(string("d"), d) && d == 2.5 &&
              back->get(string("b"), b) && b && back->get(string("u"), u) && u == 18446744073709551615ull,
          "primitive values round trip");
    check(back->get(string("words"), words) && words->length() == 2 && (*words)[1] == string("q"),
          "string array round trip");
    check(back->get(string("object"), saved) && saved->v == 77, "script class round trip");
    check(back->get(string("nested"), nested) && nested->is_empty(), "nested dictionary round trip");
    check(!back->exists(string("skipped")) && back->get_size() == 7, "unwritable entries are left out");
    check(back->serialize() == bytes, "writing what was read gives the same bytes");

    check(deserialize(string())->is_empty() && deserialize(string("plain"))->is_empty(),
          "foreign data gives an empty dictionary");
    check(raises(std::string(zoq_serialization::header, 8), "corrupt serialized data"), "header alone is corrupt");
    std::string bad_tag = one.serialize().str();
    bad_tag[14] = 20;
    check(raises(bad_tag, "corrupt serialized data"), "tag 20 is corrupt");
    std::string deep(zoq_serialization::header, 8);
    for (int i = 0; i < 200; i++) deep += std::string("\x01\0\0\0\x01k\x0d\0", 8);
    check(raises(deep, "serialized data is nested too deeply"), "nesting beyond 128 levels");
    // Legacy layout: two whole entries, then a cut one.
    std::string legacy("\x0e\x16\x07\x14\x03\0\0\0", 8);
    legacy += std::string("\x01\0a\x02\x05\0\0\0\0\0\0\0", 12) + std::string("\x01\0b\x01\x01", 5) +
              std::string("\x01\0c\x03\0", 5);
    const zoq_handle<dictionary> old = deserialize(string(legacy));
    int64 a = 0;
    check(old->get_size() == 2 && old->get(string("a"), a) && a == 5 && old->get(string("b"), b) && b, "legacy layout");
    std::string long_length(zoq_serialization::header, 8);
    long_length += std::string("\x01\0\0\0\x01k\x0c\xff\xff\xff\xff\x1f", 13);
    check(raises(long_length, "corrupt serialized data"), "a fifth length byte gives four bits");

    std::string mixed;
    for (std::size_t at = 0; at + 1 < sizeof mixed_dictionary_hex; at += 2)
        mixed += static_cast<char>(std::stoi(std::string(mixed_dictionary_hex + at, 2), nullptr, 16));
    const zoq_handle<dictionary> shared = deserialize(string(mixed));
    int64 shared_integer = 0;
    double shared_number = 0;
    zoq_handle<Saved> shared_object;
    zoq_handle<dictionary> shared_nested;
    zoq_handle<zoq_array<string>> shared_words;
    check(shared->get_size() == 7 && shared->get(string("i"), shared_integer) && shared_integer == -5 &&
              shared->get(string("o"), shared_object) && shared_object->v == 77 &&
              shared->get(string("n"), shared_nested) && shared_nested->get(string("x"), shared_number) &&
              shared_number == 1.0 && shared->get(string("w"), shared_words) && (*shared_words)[1] == string("q"),
          "the stream that script modules read");
}

// Handles release their object once, however they end: at the end of a scope, set to null,
// assigned (to themselves too) or moved from. A released object sees the handle already empty.
struct counted {
    static inline int alive = 0;
    static inline const zoq_handle<counted>* watched = nullptr;
    static inline bool watched_empty = false;
    counted() { alive++; }
    ~counted() {
        alive--;
        if (watched) watched_empty = !*watched;
    }
};

void check_handle_release() {
    {
        zoq_handle<counted> a(std::make_shared<counted>()), b(std::make_shared<counted>());
        counted* first = a.get();
        zoq_handle<counted>& same = a; // as generated code reaches one variable through two names
        a = same;
        a = std::move(same);
        check(counted::alive == 2 && a.get() == first, "assigning a handle to itself keeps its object");
        a = b;
        check(counted::alive == 1 && a.get() == b.get() && a.shared().use_count() == 2, "copy assignment");
        zoq_handle<counted> c(std::make_shared<counted>());
        a = std::move(c);
        check(counted::alive == 2 && !c && a.shared().use_count() == 1, "move assignment releases the old object");
        counted::watched = &a;
        a = nullptr;
        check(counted::alive == 1 && counted::watched_empty, "null releases the object after the handle is empty");
        counted::watched = nullptr;
        zoq_handle<counted> moved(std::move(b));
        check(!b && moved && counted::alive == 1, "a moved handle hands over its object");
    }
    check(counted::alive == 0, "handles release their objects at the end of their scope");
}

// "protected text" and its NUL encoded with the first keystream block of ChaCha20 with a zero
// key (zero material, layout 0), zero nonce and counter 0.
#define PROTECTED_TEXT "\x06\xca\x8f\xd9\xc5\x92\x49\xf5\x24\x7d\x1e\x80\x2b\xf2\xbd"
#define PROTECTED_TEXT_HEAD                                                                                            \
    {                                                                                                                  \
        {zoq_literal_key::text_marker[0], zoq_literal_key::text_marker[1]}, 15, 0,                                     \
            zoq_literal_key::text_check(PROTECTED_TEXT, 15, {}, 0), {}, {                                              \
            0                                                                                                          \
        }                                                                                                              \
    }

// A literal's accessor in the shape of generated code.
const char* protected_text() {
    static constinit zoq_literal_detail::text<15> literal{PROTECTED_TEXT_HEAD, PROTECTED_TEXT};
    return literal.data();
}

// Read by the first dynamic initialiser of the program, as a script global's initialiser does.
[[gnu::init_priority(101)]] const std::string text_before_main = protected_text();

} // namespace

// A head that looks like a literal's but whose check value does not match: nothing decodes it.
// Of external linkage, so that its reads do not fold to the initial bytes.
struct forged_text {
    zoq_literal_detail::text_head head;
    char bytes[sizeof("forged text")];
} forged_literal{{{zoq_literal_key::text_marker[0], zoq_literal_key::text_marker[1]},
                  sizeof("forged text"),
                  0,
                  zoq_literal_key::text_check("forged text", sizeof("forged text"), {}, 0) + 1,
                  {},
                  {0}},
                 "forged text"};

int main() {
    check_serialization();
    check_handle_release();
    check(text_before_main == std::string("prot") + "ected text", "a protected literal read before main");
    check(std::string(protected_text()) == std::string("prot") + "ected text", "protected literal round trip");
    check(std::string(forged_literal.bytes) == "forged text" && forged_literal.head.state == 0,
          "a forged literal head left alone");
    // Threads that reach a literal first at once all read its decoded text.
    static constinit zoq_literal_detail::text<15> shared_text{PROTECTED_TEXT_HEAD, PROTECTED_TEXT};
    std::atomic<int> decoded_reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; i++)
        readers.emplace_back(
            [&] { decoded_reads += std::string(shared_text.data()) == std::string("prot") + "ected text"; });
    for (std::thread& reader : readers) reader.join();
    check(decoded_reads == 8, "a protected literal that threads decode at once");

    // Layout 0: key word k is w[k] rotated by bits 58..63 of w[4 + (k + 1) % 4], xor w[4 + k].
    const auto key = zoq_literal_key::derive({1, 2, 3, 4, uint64(5) << 58, 0, 0, 0}, 0);
    check(key[0] == 1 && key[7] == (5 << 2) && key[8] == 2 && key[16] == 3 && key[24] == (4 << 5),
          "key words of layout 0");

    check(find(image(nullptr), "a").found && find(image(nullptr), "a").size == 10, "pack found by name");
    check(find(image(nullptr), "").found, "first pack for an empty name");
    check(!find(image(nullptr), "b").found, "unknown pack name");
    check(!find("short", "a").found && !find(std::string(31, 'x'), "a").found, "file below the footer size");
    using editor = void (*)(std::string&, uint64&, uint64&, uint64&);
    const editor broken[] = {
        [](std::string&, uint64&, uint64& offset, uint64&) { offset = 1u << 20; }, // table outside the file
        [](std::string&, uint64&, uint64&, uint64& size) { size += 40; },          // table runs into the footer
        [](std::string&, uint64& count, uint64&, uint64&) { count = 2; },          // entries beyond the table
        [](std::string& table, uint64&, uint64&, uint64&) { table[5] = 11; },      // pack starts after the table
        [](std::string& table, uint64&, uint64&, uint64&) { table[13] = 11; },     // pack runs into the table
    };
    for (editor edit : broken) check(!find(image(edit), "a").found, "inconsistent trailer rejected");
    std::string bad_magic = image(nullptr);
    bad_magic[bad_magic.size() - 32] = 'X';
    check(!find(bad_magic, "a").found, "bad magic rejected");
    std::string bad_version = image(nullptr);
    bad_version[bad_version.size() - 24] = 2;
    check(!find(bad_version, "a").found, "bad version rejected");

    std::printf(failures ? "%d failures\n" : "sdk checks passed\n", failures);
    return failures ? 1 : 0;
}
