// Checks of SDK parts that generated programs reach without a script: protected literals against
// the ChaCha20 keystream of a zero key (RFC 8439 test vector), and the embedded-pack reader's
// rejection of inconsistent trailers.
#include "api/zoq.hpp"

#include <cstdio>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAIL: %s\n", what);
        failures++;
    }
}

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
    if (!zoq_pack_detail::valid_footer(bytes + file.size() - 32, file.size(), count, table_offset, table_size)) return {};
    return zoq_pack_detail::find_in_table(bytes + table_offset, table_size, count, table_offset, name);
}

} // namespace

int main() {
    // The first keystream block of ChaCha20 with a zero key, zero nonce and counter 0.
    static constexpr ::zoq_protected_literal<sizeof("protected text"), 0> literal{
        "protected text", "\x76\xb8\xe0\xad\xa0\xf1\x3d\x90\x40\x5d\x6a\xe5\x53\x86\xbd\x28",
        ::std::array<::std::uint64_t, 8>{0, 0, 0, 0, 0, 0, 0, 0}};
    static const auto decoded = literal.decode();
    check(std::string(decoded.data()) == std::string("prot") + "ected text", "protected literal round trip");

    unsigned char key[32];
    const uint64 words[8] = {1, 2, 3, 4, uint64(5) << 58, 0, 0, 0};
    zoq_literal_detail::derive_key(words, 0, key);
    check(key[0] == (((1u << 5) & 0xFF) ^ 0) && key[8] == 2 && key[16] == 3 && key[24] == (4 ^ (5ull << 58 & 0xFF)),
          "key words of layout 0");

    check(find(image(nullptr), "a").found && find(image(nullptr), "a").size == 10, "pack found by name");
    check(find(image(nullptr), "").found, "first pack for an empty name");
    check(!find(image(nullptr), "b").found, "unknown pack name");
    check(!find("short", "a").found && !find(std::string(31, 'x'), "a").found, "file below the footer size");
    using editor = void (*)(std::string&, uint64&, uint64&, uint64&);
    const editor broken[] = {
        [](std::string&, uint64&, uint64& offset, uint64&) { offset = 1u << 20; },             // table outside the file
        [](std::string&, uint64&, uint64&, uint64& size) { size += 40; },                      // table runs into the footer
        [](std::string&, uint64& count, uint64&, uint64&) { count = 2; },                      // entries beyond the table
        [](std::string& table, uint64&, uint64&, uint64&) { table[5] = 11; },                  // pack starts after the table
        [](std::string& table, uint64&, uint64&, uint64&) { table[13] = 11; },                 // pack runs into the table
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
