/*
 * A constant table of script method declarations for the string type, each with an access mask, is
 * exposed as a read-only span. Nothing is parsed or allocated here; the declarations stay plain
 * text for the caller to interpret.
 */
#include "registry/api_string_methods.h"

namespace ZOQ::Compiler {

namespace {

// The names ending in _this are declared non-const and return string&, while their counterparts
// are const and return a string by value. Keep that pairing when adding a row. Default arguments
// sit inside the literal, hence the escaped quotes.
constexpr ApiStringMethod rows[] = {
    {"uint64 get_address() const property", 524288},
    {"string opAdd(const var&in value) const", 4},
    {"string& opAssign(const var&in value)", 4},
    {"string& opAddAssign(const var&in value)", 4},
    {"bool is_upper(const string&in encoding = \"\") const", 1},
    {"bool is_lower(const string&in encoding = \"\") const", 1},
    {"bool is_whitespace(const string&in encoding = \"\") const", 1},
    {"bool is_punctuation(const string&in encoding = \"\") const", 1},
    {"bool is_alphabetic(const string&in encoding = \"\") const", 1},
    {"bool is_digits(const string&in encoding = \"\") const", 1},
    {"bool is_alphanumeric(const string&in encoding = \"\") const", 1},
    {"string upper() const", 1},
    {"string& upper_this()", 1},
    {"string lower() const", 1},
    {"string& lower_this()", 1},
    {"string trim_whitespace_left() const", 1},
    {"string& trim_whitespace_left_this()", 1},
    {"string trim_whitespace_right() const", 1},
    {"string& trim_whitespace_right_this()", 1},
    {"string trim_whitespace() const", 1},
    {"string& trim_whitespace_this()", 1},
    {"string reverse(const string&in encoding = \"\") const", 1},
    {"string escape(bool strict_json = false) const", 1},
    {"string unescape() const", 1},
    {"bool starts_with(const string&in text) const", 1},
    {"bool ends_with(const string&in text) const", 1},
    {"string replace_characters(const string&in characters, const string&in replace_with) const", 1},
    {"string& replace_characters_this(const string&in characters, const string&in replace_with)", 1},
    {"void remove_UTF8_BOM()", 1},
};

} // namespace

// The array has static storage, so the span never dangles, and its length follows the rows.
std::span<const ApiStringMethod> api_string_methods() { return rows; }

} // namespace ZOQ::Compiler
