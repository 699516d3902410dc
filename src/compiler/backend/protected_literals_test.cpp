#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <set>

#include "backend/chacha20.h"
#include "backend/cpp_string_literal.h"
#include "backend/generation_context.h"
#include "backend/protected_literals.h"
#include "zoq_literal_key.hpp"

namespace ZOQ::Compiler {
namespace {

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (uint8_t byte : bytes) out += "0123456789abcdef"[byte >> 4], out += "0123456789abcdef"[byte & 15];
    return out;
}

TEST(ProtectedLiterals, KeystreamMatchesTheChaCha20BlockVector) {
    std::array<uint8_t, 32> key;
    for (int i = 0; i < 32; ++i) key[i] = uint8_t(i);
    const std::array<uint8_t, 12> nonce{0, 0, 0, 9, 0, 0, 0, 0x4a, 0, 0, 0, 0};
    EXPECT_EQ(hex(chacha20_keystream(key, nonce, 1, 64)),
              "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
              "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e");
    EXPECT_EQ(hex(chacha20_keystream(key, nonce, 1, 70)).substr(0, 128), hex(chacha20_keystream(key, nonce, 1, 64)));
}

TEST(ProtectedLiterals, KeyDerivationUsesEveryLayout) {
    std::mt19937_64 random(1);
    zoq_literal_key::Material material;
    for (uint64_t& word : material) word = random();
    std::set<zoq_literal_key::Key> keys;
    for (unsigned layout = 0; layout < 8; ++layout) keys.insert(zoq_literal_key::derive(material, layout));
    EXPECT_EQ(keys.size(), 8u);
    static_assert(zoq_literal_key::derive(zoq_literal_key::Material{}, 3) == zoq_literal_key::Key{});
}

std::string unhex(const std::string& escaped) {
    std::string out;
    for (size_t at = 0; at + 4 <= escaped.size(); at += 4)
        out += char(std::stoi(escaped.substr(at + 2, 2), nullptr, 16));
    return out;
}

// The inline form carries the text encoded with the key its material derives
// and the head's check value; the characters themselves never appear in it.
TEST(ProtectedLiterals, InlineFormCarriesTheEncodedText) {
    GenerationContext release;
    release.release = true;
    const std::string form = cpp_string_literal("sec\"ret\n", release);
    const std::regex shape(
        R"re(^\(\[\]\(\) -> const char\* \{ static constinit ::zoq_literal_detail::text<9> zoq_text\{\{\{::zoq_literal_key::text_marker\[0\], ::zoq_literal_key::text_marker\[1\]\}, 9ull, ([0-7])u, (\d+)ull, \{((?:\d+ull(?:, )?){8})\}, \{0\}\}, "((?:\\x[0-9a-f]{2}){9})"\}; return zoq_text\.data\(\); \}\(\)\)$)re");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(form, match, shape)) << form;
    zoq_literal_key::Material material{};
    std::string words = match[3];
    for (uint64_t& word : material) {
        size_t used = 0;
        word = std::stoull(words, &used);
        words = words.substr(std::min(words.size(), used + 5));
    }
    const unsigned layout = unsigned(std::stoi(match[1]));
    const std::string encoded = unhex(match[4]);
    EXPECT_EQ(std::stoull(match[2]), zoq_literal_key::text_check(encoded.data(), encoded.size(), material, layout));
    const std::vector<uint8_t> stream = chacha20_keystream(zoq_literal_key::derive(material, layout), {}, 0, 9);
    std::string decoded = encoded;
    for (size_t i = 0; i < decoded.size(); ++i) decoded[i] = char(uint8_t(decoded[i]) ^ stream[i]);
    EXPECT_EQ(decoded, std::string("sec\"ret\n", 9));
}

