/*
 * Resolves a method call on a built-in value such as an array, string, dictionary or grid to a
 * result type and a runtime symbol, using fixed tables of names and argument counts. The
 * receiver's type picks the table, the first row that fits by count and name is taken, and apply
 * turns that row into the ExprResult. Argument types play no part there, except for the form of
 * string find with a bool second argument. A second, separate path holds string calls against
 * textual declarations: these are cut into parameters, made into temporary FunctionInfo candidates
 * and passed to overload selection. The tables and the declarations are independent lists, so a
 * change to a string method may need both.
 */
#include "semantic/expressions/intrinsic_methods.h"

#include <initializer_list>

#include "semantic/compilation_model.h"
#include "semantic/expressions/async_construction.h"
#include "semantic/overload_selection.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"

namespace ZOQ::Compiler {
namespace {

// How a row's result type is made.
enum class ResultForm { fixed, element, const_element, grid_cell, weak_target };

// One row serves one or more method names that share an argument range and a result. The same name
// may appear in several rows with different ranges, and find_row then chooses by count.
struct IntrinsicRow {
    // Names in one row share the same symbol, so the symbol alone does not tell them apart: front
    // and back both give zoq_intrinsic_array_element.
    std::initializer_list<const char*> names;
    // Both bounds are inclusive: 1 and 3 accept one, two or three arguments.
    int32_t min_arguments;
    int32_t max_arguments; // -1: any number
    // Read only for ResultForm::fixed; rows of the other forms leave it empty because their type
    // comes from the receiver.
    const char* type;      // fixed result type text
    // Different rows may reuse a label: reverse, shuffle and sort_ascending all end in
    // zoq_intrinsic_array_sort.
    const char* operation; // the label after "zoq_intrinsic_<family>_"
    // Copied to the result as it stands, so true lets the call's value count as assignable, as for
    // front() of an array or a string's upper_this().
    bool assignable = false;
    ResultForm form = ResultForm::fixed;
};

using IntrinsicTable = std::initializer_list<IntrinsicRow>;

// The two sort_ascending rows together accept zero or two arguments but not one: a single argument
// fits neither range, and the lookup fails. The plain sort row has a label of its own,
// sort_callback.
const IntrinsicTable array_rows = {
    {{"length", "size"}, 0, 0, "uint", "length"},
    {{"sort"}, 1, 3, "void", "sort_callback"},
    {{"empty", "is_empty"}, 0, 0, "bool", "empty"},
    {{"insert_last", "push_back"}, 1, 1, "void", "insert_last"},
    {{"remove_last", "pop_back"}, 0, 0, "void", "remove_last"},
    {{"insert", "insert_at"}, 1, 2, "void", "insert_at"},
    {{"resize"}, 1, 1, "void", "resize"},
    {{"reserve"}, 1, 1, "void", "reserve"},
    {{"remove_at", "erase"}, 1, 1, "void", "remove_at"},
    {{"remove_range"}, 2, 2, "void", "remove_range"},
    {{"find", "find_by_ref"}, 1, 2, "int", "find"},
    {{"extend", "append"}, 1, 1, "void", "extend"},
    {{"sort_ascending", "sort_descending"}, 0, 0, "void", "sort"},
    {{"sort_ascending", "sort_descending"}, 2, 2, "void", "sort"},
    {{"reverse"}, 0, 0, "void", "sort"},
    {{"shuffle"}, 0, 1, "void", "sort"},
    {{"front", "back"}, 0, 0, "", "element", true, ResultForm::element},
    {{"random"}, 0, 1, "", "element", true, ResultForm::const_element},
};

// An opIndex call needs both coordinates and yields the grid's template argument as an assignable
// cell, so on grid<int> it gives an assignable int.
const IntrinsicTable grid_rows = {
    {{"width", "height"}, 0, 0, "uint", "size"},
    {{"resize"}, 2, 2, "void", "resize"},
    {{"opIndex"}, 2, 2, "", "index", true, ResultForm::grid_cell},
};

// The result is a handle to the type inside the angle brackets: get() on weakref<Foo> gives Foo
// with is_handle set.
const IntrinsicTable weakref_rows = {
    {{"get"}, 0, 0, "", "get", false, ResultForm::weak_target},
};

// The find row that yields positions comes first and is taken only for a
// bool second argument (see string_find_positions).
const IntrinsicTable string_rows = {
    {{"length", "size"}, 0, 0, "uint64", "length"},
    {{"empty", "is_empty"}, 0, 0, "bool", "empty"},
    {{"substr"}, 0, 2, "string", "substr"},
    {{"find"}, 1, 2, "int", "find"},
    {{"find_first"}, 1, 2, "int", "find"},
    {{"rfind", "find_last"}, 1, 2, "int", "rfind"},
    {{"find_first_of", "find_first_not_of", "find_last_of", "find_last_not_of"}, 1, 2, "int", "find_of"},
    {{"replace"}, 2, 4, "string", "replace"},
    {{"get_opIndex"}, 1, 1, "string", "get_opIndex"},
    {{"set_opIndex"}, 2, 2, "void", "set_opIndex"},
    {{"get_address"}, 0, 0, "uint64", "get_address"},
    {{"replace_this"}, 2, 4, "string", "replace_this", true},
    {{"replace_range"}, 3, 3, "string", "replace_range"},
    {{"replace_range_this"}, 3, 3, "string", "replace_range_this", true},
    {{"replace_characters"}, 2, 2, "string", "replace_characters"},
    {{"replace_characters_this"}, 2, 2, "string", "replace_characters_this", true},
    {{"slice"}, 0, 2, "string", "slice"},
    {{"count"}, 1, 2, "uint64", "count"},
    {{"erase"}, 1, 2, "void", "erase"},
    {{"reserve"}, 1, 1, "void", "reserve"},
    {{"insert"}, 2, 2, "void", "insert"},
    {{"ends_with"}, 1, 1, "bool", "ends_with"},
    {{"starts_with"}, 1, 1, "bool", "starts_with"},
    {{"resize"}, 1, 1, "void", "resize"},
    {{"lower", "lowercase"}, 0, 1, "string", "lower"},
    {{"lower_this", "lowercase_this"}, 0, 0, "string", "lower_this", true},
    {{"upper", "uppercase"}, 0, 1, "string", "upper"},
    {{"upper_this", "uppercase_this"}, 0, 0, "string", "upper_this", true},
    {{"casefold"}, 0, 0, "string", "casefold"},
    {{"titlecase"}, 0, 1, "string", "titlecase"},
    {{"compare", "collate"}, 1, 2, "int", "compare"},
    {{"is_valid_unicode"}, 0, 0, "bool", "is_valid_unicode"},
    {{"to_nfc", "to_nfd", "to_nfkc", "to_nfkd"}, 0, 0, "string", "to_unicode_norm"},
    {{"is_nfc", "is_nfd", "is_nfkc", "is_nfkd"}, 0, 0, "bool", "is_unicode_norm"},
    {{"to_unaccented"}, 0, 0, "string", "to_unaccented"},
    {{"get_script"}, 0, 0, "string", "get_script"},
    {{"has_script"}, 1, 1, "bool", "has_script"},
    {{"general_category"}, 0, 0, "int", "general_category"},
    {{"is_numeric", "is_reserved", "is_valid_char", "is_valid_scalar", "is_supplementary", "is_noncharacter",
      "is_surrogate", "is_private_use", "is_control"},
     0,
     0,
     "bool",
     "is_char_prop"},
    {{"is_digits", "is_upper", "is_lower", "is_whitespace", "is_punctuation", "is_alphabetic", "is_alphanumeric"},
     0,
     1,
     "bool",
     "is_digits"},
    {{"split"}, 1, 3, "string[]@", "split"},
    {{"remove_range"}, 2, 2, "string", "remove_range"},
    {{"trim_whitespace"}, 0, 0, "string", "trim_whitespace"},
    {{"trim_whitespace_this"}, 0, 0, "string", "trim_whitespace_this", true},
    {{"trim_whitespace_left"}, 0, 0, "string", "trim_whitespace_left"},
    {{"trim_whitespace_left_this"}, 0, 0, "string", "trim_whitespace_left_this", true},
    {{"trim_whitespace_right"}, 0, 0, "string", "trim_whitespace_right"},
    {{"trim_whitespace_right_this"}, 0, 0, "string", "trim_whitespace_right_this", true},
    {{"escape"}, 0, 1, "string", "escape"},
    {{"unescape"}, 0, 0, "string", "unescape"},
    {{"reverse"}, 0, 1, "string", "reverse"},
    {{"reverse_bytes"}, 0, 0, "string", "reverse_bytes"},
    {{"remove_UTF8_BOM"}, 0, 0, "void", "remove_BOM"},
    {{"format"}, 0, -1, "string", "format"},
};

// The result types do not depend on what is stored: retrieve reports a bool and takes its
// destination as the argument.
const IntrinsicTable any_rows = {
    {{"retrieve"}, 1, 1, "bool", "retrieve"},
    {{"store"}, 1, 1, "void", "store"},
    {{"empty", "is_empty"}, 0, 0, "bool", "empty"},
};

// The two get rows differ only in count: with two arguments the call yields bool, with one it
// yields any. Both produce the symbol zoq_intrinsic_dict_get, so the argument count is what
// separates them later.
const IntrinsicTable dictionary_rows = {
    {{"exists"}, 1, 1, "bool", "exists"},
    {{"set"}, 2, 2, "void", "set"},
    {{"get"}, 2, 2, "bool", "get"},
    {{"get"}, 1, 1, "any", "get"},
    {{"delete", "erase"}, 1, 1, "bool", "delete"},
    {{"delete_all", "clear"}, 0, 0, "void", "delete_all"},
    {{"get_keys"}, 0, 0, "string[]@", "get_keys"},
    {{"serialize"}, 0, 0, "string", "serialize"},
    {{"size", "length", "get_size"}, 0, 0, "uint64", "size"},
    {{"empty", "is_empty"}, 0, 0, "bool", "empty"},
};

// Also consulted for arrays whose type name is an async one, after array_rows has found nothing. A
// name added to both tables would therefore resolve to the array row on such a type.
const IntrinsicTable async_rows = {
    {{"wait"}, 0, 1, "void", "wait"},
    {{"try_wait"}, 0, 1, "bool", "try_wait"},
    {{"complete", "get_complete"}, 0, 0, "bool", "complete"},
    {{"failed", "get_failed"}, 0, 0, "bool", "failed"},
    {{"get_exception"}, 0, 0, "string", "exception"},
    {{"get_value"}, 0, 0, "any", "value"},
};

// Returns the first row whose range contains count and whose names include method, or null. The
// pointer refers into the table itself, so it stays valid only as long as the table does. Rows are
// searched in order, so where two rows share a name and their ranges overlap, the earlier one
// wins.
const IntrinsicRow* find_row(const IntrinsicTable& table, const std::string& method, size_t count) {
    const auto n = static_cast<int32_t>(count);
    for (const IntrinsicRow& row : table) {
        // A row whose count does not fit is skipped rather than ending the search, which lets a
        // later row of the same name match. For dictionary get with one argument, the 2..2 row is
        // passed over and the 1..1 row is taken. A negative maximum switches the upper test off,
        // as format needs.
        if (n < row.min_arguments || (row.max_arguments >= 0 && n > row.max_arguments)) continue;
        for (const char* name : row.names)
            if (method == name) return &row;
    }
    // A known name with an unsuitable count ends here too, so callers cannot tell a wrong count
    // from an unknown method.
    return nullptr;
}

// With a start position of 0, rfind can match only at the beginning, so the rest of the text is
// not scanned.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The empty test must come first, because back() on an empty string is undefined.
bool ends_with(const std::string& text, char last) { return !text.empty() && text.back() == last; }

// Fills the result from a row; `inner` is the template argument of a grid
// or weak reference.
bool apply(const IntrinsicRow& row, const char* family, const SemanticType& object, const std::string& inner,
           ExprResult& result) {
    // The switch sets only the type; the fields after it are filled alike for each form. A new
    // form needs its own case here, or the result would keep the type it came in with.
    switch (row.form) {
    case ResultForm::fixed:
        result.type = resolve_type_text(row.type);
        break;
    case ResultForm::element:
        result.type = element_type(object);
        break;
    case ResultForm::const_element:
        result.type = element_type(object);
        // Set after the assignment above, which replaces the whole type and would otherwise
        // discard the flag. The same order matters for is_handle under weak_target.
        result.type.is_const = true;
        break;
    case ResultForm::grid_cell:
        result.type = resolve_type_text(inner);
        break;
    case ResultForm::weak_target:
        result.type = resolve_type_text(inner);
        result.type.is_handle = true;
        break;
    }
    result.has_type = true;
    result.assignable = row.assignable;
    result.kind = symbol_method;
    // For example, family "array" and operation "length" give zoq_intrinsic_array_length. These
    // names must agree with whatever consumes the symbol, so renaming a label is not a local
    // change.
    result.symbol = std::string("zoq_intrinsic_") + family + "_" + row.operation;
    // The constant true lets try_table join lookup and fill in one expression.
    return true;
}

// When no row fits, apply is not reached and result keeps its previous contents, so a caller may
// try another table with the same object.
bool try_table(const IntrinsicTable& table, const char* family, const SemanticType& object, const std::string& inner,
               const std::string& method, size_t count, ExprResult& result) {
    const IntrinsicRow* row = find_row(table, method, count);
    return row && apply(*row, family, object, inner, result);
}

// find(text, bool) gives the positions of every match.
bool string_find_positions(const std::string& method, const std::vector<ExprResult>& arguments) {
    // An argument without a type cannot be tested for bool, so such a call falls back to the
    // ordinary find row and gives int.
    if (method != "find" || arguments.size() != 2 || !arguments[1].has_type) return false;
    return arguments[1].type.name == "bool" || arguments[1].type.text == "bool";
}

// The text between a template prefix and the final ">", when the name has
// that form.
bool template_argument(const std::string& name, const std::string& prefix, std::string& inner) {
    // The size test rejects a bare prefix, and with the closing bracket required the subtraction
    // below cannot wrap around. An empty argument still passes: "grid<>" gives an empty inner.
    if (name.size() <= prefix.size() || !starts_with(name, prefix) || !ends_with(name, '>')) return false;
    // For "grid<int>" and the prefix "grid<" this takes 9 - 5 - 1 = 3 characters from position 5,
    // "int". Only the last bracket is dropped, so a nested argument keeps its own.
    inner = name.substr(prefix.size(), name.size() - prefix.size() - 1);
    return true;
}

} // namespace

// Returns true and fills result when the receiver has a method of this name and argument count;
// otherwise returns false and leaves result unchanged. No error is reported here, so a caller that
// gets false must decide what the call means.
bool compile_intrinsic_method(const SemanticType& object_type, const std::string& method,
                              const std::vector<ExprResult>& arguments, ExprResult& result) {
    const size_t n = arguments.size();
    const std::string& name = object_type.name;
    // Arrays are settled before any test of the name, so an array never reaches the tables chosen
    // by name below, apart from the async one tried here.
    if (object_type.is_array)
        return try_table(array_rows, "array", object_type, "", method, n, result) ||
               (is_async_type_text(name) && try_table(async_rows, "async", object_type, "", method, n, result));
    std::string inner;
    // "const_weakref<" needs its own entry because prefixes are compared from the first character.
    // An unmatched method falls through to the tests below instead of returning at once, as grid
    // does.
    for (const char* prefix : {"weakref<", "const_weakref<"})
        if (template_argument(name, prefix, inner) &&
            try_table(weakref_rows, "weakref", object_type, inner, method, n, result))
            return true;
    if (template_argument(name, "grid<", inner))
        return try_table(grid_rows, "grid", object_type, inner, method, n, result);
    if (name == "string") {
        // Must be decided before string_rows is searched: its find row also accepts two arguments
        // and would give int instead of an array of positions.
        if (string_find_positions(method, arguments)) {
            // Passed straight to apply, which reads neither the names nor the counts;
            // string_find_positions has already checked both. The symbol is the same as for the
            // ordinary find, so only the result type distinguishes the two.
            static const IntrinsicRow positions = {{"find"}, 2, 2, "uint64[]", "find"};
            return apply(positions, "string", object_type, "", result);
        }
        return try_table(string_rows, "string", object_type, "", method, n, result);
    }
    if (name == "any") return try_table(any_rows, "any", object_type, "", method, n, result);
    if (name == "dictionary") return try_table(dictionary_rows, "dict", object_type, "", method, n, result);
    if (is_async_type_text(name)) return try_table(async_rows, "async", object_type, "", method, n, result);
    return false;
}

// Asks whether the name exists at all, whatever the argument count, by probing with zero to three
// blank arguments. For dictionary get, zero fails and one succeeds. A row whose minimum exceeds
// three would go unseen unless the loop bound is raised with it.
bool names_intrinsic_method(const SemanticType& object_type, const std::string& method) {
    // Serves only as a place for compile_intrinsic_method to write; the type and symbol found are
    // dropped.
    ExprResult ignored;
    // No intrinsic method needs more than three arguments.
    for (size_t count = 0; count <= 3; ++count)
        if (compile_intrinsic_method(object_type, method, std::vector<ExprResult>(count), ignored)) return true;
    return false;
}

namespace {

// The name is kept beside the text so that rows can be matched without parsing the declaration.
struct StringMethodDeclaration {
    const char* name;
    // Only the text between the outer parentheses and a trailing const are used below. The return
    // type in it is not read; a call's result type comes from string_rows.
    std::string declaration;
};

// Builds one list of sixteen optional parameters of any type, joined by fifteen commas; the first
// gets no separator. The "?" in them makes read_parameter give up on the whole method.
std::string sixteen_variable_parameters() {
    std::string text;
    for (int i = 0; i < 16; ++i) text += std::string(i ? ", " : "") + "const ?&in = null";
    return text;
}

// Overloads are separate rows with the same name, such as the two for substr, and all of them
// become candidates. Default values matter because they let a call leave out trailing arguments.
std::vector<StringMethodDeclaration> make_string_method_declarations() {
    std::vector<StringMethodDeclaration> rows = {
        {"length", "uint length() const"},
        {"resize", "void resize(uint length)"},
        {"reserve", "void reserve(uint length)"},
        {"is_empty", "bool is_empty() const"},
        {"substr", "string substr(uint start = 0, int count = -1) const"},
        {"substr", "string substr(int start, int count = -1) const"},
        {"find_first", "int find_first(const string&in search, uint start = 0) const"},
        {"find_first_of", "int find_first_of(const string&in search, uint start = 0) const"},
        {"find_first_not_of", "int find_first_not_of(const string&in search, uint start = 0) const"},
        {"find_last", "int find_last(const string&in search, int start = -1) const"},
        {"find_last_of", "int find_last_of(const string&in search, int start = -1) const"},
        {"find_last_not_of", "int find_last_not_of(const string&in search, int start = -1) const"},
        {"insert", "void insert(uint pos, const string&in other)"},
        {"erase", "void erase(uint pos, int count = -1)"},
        {"size", "uint size() const"},
        {"empty", "bool empty() const"},
        {"find", "int find(const string&in search, uint start = 0) const"},
        {"rfind", "int rfind(const string&in search, int start = -1) const"},
        {"split", "array<string>@ split(const string&in delimiter, bool full = true, bool allow_blanks = false) const"},
        {"slice", "string slice(int start = 0, int end = 0) const"},
        {"replace_range", "string replace_range(uint start, int count, const string&in replacement) const"},
        {"replace_range_this", "string& replace_range_this(uint start, int count, const string&in replacement)"},
        {"replace", "string replace(const string&in search, const string&in replacement, bool replace_all = true, "
                    "uint offset = 0) const"},
        {"replace_this", "string& replace_this(const string&in search, const string&in replacement, "
                         "bool replace_all = true, uint offset = 0)"},
        {"reverse_bytes", "string reverse_bytes() const"},
        {"count", "uint64 count(const string&in search, uint64 start = 0) const"},
        {"format", "string format(array<string>@ elements) const"},
        {"format", "string format(" + sixteen_variable_parameters() + ") const"},
    };
    // These seven differ only in their name, so the text is generated: is_upper becomes bool
    // is_upper(const string&in encoding = "") const.
    for (const char* name :
         {"is_upper", "is_lower", "is_whitespace", "is_punctuation", "is_alphabetic", "is_digits", "is_alphanumeric"})
        rows.push_back({name, std::string("bool ") + name + "(const string&in encoding = \"\") const"});
    const std::vector<StringMethodDeclaration> rest = {
        {"upper", "string upper() const"},
        {"upper_this", "string& upper_this()"},
        {"lower", "string lower() const"},
        {"lower_this", "string& lower_this()"},
        {"trim_whitespace_left", "string trim_whitespace_left() const"},
        {"trim_whitespace_left_this", "string& trim_whitespace_left_this()"},
        {"trim_whitespace_right", "string trim_whitespace_right() const"},
        {"trim_whitespace_right_this", "string& trim_whitespace_right_this()"},
        {"trim_whitespace", "string trim_whitespace() const"},
        {"trim_whitespace_this", "string& trim_whitespace_this()"},
        {"reverse", "string reverse(const string&in encoding = \"\") const"},
        {"escape", "string escape(bool strict_json = false) const"},
        {"unescape", "string unescape() const"},
        {"starts_with", "bool starts_with(const string&in text) const"},
        {"ends_with", "bool ends_with(const string&in text) const"},
        {"replace_characters", "string replace_characters(const string&in characters, const string&in "
                               "replace_with) const"},
        {"replace_characters_this", "string& replace_characters_this(const string&in characters, const "
                                    "string&in replace_with)"},
        {"remove_UTF8_BOM", "void remove_UTF8_BOM()"},
        {"lowercase", "string lowercase() const"},
        {"uppercase", "string uppercase() const"},
        {"casefold", "string casefold() const"},
        {"lowercase", "string lowercase(const string&inout) const"},
        {"uppercase", "string uppercase(const string&inout) const"},
        {"titlecase", "string titlecase() const"},
        {"titlecase", "string titlecase(const string&inout) const"},
        {"compare", "int compare(const string&inout, const bool) const"},
        {"collate", "int collate(const string&inout, const bool) const"},
        {"is_valid_unicode", "bool is_valid_unicode() const"},
        {"to_nfc", "string to_nfc() const"},
        {"to_nfd", "string to_nfd() const"},
        {"to_nfkc", "string to_nfkc() const"},
        {"to_nfkd", "string to_nfkd() const"},
        {"to_unaccented", "string to_unaccented() const"},
        {"is_nfc", "bool is_nfc() const"},
        {"is_nfd", "bool is_nfd() const"},
        {"is_nfkc", "bool is_nfkc() const"},
        {"is_nfkd", "bool is_nfkd() const"},
        {"general_category", "unicode::general_category general_category() const"},
        {"is_alphabetic", "bool is_alphabetic() const"},
        {"is_numeric", "bool is_numeric() const"},
        {"is_alphanumeric", "bool is_alphanumeric() const"},
        {"is_whitespace", "bool is_whitespace() const"},
        {"is_reserved", "bool is_reserved() const"},
        {"is_valid_char", "bool is_valid_char() const"},
        {"is_valid_scalar", "bool is_valid_scalar() const"},
        {"is_supplementary", "bool is_supplementary() const"},
        {"is_noncharacter", "bool is_noncharacter() const"},
        {"is_surrogate", "bool is_surrogate() const"},
        {"is_private_use", "bool is_private_use() const"},
        {"is_control", "bool is_control() const"},
        {"get_script", "string get_script() const"},
        {"has_script", "bool has_script(const string&inout) const"},
        {"find", "array<uint64>@ find(const string&inout, const bool) const"},
    };
    // Appending keeps the earlier rows in front, and with them the order in which candidates are
    // later offered to overload selection.
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

// The list is built on the first call and reused after that. C++ runs the initialization of a
// local static once, even if several threads arrive together, and the reference stays valid until
// program exit.
const std::vector<StringMethodDeclaration>& string_method_declarations() {
    static const std::vector<StringMethodDeclaration> rows = make_string_method_declarations();
    return rows;
}

// The parameter texts between the first "(" and the last ")", cut at the
// commas outside quotes and brackets.
std::vector<std::string> parameter_pieces(const std::string& declaration) {
    // The first "(" and the last ")" are paired so that parentheses inside the parameter list stay
    // part of the text.
    const size_t open = declaration.find('(');
    const size_t close = declaration.rfind(')');
    std::vector<std::string> pieces;
    // A declaration without a usable pair of parentheses gives an empty list, the same answer as
    // for a method without parameters.
    if (open == std::string::npos || close == std::string::npos || close <= open) return pieces;
    const std::string text = declaration.substr(open + 1, close - open - 1);
    std::string piece;
    // Counts open "<" and "(" so that a comma inside a template argument list does not split a
    // parameter. Square brackets are not counted.
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        // The quote is still added to the piece below; this only turns off splitting and bracket
        // counting until the next quote.
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '<' || c == '(')) ++depth;
        if (!quoted && (c == '>' || c == ')')) --depth;
        if (c == ',' && !quoted && depth == 0) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // An empty list such as "()" must give no pieces rather than one blank parameter, while text
    // after a comma is kept as a last piece. "uint start = 0, int count = -1" gives two, the
    // second with a leading blank that read_parameter trims.
    if (!piece.empty() || !pieces.empty()) pieces.push_back(piece);
    return pieces;
}

// Removes blanks and tabs at both ends. Text made only of them gives an empty string; past that
// test the second search is certain to find a character.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// False when a parameter takes a value of any type ("?"): such a method is
// not held against its declarations.
bool read_parameter(std::string piece, ParameterInfo& parameter) {
    // The default is cut off before the name is looked for. Otherwise, in "uint start = 0" the
    // last word would be "0", and "start =" would stay in the type.
    if (const size_t equals = piece.find('='); equals != std::string::npos) {
        parameter.has_default = true;
        piece.resize(equals);
    }
    std::string type = trimmed(piece);
    // The last word is dropped only if it looks like a parameter name. "const string&in search"
    // becomes "const string&in", while "const bool" and "const string&inout" stay whole because
    // their last words belong to the type.
    if (const size_t blank = type.rfind(' '); blank != std::string::npos) {
        const std::string word = type.substr(blank + 1);
        if (!is_primitive_type_name(word) && word.find_first_of("&@?<>[]") == std::string::npos && word != "string")
            type = trimmed(type.substr(0, blank));
    }
    if (type.find('?') != std::string::npos) return false;
    parameter.type = resolve_type_text(type);
    return true;
}

} // namespace

