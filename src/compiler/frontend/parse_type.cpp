/*
 * Reads a type from the tokens and builds its script spelling and its C++ spelling side by side,
 * and answers look-ahead questions such as whether a declaration or a parameter type starts at the
 * cursor. The look-ahead methods run parse_type for real between save_state and restore_state, so
 * they have to work out their answer before restoring. Array and grid types met on the way are
 * noted in array_uses.
 */
#include "frontend/parser.h"

#include <unordered_set>

#include "frontend/cpp_identifier.h"

namespace ZOQ::Compiler {

using K = TokenKind;

namespace {

bool is_primitive_type_word(std::string_view text) {
    static const std::unordered_set<std::string_view> words = {
        "void",  "int",    "float", "double", "bool",  "char", "uint",     "int8",   "uint8", "int16",  "uint16",
        "int32", "uint32", "int64", "uint64", "short", "long", "unsigned", "signed", "auto",  "size_t", "any"};
    return words.count(text) > 0;
}

bool is_sized_integer_name(std::string_view text) {
    static const std::unordered_set<std::string_view> names = {"int8",  "int16",  "int32",  "int64", "uint",
                                                               "uint8", "uint16", "uint32", "uint64"};
    return names.count(text) > 0;
}

std::string join_texts(const std::vector<TypeText>& arguments, std::string TypeText::*field) {
    std::string joined;
    for (size_t i = 0; i < arguments.size(); ++i) joined += (i ? ", " : "") + arguments[i].*field;
    return joined;
}

} // namespace

bool Parser::starts_like_type() const {
    switch (current_token().kind) {
    case K::kw_const:
    case K::kw_int:
    case K::kw_float:
    case K::kw_double:
    case K::kw_bool:
    case K::kw_string:
    case K::kw_void:
    case K::kw_any:
    case K::kw_auto:
    case K::identifier:
        return true;
    default:
        return false;
    }
}

void Parser::record_array_use(const Token& at, const std::string& template_name, const std::string& element) {
    array_uses.push_back({at.file, {at.line, at.column}, template_name, body_depth > 0, element});
}

TypeText Parser::parse_type(bool reference) {
    Nesting nesting = enter_nesting();
    if (too_deep()) return {"void", "void"};
    if (!starts_like_type()) {
        report_parse_error(cursor, "Expected data type", true);
        return {"void", "void"};
    }
    bool is_const = match_token(K::kw_const);
    const Token& name = current_token();
    // A value of any type ("?") is taken by engine functions only.
    if (name.kind == K::question) {
        // Only "const ?" gets this far, since starts_like_type turns down a bare "?". The report
        // comes before the advance so that it is given the index of the "?", the token
        // stopped_at_any_type looks for.
        report_parse_error(cursor, "Expected data type", true);
        advance_token();
        return {"void", "void"};
    }
    TypeText type{name.kind == K::identifier ? to_cpp_identifier(name.text) : name.text, name.text};
    advance_token();
    while (match_token(K::colon_colon)) {
        std::string part = expect_token(K::identifier).text;
        type.script_text += "::" + part;
        type.cpp_text += "::" + to_cpp_identifier(part);
    }
    // Script types are named from the global namespace: "string" becomes "::string", while "int"
    // and "array" stay bare. This runs after the qualifiers are joined, so the whole path gets a
    // single leading "::".
    if (!is_primitive_type_word(type.cpp_text) && type.cpp_text != "array" && !type.cpp_text.starts_with("::"))
        type.cpp_text.insert(0, "::");
    if (match_token(K::less)) {
        const Token first_argument = current_token();
        std::vector<TypeText> arguments;
        do arguments.push_back(parse_type());
        while (match_token(K::comma));
        expect_closing_angle();
        bool is_array = type.cpp_text == "array";
        // grid has been given its "::" prefix by now, array has not. In the loop that follows, 17
        // is the length of "const zoq_handle<", so "const zoq_handle<::T>" becomes
        // "zoq_handle<const ::T>".
        if ((is_array || type.cpp_text == "::grid") && arguments.size() == 1)
            record_array_use(first_argument, type.script_text, arguments[0].script_text);
        // A subtype "const T@" is a handle to a const object.
        for (TypeText& argument : arguments)
            if (argument.cpp_text.starts_with("const zoq_handle<") && argument.cpp_text.ends_with(">"))
                argument.cpp_text = "zoq_handle<const " + argument.cpp_text.substr(17);
        type.script_text += "<" + join_texts(arguments, &TypeText::script_text) + ">";
        type.cpp_text =
            (is_array ? "zoq_array<" : type.cpp_text + "<") + join_texts(arguments, &TypeText::cpp_text) + ">";
    }
    // Suffixes wrap from the inside out: "int[]@" gives "zoq_handle<zoq_array<int>>". While
    // closers of enclosing templates are pending, a suffix is left for the outer type.
    while (pending_angle_closers == 0) {
        if (match_token(K::at)) {
            type.script_text += "@";
            type.cpp_text = "zoq_handle<" + type.cpp_text + ">";
        } else if (check_token(K::left_bracket) && peek_kind(1) == K::right_bracket) {
            // "int[][]" records "int" and then "int[]", because the brackets join script_text only
            // afterwards.
            record_array_use(current_token(), "", type.script_text);
            advance_token();
            advance_token();
            type.script_text += "[]";
            type.cpp_text = "zoq_array<" + type.cpp_text + ">";
        } else {
            break;
        }
    }
    // A plain "&" counts as "inout". "int&in" becomes "const int&" and "int&out" becomes "int&";
    // for a type that began with const, the word is added by the step below and must not be
    // written twice.
    if (reference && pending_angle_closers == 0 && match_token(K::amp)) {
        std::string mode = "inout";
        if (check_word("in") || check_word("out") || check_word("inout")) mode = advance_token().text;
        type.script_text += "&" + mode;
        type.cpp_text = mode == "in" && !is_const ? "const " + type.cpp_text + "&" : type.cpp_text + "&";
    }
    if (is_const) {
        type.cpp_text.insert(0, "const ");
        type.script_text.insert(0, "const ");
    }
    return type;
}

// Looks back at the two tokens before the cursor, so the answer is meaningful only straight after
// parse_type. The cursor test keeps the unsigned index from wrapping.
bool Parser::ends_in_reference_mode() const {
    if (cursor < 2 || tokens[cursor - 2].kind != K::amp) return false;
    const std::string& mode = tokens[cursor - 1].text;
    return mode == "in" || mode == "out" || mode == "inout";
}

TypeText Parser::parse_return_type() {
    TypeText type = parse_type();
    if (ends_in_reference_mode()) report_parse_error(cursor - 1, "Expected identifier", true);
    return type;
}

// The key views the shared text and not the argument, which has been moved from and dies with the
// call. The stored SharedName keeps that text alive.
SharedName Parser::shared_type_text(std::string text) {
    const auto found = type_texts.find(text);
    if (found != type_texts.end()) return found->second;
    SharedName shared(std::move(text));
    type_texts.emplace(shared.str(), shared);
    return shared;
}

bool Parser::is_declaration_ahead() {
    SavedState saved = save_state();
    // An engine template's name and "<" start a declaration even where a subtype is "?", which
    // the declaration then refuses as no data type.
    const bool template_start =
        check_token(K::identifier) && peek_kind(1) == K::less &&
        (check_word("array") || check_word("grid") || check_word("weakref") || check_word("const_weakref"));
    parse_type();
    // Worked out before the restore, while the cursor and the error fields still describe the
    // trial. "Foo bar" is a declaration, "foo(1)" is not.
    bool result = check_token(K::identifier) || (template_start && stopped_at_any_type());
    restore_state(saved);
    return result;
}

// A type written with "?" in it, which only engine functions take.
bool Parser::is_any_type_ahead() {
    SavedState saved = save_state();
    parse_type();
    const bool result = stopped_at_any_type();
    restore_state(saved);
    return result;
}

bool Parser::stopped_at_any_type() const { return recovering && tokens[error_index].kind == K::question; }

bool Parser::is_parameter_type_ahead() {
    // "(void)" is an empty parameter list.
    if (check_token(K::kw_void)) return peek_kind(1) == K::right_paren;
    SavedState saved = save_state();
    const Token& first = current_token();
    // A bare name such as "x" could just as well be a constructor argument, so it needs a "const",
    // "&", "[" or "@" within the type to count. Keywords and sized integer names qualify at once.
    bool qualifies = first.kind != K::identifier || is_sized_integer_name(first.text);
    parse_type();
    for (uint64_t i = saved.cursor; i < cursor && !qualifies; ++i) {
        K kind = tokens[i].kind;
        qualifies = kind == K::kw_const || kind == K::amp || kind == K::left_bracket || kind == K::at;
    }
    bool result =
        !had_error && qualifies && (check_token(K::comma) || check_token(K::right_paren) || check_token(K::assign));
    restore_state(saved);
    return result;
}

} // namespace ZOQ::Compiler
