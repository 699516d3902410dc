/*
 * Records the parser's errors, keeps one mistake from causing a chain of them, and reads function
 * bodies, whose end also ends recovery. expect_token hands a mismatch to report_parse_error, which
 * records it and sets `recovering`; later errors are dropped until the flag is cleared. While an
 * outermost body is parsed, its signature and token are held in the parser, and add_diagnostic
 * attaches them to each entry as a section. push_unsectioned_error goes round both the flag and
 * the section.
 */
#include "frontend/parser.h"

#include <unordered_set>
#include <utility>

namespace ZOQ::Compiler {

using K = TokenKind;

namespace {

// The set is built on first use, and its views point at string literals, which live as long as the
// program. Symbols such as "&&" are listed too, so describe_token calls them reserved keywords.
const std::unordered_set<std::string_view>& reserved_words() {
    static const std::unordered_set<std::string_view> words = {
        "if",       "else",  "for",     "foreach",   "while",  "bool",    "funcdef",   "import",    "int",    "int8",
        "int16",    "int32", "int64",   "interface", "is",     "uint",    "uint8",     "uint16",    "uint32", "uint64",
        "float",    "void",  "true",    "false",     "return", "not",     "and",       "or",        "xor",    "break",
        "continue", "const", "do",      "double",    "switch", "case",    "default",   "in",        "out",    "inout",
        "null",     "class", "typedef", "enum",      "cast",   "private", "protected", "namespace", "mixin",  "auto",
        "try",      "catch", "using",   "!",         "&&",     "||",      "^^"};
    return words;
}

std::string expected_token_message(TokenKind kind) {
    switch (kind) {
    case K::identifier:
        return "Expected identifier";
    case K::string_constant:
        return "Expected string";
    case K::kw_while:
        return "Expected 'while'";
    case K::kw_catch:
        return "Expected 'catch'";
    case K::assign:
        return "Expected '='";
    case K::less:
        return "Expected '<'";
    case K::greater:
        return "Expected '>'";
    case K::left_paren:
        return "Expected '('";
    case K::right_paren:
        return "Expected ')'";
    case K::left_brace:
        return "Expected '{'";
    case K::right_brace:
        return "Expected '}'";
    case K::left_bracket:
        return "Expected '['";
    case K::right_bracket:
        return "Expected ']'";
    case K::comma:
        return "Expected ','";
    case K::semicolon:
        return "Expected ';'";
    case K::colon:
        return "Expected ':'";
    default:
        // Serves every kind without a case, such as K::tilde; a kind that needs its own wording
        // must be added above.
        return "Expected expression value";
    }
}

} // namespace

bool is_reserved_word(std::string_view text) { return reserved_words().count(text) > 0; }

// Words that can arrive as identifier tokens but may not serve as names; expect_token refuses
// them. All of them are in reserved_words as well.
bool is_contextual_keyword(std::string_view text) {
    return text == "in" || text == "out" || text == "inout" || text == "cast" || text == "import";
}

std::string describe_token(const Token& token) {
    const std::string& text = token.text;
    switch (token.kind) {
    case K::end_of_file:
        return "Instead found '<end of file>'";
    case K::number: {
        // The base prefix is tested before the search for "e", which is also a hex digit: "0x1E"
        // is a bits constant, not a double.
        if (text.size() >= 2 && text[0] == '0' && std::string_view("bBdDoOxX").find(text[1]) != std::string_view::npos)
            return "Instead found '<bits constant>'";
        // "1.5f" is a float, "1e3" a double and "10" an integer constant.
        if (text.find_first_of(".eE") != std::string::npos)
            return text.back() == 'f' || text.back() == 'F' ? "Instead found '<float constant>'"
                                                            : "Instead found '<double constant>'";
        return "Instead found '<integer constant>'";
    }
    case K::character_constant:
        return "Instead found '<integer constant>'";
    case K::string_constant:
        return "Instead found '<string constant>'";
    case K::other:
        return "Instead found '<unrecognized token>'";
    default:
        // Tested before the kind, so that "cast", though an identifier token, is described as a
        // reserved keyword.
        if (is_reserved_word(text)) return "Instead found reserved keyword '" + text + "'";
        if (token.kind == K::identifier) return "Instead found identifier '" + text + "'";
        return "Instead found '" + text + "'";
    }
}

// On a mismatch the cursor does not move and the result is an error token with a position but no
// text. A loop must therefore not count on this call to make progress.
Token Parser::expect_token(TokenKind kind, std::string_view message) {
    if (kind == K::identifier && check_token(K::identifier) && is_contextual_keyword(current_token().text)) {
        // The word is consumed as if it were a valid name and `recovering` stays unset, so parsing
        // goes on normally after the report.
        had_error = true;
        push_unsectioned_error(current_token(), "'" + current_token().text + "' is a reserved keyword");
        return advance_token();
    }
    if (check_token(kind)) return advance_token();
    // A message counts only if it starts with "Expected" or "Unexpected"; any other, an empty one
    // included, gives way to the standard text for the kind.
    bool standard = !(message.starts_with("Expected") || message.starts_with("Unexpected"));
    std::string reported = standard ? expected_token_message(kind) : std::string(message);
    report_parse_error(cursor, reported, message != "Unexpected end of file");
    const Token& at = current_token();
    Token error;
    error.kind = K::error;
    error.line = at.line;
    error.column = at.column;
    error.file = at.file;
    return error;
}

void Parser::report_parse_error(uint64_t index, const std::string& message, bool with_found) {
    // Set even when the error itself is dropped below.
    had_error = true;
    if (recovering) return;
    recovering = true;
    // An index past the end is reported at the last token.
    error_index = std::min(index, last_index());
    add_diagnostic(tokens[error_index], message);
    if (with_found) add_diagnostic(tokens[error_index], describe_token(tokens[error_index]));
}

void Parser::add_diagnostic(const Token& token, const std::string& message) {
    if (nesting_exceeded) return;
    Diagnostic d{Diagnostic::error, token.file, token.line, token.column, message, {}, {}, 0, 0};
    if (!current_function_name.empty()) {
        d.section = "Compiling " + current_function_name;
        d.section_file = current_function_token.file;
        d.section_line = current_function_token.line;
        d.section_column = current_function_token.column;
    }
    error_list.push_back(std::move(d));
}

// Records "Unexpected end of file" at `index` (the first error of the
// construct only) and moves the cursor to the end.
void Parser::report_unexpected_end(uint64_t index) {
    had_error = true;
    if (!recovering) {
        recovering = true;
        error_index = std::min(index, last_index());
        add_diagnostic(tokens[error_index], "Unexpected end of file");
    }
    // The cursor moves even when the message was dropped, so that callers see the end of the file
    // and stop.
    cursor = last_index();
}

// An error outside the recovery discipline and without function section.
void Parser::push_unsectioned_error(const Token& token, const std::string& message) {
    if (nesting_exceeded) return;
    error_list.push_back(Diagnostic{Diagnostic::error, token.file, token.line, token.column, message, {}, {}, 0, 0});
}

// Closes one level of a nested type where the lexer has joined the closers. In "array<array<int>>"
// the inner level consumes ">>" and leaves one closer pending, which the outer level takes without
// moving the cursor; ">>>" leaves two.
Token Parser::expect_closing_angle() {
    auto split = [](Token token) {
        token.kind = K::greater;
        token.text = ">";
        return token;
    };
    if (pending_angle_closers > 0) {
        --pending_angle_closers;
        // The joined token must still be the last one consumed, as it lends its position to the
        // ">" returned here.
        return split(last_consumed());
    }
    if (check_token(K::greater)) return advance_token();
    if (check_token(K::shift_right) || check_token(K::shift_right_unsigned)) {
        pending_angle_closers = check_token(K::shift_right) ? 1 : 2;
        return split(advance_token());
    }
    return expect_token(K::greater);
}

// Starts at the "{". Only an outermost body looks up its closing brace beforehand; a nested one
// lies inside a range already matched.
std::unique_ptr<BlockStmt> Parser::parse_function_body(const std::string& section, const Token& function_token) {
    bool outermost = body_depth == 0;
    uint64_t closing = 0;
    std::string saved_name;
    Token saved_token;
    size_t error_count = error_list.size();
    if (outermost) {
        int depth = 1;
        uint64_t i = cursor + 1;
        for (; i < tokens.size() && tokens[i].kind != K::end_of_file; ++i) {
            if (tokens[i].kind == K::left_brace) ++depth;
            if (tokens[i].kind == K::right_brace && --depth == 0) break;
        }
        if (i >= tokens.size() || tokens[i].kind == K::end_of_file) {
            // Without a matching brace nothing is parsed: the cursor goes to the end and the body
            // is an empty block.
            report_unexpected_end(i);
            last_body_had_errors = error_list.size() != error_count;
            return make<BlockStmt>();
        }
        closing = i;
        saved_name = std::exchange(current_function_name, section);
        saved_token = std::exchange(current_function_token, function_token);
    }
    ++body_depth;
    std::unique_ptr<BlockStmt> body = parse_block();
    --body_depth;
    if (outermost) {
        // Wherever parse_block stopped, reading resumes just past the matched "}" with recovery
        // over, so an error inside the body does not spill into the next declaration.
        cursor = closing + 1;
        recovering = false;
        current_function_name = std::move(saved_name);
        current_function_token = std::move(saved_token);
    }
    // Compares the number of entries, so errors from push_unsectioned_error count as well.
    last_body_had_errors = error_list.size() != error_count;
    return body;
}

// In a class C this gives text such as "int C::f(int, string)", without parameter names or
// defaults. The script form of a type is preferred, and the C++ form fills in where it is empty.
std::string Parser::make_signature_text(const std::string& return_text, const std::string& name,
                                        const std::vector<Parameter>& parameters) const {
    std::string text = return_text.empty() ? std::string() : return_text + " ";
    if (!current_class.empty()) text += current_class + "::";
    text += name + "(";
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (i) text += ", ";
        text += parameters[i].type_script.empty() ? parameters[i].type_text : parameters[i].type_script;
    }
    return text + ")";
}

} // namespace ZOQ::Compiler
