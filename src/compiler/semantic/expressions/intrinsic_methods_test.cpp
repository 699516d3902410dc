/*
 * Runs the intrinsic method lookup over a table of object types, method names and argument types,
 * then the string signature check over a smaller table. Types are written as script text: `values`
 * resolves them into typed arguments, and result types are turned back into script text to be
 * compared. A row with a null label must be refused and leave the symbol alone. Every row starts
 * from a fresh result, so rows do not depend on their order.
 */
#include "semantic/expressions/intrinsic_methods.h"

#include <gtest/gtest.h>

#include "semantic/script_type_name.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// Builds arguments that carry a type and nothing else, so a row is chosen by argument count and
// type, not by any value. {"string", "bool"} becomes two arguments and makes `find` return
// uint64[], while {"string", "int"} makes it return int. An empty list stands for a call without
// arguments.
std::vector<ExprResult> values(const std::vector<std::string>& types) {
    std::vector<ExprResult> out;
    for (const std::string& text : types) {
        ExprResult value;
        value.type = resolve_type_text(text);
        // The type counts only with this flag: code that reads an ExprResult, such as the list
        // literal compiler, skips the type of a result whose flag is unset.
        value.has_type = true;
        out.push_back(value);
    }
    return out;
}

// `count` arguments of type int, for checks where the number of arguments decides: ints(3) is a
// call with three ints.
std::vector<ExprResult> ints(size_t count) { return values(std::vector<std::string>(count, "int")); }

// A row is filled by position, so the order of the members is part of the table's format. The last
// two have defaults, which lets a refused row stop after its null label and a row with a plain
// value result leave out the flag.
struct IntrinsicCase {
    // Spelled as in a script and resolved for each row, so the brackets and template arguments
    // decide the family: "int[]" is an array and "grid<int>" a grid. "C" belongs to no family, and
    // its row expects a refusal.
    const char* object;
    const char* method;
    // The count matters as much as the types: `sort` on an array is found with one or three
    // arguments and refused with none.
    std::vector<std::string> arguments; // their types
    // Several methods may share one label. `length` and `size` both give array_length, and
    // `reverse`, `shuffle` and `sort_descending` all give array_sort, so the label alone does not
    // tell which method was called.
    const char* label;                  // after "zoq_intrinsic_"; null: not intrinsic
    // Compared as text, so const, array and handle marks must match too: "const int" differs from
    // "int", and "string[]@" from "string[]". A refused row leaves this empty and it is not read.
    const char* result = "";            // script spelling of the result type
    // Set for the element access rows and for the string methods ending in `_this`. It is
    // independent of const in the result type: `random` expects "const int" and still expects true
    // here.
    bool assignable = false;
};

