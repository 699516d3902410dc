#pragma once

#include <cstdint>
#include <string>

#include "base/shared_name.h"

namespace ZOQ::Compiler {

// Token kinds shared by lexer and parser. The numbers are fixed; 9, 15-17,
// 45 and 47-49 are unused.
enum class TokenKind : int32_t {
    end_of_file = 0,
    error = 1,
    identifier = 2,
    number = 3,
    character_constant = 4,
    string_constant = 5,
    native_cpp_block = 6,
    kw_scriptcpp = 7,
    kw_class = 8,
    kw_enum = 10,
    kw_namespace = 11,
    kw_interface = 12,
    kw_funcdef = 13,
    kw_typedef = 14,
    kw_void = 18,
    kw_int = 19,
    kw_float = 20,
    kw_double = 21,
    kw_bool = 22,
    kw_string = 23,
    kw_any = 24,
    kw_if = 25,
    kw_else = 26,
    kw_while = 27,
    kw_for = 28,
    kw_do = 29,
    kw_return = 30,
    kw_break = 31,
    kw_continue = 32,
    kw_switch = 33,
    kw_case = 34,
    kw_default = 35,
    kw_try = 36,
    kw_catch = 37,
    kw_true = 38,
    kw_false = 39,
    kw_null = 40,
    kw_const = 41,
    kw_auto = 42,
    kw_private = 43,
    kw_protected = 44,
    kw_is = 46,
    kw_mixin = 50,
    plus = 51,
    minus = 52,
    star = 53,
    slash = 54,
    percent = 55,
    star_star = 56,
    assign = 57,
    equal_equal = 58,
    bang = 59,
    not_equal = 60,
    less = 61,
    less_equal = 62,
    greater = 63,
    greater_equal = 64,
    and_and = 65,
    or_or = 66,
    amp = 67,
    pipe = 68,
    caret = 69,
    tilde = 70,
    caret_caret = 71,
    plus_assign = 72,
    minus_assign = 73,
    star_assign = 74,
    slash_assign = 75,
    percent_assign = 76,
    star_star_assign = 77,
    amp_assign = 78,
    pipe_assign = 79,
    caret_assign = 80,
    plus_plus = 81,
    minus_minus = 82,
    shift_left = 83,
    shift_right = 84,
    shift_left_assign = 85,
    shift_right_assign = 86,
    shift_right_unsigned = 87,
    shift_right_unsigned_assign = 88,
    left_paren = 89,
    right_paren = 90,
    left_brace = 91,
    right_brace = 92,
    left_bracket = 93,
    right_bracket = 94,
    comma = 95,
    semicolon = 96,
    dot = 97,
    colon = 98,
    colon_colon = 99,
    at = 100,
    question = 101,
    other = 102,
};

// One lexical unit of a preprocessed script. A text has about one token per
// four bytes, so the record is kept at 48 bytes: `internal` fills the gap
// beside `kind`, and the text and the file name are shared.
struct Token {
    TokenKind kind = TokenKind::end_of_file;
    bool internal = false;
    SharedName text;
    int32_t line = 0;
    int32_t column = 0;
    SharedName file;
    uint64_t start = 0;
    uint64_t end = 0;
};

} // namespace ZOQ::Compiler
