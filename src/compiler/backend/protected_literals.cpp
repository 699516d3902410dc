#include "backend/protected_literals.h"

#include <set>

#include "backend/chacha20.h"
#include "backend/cpp_string_literal.h"
#include "backend/generation_context.h"
#include "zoq_literal_key.hpp"

namespace ZOQ::Compiler {
namespace {

constexpr size_t inline_prefix_size = 23; // "([]() -> const char* { "
constexpr size_t inline_suffix_size = 5;  // " }())"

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

// The text and its NUL, encoded here: the C++ compiler only copies the bytes,
// which keeps a long literal's build linear and fast.
std::string inline_form(const std::string& quoted, GenerationContext& context) {
    zoq_literal_key::Material material{};
    for (uint64_t& word : material) {
        const uint64_t upper = context.random.draw();
        word = upper << 32 | context.random.draw();
    }
    const unsigned layout = context.random.draw() & 7;
    std::string bytes = unquoted_cpp_bytes(quoted);
    bytes += '\0';
    const std::vector<uint8_t> stream =
        chacha20_keystream(zoq_literal_key::derive(material, layout), std::array<uint8_t, 12>{}, 0, bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(uint8_t(bytes[i]) ^ stream[i]);
    const std::string size = std::to_string(bytes.size());
    std::string words;
    for (uint64_t word : material) words += (words.empty() ? "" : ", ") + std::to_string(word) + "ull";
    const uint64_t check = zoq_literal_key::text_check(bytes.data(), bytes.size(), material, layout);
    return "([]() -> const char* { static constinit ::zoq_literal_detail::text<" + size +
           "> zoq_text{{{::zoq_literal_key::text_marker[0], ::zoq_literal_key::text_marker[1]}, " + size + "ull, " +
           std::to_string(layout) + "u, " + std::to_string(check) + "ull, {" + words + "}, {0}}, " +
           hex_escaped(bytes) + "}; return zoq_text.data(); }())";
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
    context.literal_table = nullptr;
    std::string form;
    try {
        form = emit_protected_literal(quoted, context);
    } catch (...) {
        context.literal_table = table;
        throw;
    }
    context.literal_table = table;
    const uint64_t index = table->literals.size();
    table->index_by_literal.emplace(quoted, index);
    table->literals.push_back(quoted);
    table->bodies.push_back(form.substr(inline_prefix_size, form.size() - inline_prefix_size - inline_suffix_size));
    return index;
}

std::string emit_literal_table_declarations(const GenerationContext& context) {
    if (!context.release) return "";
    return "extern const ::std::size_t " + table_name(context) + "_sizes[];\n" + literal_declarations_placeholder;
}

std::string emit_literal_tables(const ProtectedLiteralTable& table, const GenerationContext& context,
                                uint64_t glue_from) {
    if (!context.release) return "";
    std::string out;
    for (size_t i = 0; i < table.literals.size(); ++i) {
        if (i == glue_from) out += "#ifdef ZOQ_DYNAMIC_SCRIPTING\n";
        out += "const char* " + accessor_name(i, context) + "() { " + table.bodies[i] + " }\n";
    }
    if (glue_from < table.literals.size()) out += "#endif\n";
    std::string sizes;
    for (const std::string& quoted : table.literals)
        sizes += (sizes.empty() ? "" : ", ") + ("sizeof(" + quoted + ") - 1");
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