// One case per row of every family, and the argument counts that fit no row.
const IntrinsicCase cases[] = {
    {"int[]", "length", {}, "array_length", "uint"},
    {"int[]", "size", {}, "array_length", "uint"},
    {"int[]", "sort", {"int"}, "array_sort_callback", "void"},
    {"int[]", "sort", {"int", "int", "int"}, "array_sort_callback", "void"},
    {"int[]", "sort", {}, nullptr},
    {"int[]", "is_empty", {}, "array_empty", "bool"},
    {"int[]", "push_back", {"int"}, "array_insert_last", "void"},
    {"int[]", "pop_back", {}, "array_remove_last", "void"},
    {"int[]", "insert_at", {"int", "int"}, "array_insert_at", "void"},
    {"int[]", "resize", {"int"}, "array_resize", "void"},
    {"int[]", "reserve", {"int"}, "array_reserve", "void"},
    {"int[]", "erase", {"int"}, "array_remove_at", "void"},
    {"int[]", "remove_range", {"int", "int"}, "array_remove_range", "void"},
    {"int[]", "find_by_ref", {"int"}, "array_find", "int"},
    {"int[]", "append", {"int"}, "array_extend", "void"},
    {"int[]", "sort_descending", {}, "array_sort", "void"},
    {"int[]", "sort_ascending", {"int", "int"}, "array_sort", "void"},
    {"int[]", "sort_ascending", {"int"}, nullptr},
    {"int[]", "reverse", {}, "array_sort", "void"},
    {"int[]", "reverse", {"int"}, nullptr},
    {"int[]", "shuffle", {"int"}, "array_sort", "void"},
    {"int[]", "back", {}, "array_element", "int", true},
    {"int[]", "front", {"int"}, nullptr},
    {"int[]", "random", {}, "array_element", "const int", true},
    {"grid<int>", "width", {}, "grid_size", "uint"},
    {"grid<int>", "resize", {"int", "int"}, "grid_resize", "void"},
    {"grid<int>", "opIndex", {"int", "int"}, "grid_index", "int", true},
    {"weakref<C>", "get", {}, "weakref_get", "C@"},
    {"const_weakref<C>", "get", {}, "weakref_get", "C@"},
    {"weakref<C>", "get", {"int"}, nullptr},
    {"string", "size", {}, "string_length", "uint64"},
    {"string", "empty", {}, "string_empty", "bool"},
    {"string", "substr", {"int", "int"}, "string_substr", "string"},
    {"string", "find", {"string", "bool"}, "string_find", "uint64[]"},
    {"string", "find", {"string", "int"}, "string_find", "int"},
    {"string", "find", {}, nullptr},
    {"string", "find", {"string", "int", "int"}, nullptr},
    {"string", "find_first", {"string"}, "string_find", "int"},
    {"string", "find_last", {"string"}, "string_rfind", "int"},
    {"string", "find_last_not_of", {"string"}, "string_find_of", "int"},
    {"string", "replace", {"string", "string", "bool", "int"}, "string_replace", "string"},
    {"string", "get_opIndex", {"int"}, "string_get_opIndex", "string"},
    {"string", "set_opIndex", {"int", "string"}, "string_set_opIndex", "void"},
    {"string", "get_address", {}, "string_get_address", "uint64"},
    {"string", "replace_this", {"string", "string"}, "string_replace_this", "string", true},
    {"string", "replace_range", {"int", "int", "string"}, "string_replace_range", "string"},
    {"string", "replace_range_this", {"int", "int", "string"}, "string_replace_range_this", "string", true},
    {"string", "replace_characters", {"string", "string"}, "string_replace_characters", "string"},
    {"string", "replace_characters_this", {"string", "string"}, "string_replace_characters_this", "string", true},
    {"string", "slice", {"int"}, "string_slice", "string"},
    {"string", "slice", {}, "string_slice", "string"},
    {"string", "count", {"string"}, "string_count", "uint64"},
    {"string", "erase", {"int", "int"}, "string_erase", "void"},
    {"string", "reserve", {"int"}, "string_reserve", "void"},
    {"string", "insert", {"int", "string"}, "string_insert", "void"},
    {"string", "ends_with", {"string"}, "string_ends_with", "bool"},
    {"string", "starts_with", {"string"}, "string_starts_with", "bool"},
    {"string", "resize", {"int"}, "string_resize", "void"},
    {"string", "lowercase", {"string"}, "string_lower", "string"},
    {"string", "lower_this", {}, "string_lower_this", "string", true},
    {"string", "upper", {}, "string_upper", "string"},
    {"string", "uppercase_this", {}, "string_upper_this", "string", true},
    {"string", "casefold", {}, "string_casefold", "string"},
    {"string", "titlecase", {"string"}, "string_titlecase", "string"},
    {"string", "collate", {"string", "bool"}, "string_compare", "int"},
    {"string", "is_valid_unicode", {}, "string_is_valid_unicode", "bool"},
    {"string", "to_nfkd", {}, "string_to_unicode_norm", "string"},
    {"string", "is_nfc", {}, "string_is_unicode_norm", "bool"},
    {"string", "to_unaccented", {}, "string_to_unaccented", "string"},
    {"string", "get_script", {}, "string_get_script", "string"},
    {"string", "has_script", {"string"}, "string_has_script", "bool"},
    {"string", "general_category", {}, "string_general_category", "int"},
    {"string", "is_control", {}, "string_is_char_prop", "bool"},
    {"string", "is_punctuation", {"string"}, "string_is_digits", "bool"},
    {"string", "split", {"string", "bool", "bool"}, "string_split", "string[]@"},
    {"string", "remove_range", {"int", "int"}, "string_remove_range", "string"},
    {"string", "trim_whitespace", {}, "string_trim_whitespace", "string"},
    {"string", "trim_whitespace_this", {}, "string_trim_whitespace_this", "string", true},
    {"string", "trim_whitespace_left", {}, "string_trim_whitespace_left", "string"},
    {"string", "trim_whitespace_left_this", {}, "string_trim_whitespace_left_this", "string", true},
    {"string", "trim_whitespace_right", {}, "string_trim_whitespace_right", "string"},
    {"string", "trim_whitespace_right_this", {}, "string_trim_whitespace_right_this", "string", true},
    {"string", "escape", {"bool"}, "string_escape", "string"},
    {"string", "unescape", {}, "string_unescape", "string"},
    {"string", "reverse", {}, "string_reverse", "string"},
    {"string", "reverse_bytes", {}, "string_reverse_bytes", "string"},
    {"string", "remove_UTF8_BOM", {}, "string_remove_BOM", "void"},
    {"string",
     "format",
     {"int", "int", "int", "int", "int", "int", "int", "int", "int", "int",
      "int", "int", "int", "int", "int", "int", "int", "int", "int", "int"},
     "string_format",
     "string"},
    {"string", "to_nfc", {"int"}, nullptr},
    {"any", "retrieve", {"int"}, "any_retrieve", "bool"},
    {"any", "store", {"int"}, "any_store", "void"},
    {"any", "is_empty", {}, "any_empty", "bool"},
    // A dictionary is iterated by foreach alone: its iteration methods are not called.
    {"dictionary", "opForBegin", {}, nullptr},
    {"dictionary", "opForEnd", {"int"}, nullptr},
    {"dictionary", "opForNext", {"int"}, nullptr},
    {"dictionary", "opForValue0", {"int"}, nullptr},
    {"dictionary", "opForValue1", {"int"}, nullptr},
    {"dictionary", "exists", {"string"}, "dict_exists", "bool"},
    {"dictionary", "set", {"string", "int"}, "dict_set", "void"},
    {"dictionary", "get", {"string", "int"}, "dict_get", "bool"},
    {"dictionary", "get", {"string"}, "dict_get", "any"},
    {"dictionary", "get", {}, nullptr},
    {"dictionary", "delete", {"string"}, "dict_delete", "bool"},
    {"dictionary", "clear", {}, "dict_delete_all", "void"},
    {"dictionary", "get_keys", {}, "dict_get_keys", "string[]@"},
    {"dictionary", "serialize", {}, "dict_serialize", "string"},
    {"dictionary", "get_size", {}, "dict_size", "uint64"},
    {"dictionary", "empty", {}, "dict_empty", "bool"},
    {"async<int>", "wait", {"int"}, "async_wait", "void"},
    {"async", "try_wait", {}, "async_try_wait", "bool"},
    {"async", "get_complete", {}, "async_complete", "bool"},
    {"async", "failed", {}, "async_failed", "bool"},
    {"async", "get_exception", {}, "async_exception", "string"},
    {"async", "get_value", {}, "async_value", "any"},
    {"async<int>", "get_value", {}, "async_value", "any"},
    {"C", "length", {}, nullptr},
};