// Returns 0 when the call fits or is not judged, 1 when no declaration accepts the arguments, 2
// when the choice is ambiguous, and 3 when the method exists but each of its declarations needs a
// non-const string. Zero is thus no proof of a match: methods without a declaration and arguments
// outside the kinds handled below give it too. chosen may be null; otherwise the selected
// parameter types are appended to it, without clearing it first.
int32_t check_string_method_signatures(const std::string& method, const std::vector<ExprResult>& arguments,
                                       const CompilationModel& model, std::vector<SemanticType>* chosen,
                                       bool const_string) {
    // Numbers, strings, null, arrays, script objects and functions are judged here; other values
    // convert as their engine types allow.
    for (const ExprResult& argument : arguments)
        if ((!argument.has_type && argument.kind != symbol_function) ||
            (argument.has_type && !argument.type.is_array &&
             !is_script_class(lookup_scoped_name(model, argument.type.name, "")) &&
             (argument.type.is_handle || (!is_primitive_type_name(argument.type.name) &&
                                          argument.type.name != "string" && argument.type.name != "null"))))
            return 0;
    std::vector<FunctionInfo> candidates;
    // Separates an unknown name from one whose rows were all skipped for constness; both leave
    // candidates empty.
    bool named = false;
    for (const StringMethodDeclaration& row : string_method_declarations()) {
        if (method != row.name) continue;
        named = true;
        // The closing parenthesis is part of the suffix so that only a const on the method itself
        // counts, not one on a parameter. On a const string, insert loses its only declaration and
        // the result is 3.
        if (const_string && !row.declaration.ends_with(") const")) continue;
        FunctionInfo candidate;
        candidate.name = method;
        candidate.owner = "string";
        candidate.access = "public";
        for (const std::string& piece : parameter_pieces(row.declaration)) {
            ParameterInfo parameter;
            // One parameter of any type abandons the check for the whole method, including
            // overloads already collected. This is how format gets 0 for any arguments: its second
            // row contains "?".
            if (!read_parameter(piece, parameter)) return 0;
            candidate.parameters.push_back(std::move(parameter));
        }
        candidates.push_back(std::move(candidate));
    }
    // Overload selection is reached only with at least one candidate, so the cases without any are
    // answered here.
    if (candidates.empty()) return named ? 3 : 0;
    std::vector<const FunctionInfo*> pointers;
    // The addresses are taken in a second pass because adding to candidates can move its elements
    // and leave earlier pointers dangling.
    for (const FunctionInfo& candidate : candidates) pointers.push_back(&candidate);
    const OverloadChoice choice = select_overload(pointers, arguments, model);
    // Ambiguity is tested before the function pointer, so an ambiguous call reports 2 whether or
    // not a function was also set.
    if (choice.ambiguous) return 2;
    if (!choice.function) return 1;
    // The types are copied out because choice.function points into candidates, which is destroyed
    // on return. All parameters of the chosen declaration are added, including defaulted ones the
    // call left out, so the list can be longer than arguments.
    if (chosen)
        for (const ParameterInfo& parameter : choice.function->parameters) chosen->push_back(parameter.type);
    return 0;
}

} // namespace ZOQ::Compiler
