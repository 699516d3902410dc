#include "backend/protected_literals.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "backend/chacha20.h"
#include "backend/cpp_string_literal.h"
#include "backend/generation_context.h"
#include "zoq_literal_key.hpp"

namespace ZOQ::Compiler {
namespace {

std::string table_name(const GenerationContext& context) {
    return context.scripting_api ? "__zoq_api_literals" : "__zoq_literals";
}

std::string hex_escaped(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    out.reserve(4 * bytes.size() + 2);
    for (unsigned char byte : bytes) out += "\\x", out += digits[byte >> 4], out += digits[byte & 15];
    return out + "\"";
}

// A literal's text and its NUL, encoded here: the C++ compiler only copies
// the bytes, which keeps a long literal's build linear and fast.
struct EncodedText {
    zoq_literal_key::Material material{};
    unsigned layout = 0;
    uint64_t check = 0;
    std::string bytes;
};

EncodedText encoded_text(const std::string& quoted, GenerationContext& context) {
    EncodedText text;
    context.random.begin_literal(quoted);
    for (uint64_t& word : text.material) {
        const uint64_t upper = context.random.draw();
        word = upper << 32 | context.random.draw();
    }
    text.layout = context.random.draw() & 7;
    text.bytes = unquoted_cpp_bytes(quoted);
    text.bytes += '\0';
    const std::vector<uint8_t> stream = chacha20_keystream(zoq_literal_key::derive(text.material, text.layout),
                                                           std::array<uint8_t, 12>{}, 0, text.bytes.size());
    for (size_t i = 0; i < text.bytes.size(); ++i) text.bytes[i] = char(uint8_t(text.bytes[i]) ^ stream[i]);
    text.check = zoq_literal_key::text_check(text.bytes.data(), text.bytes.size(), text.material, text.layout);
    return text;
}

std::string inline_form(const std::string& quoted, GenerationContext& context) {
    const EncodedText text = encoded_text(quoted, context);
    const std::string size = std::to_string(text.bytes.size());
    std::string words;
    for (uint64_t word : text.material) words += (words.empty() ? "" : ", ") + std::to_string(word) + "ull";
    return "([]() -> const char* { static constinit ::zoq_literal_detail::text<" + size +
           "> zoq_text{{{::zoq_literal_key::text_marker[0], ::zoq_literal_key::text_marker[1]}, " + size + "ull, " +
           std::to_string(text.layout) + "u, " + std::to_string(text.check) + "ull, {" + words + "}, {0}}, " +
           hex_escaped(text.bytes) + "}; return zoq_text.data(); }())";
}

// The text as table words: the head the SDK's `text_head` lays out (marker,
// size, layout, check, key material, state), then the bytes, least
// significant byte first, padded with zeros to whole words.
void append_table_words(const EncodedText& text, std::vector<uint64_t>& words) {
    words.insert(words.end(), std::begin(zoq_literal_key::text_marker), std::end(zoq_literal_key::text_marker));
    words.insert(words.end(), {uint64_t(text.bytes.size()), uint64_t(text.layout), text.check});
    words.insert(words.end(), text.material.begin(), text.material.end());
    words.push_back(0);
    for (size_t at = 0; at < text.bytes.size(); at += 8) {
        uint64_t word = 0;
        for (size_t i = 0; i < 8 && at + i < text.bytes.size(); ++i)
            word |= uint64_t(uint8_t(text.bytes[at + i])) << (8 * i);
        words.push_back(word);
    }
}

std::string accessor_name(uint64_t index, const GenerationContext& context) {
    return table_name(context) + "_" + std::to_string(index);
}

} // namespace

std::string emit_protected_literal(const std::string& quoted, GenerationContext& context) {
    if (!context.release || quoted == "\"\"") return quoted;
    const uint64_t index = protected_literal_index(quoted, context);
    if (index != no_literal_index) return "::" + accessor_name(index, context) + "()";
    return inline_form(quoted, context);
}

uint64_t protected_literal_index(const std::string& quoted, GenerationContext& context) {
    ProtectedLiteralTable* table = context.literal_table;
    if (!table || !context.release) return no_literal_index;
    if (auto found = table->index_by_literal.find(quoted); found != table->index_by_literal.end()) return found->second;
    const EncodedText text = encoded_text(quoted, context);
    const uint64_t index = table->literals.size();
    table->index_by_literal.emplace(quoted, index);
    table->literals.push_back(quoted);
    table->offsets.push_back(table->words.size());
    table->sizes.push_back(text.bytes.size() - 1);
    append_table_words(text, table->words);
    return index;
}

std::string emit_literal_table_declarations(const GenerationContext& context) {
    if (!context.release) return "";
    return "extern const ::std::size_t " + table_name(context) + "_sizes[];\n" + literal_declarations_placeholder;
}

// The words of entries [begin, end) as the data array `name`, and their accessors.
std::string table_definitions(const ProtectedLiteralTable& table, const GenerationContext& context, uint64_t begin,
                              uint64_t end, const std::string& name) {
    const uint64_t first = table.offsets[begin],
                   last = end < table.offsets.size() ? table.offsets[end] : table.words.size();
    std::string out = "unsigned long long " + name + "[] = {";
    char word[24];
    for (uint64_t at = first; at < last; ++at) {
        std::snprintf(word, sizeof word, "%s%#llxull",
                      at == first        ? ""
                      : (at - first) % 8 ? ", "
                                         : ",\n",
                      static_cast<unsigned long long>(table.words[at]));
        out += word;
    }
    out += "};\n";
    for (uint64_t i = begin; i < end; ++i)
        out += "const char* " + accessor_name(i, context) + "() { return ::zoq_literal_detail::table_text(" + name +
               " + " + std::to_string(table.offsets[i] - first) + "); }\n";
    return out;
}

std::string emit_literal_tables(const ProtectedLiteralTable& table, const GenerationContext& context,
                                uint64_t glue_from) {
    if (!context.release) return "";
    const uint64_t count = table.literals.size(), glue = std::min<uint64_t>(glue_from, count);
    std::string out;
    if (glue > 0) out += table_definitions(table, context, 0, glue, table_name(context) + "_data");
    if (glue < count)
        out += "#ifdef ZOQ_DYNAMIC_SCRIPTING\n" +
               table_definitions(table, context, glue, count, table_name(context) + "_glue_data") + "#endif\n";
    std::string sizes;
    for (uint64_t size : table.sizes) sizes += (sizes.empty() ? "" : ", ") + std::to_string(size);
    return out + "extern const ::std::size_t " + table_name(context) + "_sizes[] = {" + (sizes.empty() ? "0" : sizes) +
           "};\n";
}

void insert_literal_declarations(const ProtectedLiteralTable& table, std::string& text, const std::string& companion,
                                 const GenerationContext& context) {
    const std::string placeholder = literal_declarations_placeholder;
    const size_t at = text.find(placeholder);
    if (at == std::string::npos) return;
    const std::string prefix = "::" + table_name(context) + "_";
    std::set<uint64_t> used;
    for (const std::string* scanned : {static_cast<const std::string*>(&text), &companion}) {
        for (size_t found = scanned->find(prefix); found != std::string::npos;
             found = scanned->find(prefix, found + 1)) {
            size_t end = found + prefix.size();
            uint64_t index = 0;
            bool overflow = false;
            while (end < scanned->size() && (*scanned)[end] >= '0' && (*scanned)[end] <= '9') {
                overflow = overflow || index > (UINT64_MAX - 9) / 10;
                index = index * 10 + uint64_t((*scanned)[end++] - '0');
            }
            if (end > found + prefix.size() && end < scanned->size() && (*scanned)[end] == '(' && !overflow &&
                index < table.literals.size())
                used.insert(index);
        }
    }
    std::string declarations;
    for (uint64_t index : used) declarations += "const char* " + accessor_name(index, context) + "();\n";
    text.replace(at, placeholder.size(), declarations);
}

} // namespace ZOQ::Compiler
