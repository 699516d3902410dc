#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ZOQ::Compiler {

struct GenerationContext;

// The literals of one main-unit emission: one accessor per distinct quoted
// literal, indices in order of first request. Each entry's encoded text is
// data: its words start at its offset in `words`.
struct ProtectedLiteralTable {
    std::unordered_map<std::string, uint64_t> index_by_literal;
    std::vector<std::string> literals;
    std::vector<uint64_t> offsets; // of each entry in `words`
    std::vector<uint64_t> sizes;   // bytes of each literal, without the NUL
    std::vector<uint64_t> words;
};

inline constexpr uint64_t no_literal_index = UINT64_MAX;
inline constexpr const char* literal_declarations_placeholder = "// ZOQ protected literal declarations\n";

// The expression that yields the characters of quoted literal `quoted`: the
// literal itself when protection is off or it is empty, an accessor of the
// current table, or a self-contained decoding expression.
std::string emit_protected_literal(const std::string& quoted, GenerationContext& context);

// Index of `quoted` in the current table, added when new; no_literal_index
// without a table or protection.
uint64_t protected_literal_index(const std::string& quoted, GenerationContext& context);

// The size-table declaration and the placeholder line; empty without protection.
std::string emit_literal_table_declarations(const GenerationContext& context);

// The table's data arrays of encoded texts, an accessor per entry that hands
// out its text, and the size table; empty without protection. The entries
// from `glue_from` on serve only the host glue: their data and accessors are
// defined under its "#ifdef ZOQ_DYNAMIC_SCRIPTING", so that other builds skip
// them.
std::string emit_literal_tables(const ProtectedLiteralTable& table, const GenerationContext& context,
                                uint64_t glue_from = UINT64_MAX);

// Replaces the placeholder line of `text` by declarations of the accessors
// that `text` or `companion` refer to.
void insert_literal_declarations(const ProtectedLiteralTable& table, std::string& text, const std::string& companion,
                                 const GenerationContext& context);

} // namespace ZOQ::Compiler