TEST(ProtectedLiterals, QuotedLiteralsReadBackAsTheirBytes) {
    const std::string all = [] {
        std::string bytes;
        for (int byte = 1; byte < 256; ++byte) bytes += char(byte);
        return bytes;
    }();
    EXPECT_EQ(unquoted_cpp_bytes(quoted_cpp_bytes(all)), all);
    const std::pair<std::string, std::string> cases[] = {
        {R"("a\tb\\c\"d\'e\?")", "a\tb\\c\"d'e?"}, {R"("\0\12\1234")", std::string("\0\n", 2) + "S4"},
        {R"("\x41\x7ez" "\x42")", "A~zB"},         {R"("\u00e9\U0001F600")", "\xc3\xa9\xf0\x9f\x98\x80"},
        {R"("\a\b\f\v\r\n")", "\a\b\f\v\r\n"},
    };
    for (const auto& [quoted, bytes] : cases) EXPECT_EQ(unquoted_cpp_bytes(quoted), bytes) << quoted;
}

TEST(ProtectedLiterals, ProtectionOffOrEmptyLeavesTheLiteral) {
    GenerationContext debug;
    ProtectedLiteralTable table;
    debug.literal_table = &table;
    EXPECT_EQ(emit_protected_literal("\"a\"", debug), "\"a\"");
    EXPECT_EQ(protected_literal_index("\"a\"", debug), no_literal_index);
    EXPECT_EQ(emit_literal_table_declarations(debug), "");
    EXPECT_EQ(emit_literal_tables(table, debug), "");
    GenerationContext release;
    release.release = true;
    release.literal_table = &table;
    EXPECT_EQ(emit_protected_literal("\"\"", release), "\"\"");
    EXPECT_TRUE(table.literals.empty());
}

// The words of the data array `name` in `tables`.
std::vector<uint64_t> table_words(const std::string& tables, const std::string& name) {
    const size_t open = tables.find("unsigned long long " + name + "[] = {"), close = tables.find("};", open);
    std::vector<uint64_t> words;
    if (open == std::string::npos) return words;
    for (size_t at = tables.find('{', open) + 1; at < close;) {
        size_t used = 0;
        words.push_back(std::stoull(tables.substr(at, 20), &used, 16));
        EXPECT_EQ(tables.substr(at + used, 3), "ull");
        at = tables.find_first_not_of(", \n", at + used + 3);
    }
    return words;
}

// The text whose head starts at word `at`, checked and decoded as the SDK does.
std::string decoded_text(const std::vector<uint64_t>& words, size_t at) {
    if (at + 14 > words.size() || words[at] != zoq_literal_key::text_marker[0] ||
        words[at + 1] != zoq_literal_key::text_marker[1] || words[at + 13] != 0)
        return "(no head)";
    const uint64_t size = words[at + 2], layout = words[at + 3];
    zoq_literal_key::Material material;
    std::copy_n(words.begin() + long(at) + 5, 8, material.begin());
    std::string bytes;
    for (uint64_t i = 0; i < size; ++i) {
        const size_t word = at + 14 + i / 8;
        if (word >= words.size()) return "(cut)";
        bytes += char(words[word] >> (8 * (i % 8)));
    }
    if (words[at + 4] != zoq_literal_key::text_check(bytes.data(), size, material, layout)) return "(bad check)";
    const std::vector<uint8_t> stream =
        chacha20_keystream(zoq_literal_key::derive(material, unsigned(layout)), {}, 0, size);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(uint8_t(bytes[i]) ^ stream[i]);
    return bytes;
}