// Resolves the object and its arguments for each row, calls the lookup once and compares the
// symbol, type, assignability and kind. To cover a new intrinsic, add a row for it and one for an
// argument count it must refuse.
TEST(IntrinsicMethods, EveryRowOfEveryFamily) {
    for (const IntrinsicCase& c : cases) {
        // Names the row in a failure as object, method and argument count, such as "int[].sort/3".
        // Both two-argument `find` rows read "string.find/2"; the expected result type in the
        // failure tells them apart.
        SCOPED_TRACE(std::string(c.object) + "." + c.method + "/" + std::to_string(c.arguments.size()));
        ExprResult result;
        // A marker no label can equal, as labels start with "zoq_intrinsic_". A refusal must leave
        // it in place, and a match must replace it.
        result.symbol = "untouched";
        const bool found = compile_intrinsic_method(resolve_type_text(c.object), c.method, values(c.arguments), result);
        // An assertion and not an expectation, because the checks below need both sides to agree:
        // a row found against a null label would append a null pointer to a std::string. A
        // mismatch here ends the test, so later rows do not run.
        ASSERT_EQ(found, c.label != nullptr);
        if (!found) {
            EXPECT_EQ(result.symbol, "untouched");
            // A refused row has no label or result type to compare, so it stops here.
            continue;
        }
        // The table leaves out the common prefix: "array_length" stands for
        // "zoq_intrinsic_array_length".
        EXPECT_EQ(result.symbol, std::string("zoq_intrinsic_") + c.label);
        EXPECT_EQ(script_type_name(result.type), c.result);
        EXPECT_EQ(result.assignable, c.assignable);
        EXPECT_EQ(result.kind, symbol_method);
        EXPECT_TRUE(result.has_type);
    }
}

// Covers the results 0, 1 and 2. The string is left non-const by the default argument, so 3, which
// needs a const string, does not come up, and the chosen parameter types are not asked for.
TEST(IntrinsicMethods, StringArgumentsHeldAgainstTheDeclarations) {
    // The script is empty, so the string declarations used here come from the analysis itself and
    // not from script code.
    const CompilationModel model = analyse_script("").model;
    const struct {
        const char* method;
        std::vector<std::string> arguments;
        // Three calls of `substr` show the scale: an int fits one declaration best and gives 0, a
        // string fits none and gives 1, and a double fits several equally well and gives 2.
        int32_t expected;
    } checks[] = {
        {"substr", {"int"}, 0},
        {"substr", {"string"}, 1},
        {"substr", {"double"}, 2},
        {"format", {"string"}, 0},   // variable-typed parameters: never held
        {"substr", {"string[]"}, 1}, // an array converts to no parameter
        {"get_address", {}, 0},      // no declaration of that name
        {"starts_with", {"string", "int"}, 1},
    };
    for (const auto& check : checks) {
        SCOPED_TRACE(check.method);
        EXPECT_EQ(check_string_method_signatures(check.method, values(check.arguments), model), check.expected);
    }
    // The count alone can rule out every declaration: one int is accepted above, but no `substr`
    // takes three, so the result is 1.
    EXPECT_EQ(check_string_method_signatures("substr", ints(3), model), 1);
}

} // namespace
} // namespace ZOQ::Compiler