// Each entry's accessor hands out the text its head in the data array
// decodes to, NUL included; the sizes count the bytes without the NUL. The
// texts stand in the data only encoded.
TEST(ProtectedLiterals, TableHoldsEachLiteralOnceAsEncodedData) {
    GenerationContext context;
    context.release = true;
    context.random = LiteralRandomSource(7);
    ProtectedLiteralTable table;
    context.literal_table = &table;
    const std::string long_text(300, 'q');
    const std::vector<std::pair<std::string, std::string>> literals = {
        {"\"a\"", "a"},
        {R"("tab\there \"quoted\" \\ \x41\101")", "tab\there \"quoted\" \\ AA"},
        {R"("nul\0inside")", std::string("nul\0inside", 10)},
        {"\"seven77\"", "seven77"},
        {"\"" + long_text + "\"", long_text},
        {R"("\u00e9t\u00e9")", "\xc3\xa9t\xc3\xa9"},
    };
    for (size_t i = 0; i < literals.size(); ++i)
        EXPECT_EQ(emit_protected_literal(literals[i].first, context), "::__zoq_literals_" + std::to_string(i) + "()");
    EXPECT_EQ(emit_protected_literal("\"a\"", context), "::__zoq_literals_0()");
    EXPECT_EQ(table.literals.size(), literals.size());

    for (const uint64_t glue_from : {uint64_t(literals.size()), uint64_t(4), uint64_t(0)}) {
        SCOPED_TRACE(glue_from);
        const std::string tables = emit_literal_tables(table, context, glue_from);
        EXPECT_EQ(tables.find("seven77"), std::string::npos);
        EXPECT_EQ(tables.find("qqqq"), std::string::npos);
        const std::vector<uint64_t> data = table_words(tables, "__zoq_literals_data"),
                                    glue = table_words(tables, "__zoq_literals_glue_data");
        const size_t opened = tables.find("#ifdef ZOQ_DYNAMIC_SCRIPTING\n");
        EXPECT_EQ(opened == std::string::npos, glue_from == literals.size());
        for (size_t i = 0; i < literals.size(); ++i) {
            const bool glued = i >= glue_from;
            const std::string array = glued ? "__zoq_literals_glue_data" : "__zoq_literals_data";
            const std::string accessor = "const char* __zoq_literals_" + std::to_string(i) +
                                         "() { return ::zoq_literal_detail::table_text(" + array + " + ";
            const size_t at = tables.find(accessor);
            ASSERT_NE(at, std::string::npos) << tables;
            EXPECT_EQ(glued, opened != std::string::npos && at > opened);
            const size_t offset = std::stoul(tables.substr(at + accessor.size()));
            EXPECT_EQ(decoded_text(glued ? glue : data, offset), literals[i].second + '\0') << i;
        }
        std::string sizes;
        for (const auto& literal : literals)
            sizes += (sizes.empty() ? "" : ", ") + std::to_string(literal.second.size());
        EXPECT_NE(tables.find("extern const ::std::size_t __zoq_literals_sizes[] = {" + sizes + "};\n"),
                  std::string::npos);
    }
    context.scripting_api = true;
    EXPECT_EQ(emit_literal_table_declarations(context),
              "extern const ::std::size_t __zoq_api_literals_sizes[];\n// ZOQ protected literal declarations\n");
    EXPECT_EQ(emit_literal_tables(ProtectedLiteralTable{}, context),
              "extern const ::std::size_t __zoq_api_literals_sizes[] = {0};\n");
}

TEST(ProtectedLiterals, DeclarationsFollowTheReferences) {
    GenerationContext context;
    context.release = true;
    ProtectedLiteralTable table;
    table.literals.resize(6);
    std::string text = "a\n// ZOQ protected literal declarations\nx = ::__zoq_literals_5(); y = ::__zoq_literals_3() "
                       "+ ::__zoq_literals_sizes[0] + ::__zoq_literals_9() + ::__zoq_literals_2;";
    insert_literal_declarations(table, text, "::__zoq_literals_1()", context);
    EXPECT_EQ(text.substr(0, 2 + 3 * 32), "a\nconst char* __zoq_literals_1();\nconst char* __zoq_literals_3();\n"
                                          "const char* __zoq_literals_5();\n");
    std::string without = "no placeholder ::__zoq_literals_1()";
    insert_literal_declarations(table, without, "", context);
    EXPECT_EQ(without, "no placeholder ::__zoq_literals_1()");
    std::string unused = "// ZOQ protected literal declarations\nrest";
    insert_literal_declarations(table, unused, "", context);
    EXPECT_EQ(unused, "rest");
}

// Builds keep their texts: the literals' draws are those of std::mt19937, seeded
// with a number or a std::seed_seq, across twists and seedings in a row.
TEST(ProtectedLiterals, SeededTwisterDrawsAsTheStandardGenerator) {
    const auto same_draws = [](SeededTwister& ours, std::mt19937& standard, size_t draws) {
        for (size_t draw = 0; draw < draws; ++draw)
            if (ours() != standard()) return testing::AssertionFailure() << "draw " << draw;
        return testing::AssertionSuccess();
    };
    for (const uint32_t seed : {0u, 1u, 42u, 5489u, 0xffffffffu}) {
        SeededTwister ours(seed);
        std::mt19937 standard(seed);
        EXPECT_TRUE(same_draws(ours, standard, 2 * SeededTwister::size + 3)) << seed;
    }
    const std::array<uint32_t, 4> words[] = {
        {0, 0, 0, 0}, {42, 0x84222325u, 0xcbf29ce4u, 0}, {42, 0x84222325u, 0xcbf29ce4u, 1}, {~0u, ~0u, ~0u, ~0u}};
    SeededTwister ours(7);
    std::mt19937 standard(7);
    for (const size_t draws : {9, 700, 1}) // short runs between seedings, and one past a twist
        for (const std::array<uint32_t, 4>& seeded : words) {
            ours.seed(seeded);
            std::seed_seq sequence(seeded.begin(), seeded.end());
            standard.seed(sequence);
            EXPECT_TRUE(same_draws(ours, standard, draws)) << seeded[0] << ' ' << seeded[3] << ' ' << draws;
        }
}

TEST(ProtectedLiterals, SameSeedGivesTheSameTextsAndNoTableFreshOnes) {
    auto forms = [](std::optional<uint32_t> seed) {
        GenerationContext context;
        context.release = true;
        context.random = LiteralRandomSource(seed);
        return cpp_string_literal("hello", context) + cpp_string_literal("hello", context);
    };
    EXPECT_EQ(forms(42), forms(42));
    EXPECT_NE(forms(42), forms(43));
    const std::string twice = forms(std::nullopt);
    EXPECT_NE(twice.substr(0, twice.size() / 2), twice.substr(twice.size() / 2));
}

// Keyed by their text, a literal's table words and inline forms do not depend
// on the literals drawn before it, and equal literals' inline forms still differ.
TEST(ProtectedLiterals, KeysByTextFollowEachLiteralAlone) {
    auto table = [](bool by_text, const std::vector<std::string>& quoted) {
        GenerationContext context;
        context.release = true;
        context.random = LiteralRandomSource(42, by_text);
        ProtectedLiteralTable literals;
        context.literal_table = &literals;
        for (const std::string& literal : quoted) emit_protected_literal(literal, context);
        return table_words(emit_literal_tables(literals, context), "__zoq_literals_data");
    };
    auto forms = [](bool by_text, const std::vector<std::string>& before) {
        GenerationContext context;
        context.release = true;
        context.random = LiteralRandomSource(42, by_text);
        for (const std::string& text : before) cpp_string_literal(text, context);
        return std::pair{cpp_string_literal("hello", context), cpp_string_literal("hello", context)};
    };
    for (const bool by_text : {false, true}) {
        SCOPED_TRACE(by_text);
        const std::vector<uint64_t> alone = table(by_text, {"\"b\"", "\"c\""}),
                                    after = table(by_text, {"\"a\"", "\"b\"", "\"c\""});
        ASSERT_GT(after.size(), alone.size());
        EXPECT_EQ(std::equal(alone.begin(), alone.end(), after.end() - long(alone.size())), by_text);
        const auto [first, second] = forms(by_text, {"x"});
        EXPECT_NE(first, second);
        EXPECT_EQ(forms(by_text, {"x", "y"}) == forms(by_text, {"x"}), by_text);
    }
}

} // namespace
} // namespace ZOQ::Compiler
