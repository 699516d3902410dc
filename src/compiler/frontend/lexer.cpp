#include "frontend/lexer.h"

#include <string_view>

#include "frontend/keyword_table.h"
#include "frontend/string_literal_warnings.h"
#include "registry/compiler_options.h"

namespace ZOQ::Compiler {
namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex_digit(unsigned char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; }
int hex_value(unsigned char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// About the number of tokens of `text`, and rarely fewer: a token starts at a
// byte that is neither white space nor inside a word, or at a word's first
// byte. Reserving it spares the token list the copies and the slack of growth.
size_t estimated_token_count(std::string_view text) {
    size_t count = 1; // end_of_file
    bool in_word = false;
    for (unsigned char c : text) {
        const bool word = c == '_' || is_letter(c) || is_digit(c) || c >= 0x80;
        if (word ? !in_word : !(is_blank(c) || c == '\n')) ++count;
        in_word = word;
    }
    return count + count / 64;
}

bool only_blank(std::string_view text) {
    for (unsigned char c : text)
        if (!is_blank(c)) return false;
    return true;
}

void append_utf8(std::string& out, uint32_t code, std::vector<std::string>& messages) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0xD800 || (code >= 0xE000 && code <= 0xFFFF)) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else if (code >= 0x10000 && code <= 0x10FFFF) {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        messages.push_back("Invalid unicode code point");
    }
}

// Length of the UTF-8 sequence that `lead` starts, or 0 when it starts none.
size_t utf8_length(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

std::string decode_string_escapes(std::string_view body, std::vector<std::string>& messages) {
    std::string out;
    size_t i = 0;
    while (i < body.size()) {
        unsigned char c = body[i];
        if (c == '\\') {
            if (i + 1 >= body.size()) break;
            unsigned char e = body[i + 1];
            i += 2;
            switch (e) {
            case 'x':
            case 'X': {
                if (i >= body.size()) return out;
                int value = 0;
                for (int n = 0; n < 2 && i < body.size() && is_hex_digit(body[i]); ++n, ++i)
                    value = value * 16 + hex_value(body[i]);
                out += char(value);
                break;
            }
            case '0':
                out += '\0';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '\'':
            case '\\':
            case '"':
                out += char(e);
                break;
            case 'u':
            case 'U': {
                int digits = e == 'u' ? 4 : 8;
                uint32_t code = 0;
                int n = 0;
                for (; n < digits && i < body.size() && is_hex_digit(body[i]); ++n, ++i)
                    code = code * 16 + hex_value(body[i]);
                if (n < digits) {
                    messages.push_back("Invalid unicode escape sequence, expected " + std::to_string(digits) +
                                       " hex digits");
                    ++i; // the offending byte is dropped
                } else {
                    append_utf8(out, code, messages);
                }
                break;
            }
            default:
                messages.push_back("Invalid escape sequence");
            }
        } else if (c < 0x80) {
            out += char(c);
            ++i;
        } else {
            size_t length = utf8_length(c);
            bool valid = length != 0 && i + length <= body.size();
            uint32_t code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
            for (size_t k = 1; valid && k < length; ++k) {
                unsigned char follow = body[i + k];
                valid = (follow & 0xC0) == 0x80;
                code = (code << 6) | (follow & 0x3F);
            }
            if (valid) {
                append_utf8(out, code, messages);
                i += length;
            } else {
                messages.push_back("Invalid unicode sequence in source");
                append_utf8(out, c, messages);
                ++i;
            }
        }
    }
    return out;
}

// Escapes a constant's value for its token text. String constants also give
// other control bytes as three octal digits; heredocs keep them as they are.
std::string escape_constant_text(std::string_view bytes, bool octal_controls) {
    static const char octal[] = "01234567";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (octal_controls && (c < 0x20 || c == 0x7F)) {
                out += '\\';
                out += octal[c >> 6];
                out += octal[(c >> 3) & 7];
                out += octal[c & 7];
            } else {
                out += char(c);
            }
        }
    }
    return out;
}

std::string trim_heredoc(std::string content, int32_t mode) {
    size_t first_break = content.find('\n');
    bool first_blank = first_break != std::string::npos && only_blank(std::string_view(content).substr(0, first_break));
    if (!(mode == 2 || (mode == 1 && first_blank))) return content;
    if (first_break == std::string::npos && content.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    if (first_blank) content.erase(0, first_break + 1);
    size_t last_break = content.rfind('\n');
    if (last_break != std::string::npos && only_blank(std::string_view(content).substr(last_break + 1)))
        content.resize(last_break + 1);
    return content;
}

} // namespace

Lexer::Lexer(std::string source, std::string file_name, const std::vector<LineOrigin>* line_origins)
    : source(std::move(source)), file_name(std::move(file_name)), line_origins(line_origins) {}

unsigned char Lexer::advance_char() {
    unsigned char c = source[position++];
    if (c == '\n') {
        ++line;
        column = 1;
    } else {
        ++column;
    }
    return c;
}

bool Lexer::match_char(char byte) {
    if (at_end() || source[position] != byte) return false;
    advance_char();
    return true;
}

std::vector<Token> Lexer::tokenize() {
    compiler_options();
    std::vector<Token> tokens;
    tokens.reserve(estimated_token_count(source));
    while (!at_end()) {
        skip_whitespace_and_comments();
        if (at_end()) break;
        token_start = position;
        token_line = line;
        token_column = column;
        Token token;
        if (in_native_block && peek_char() == '{') {
            token = scan_native_block();
            in_native_block = false;
        } else {
            token = next_token();
            if (token.kind == TokenKind::kw_scriptcpp) in_native_block = true;
            if (token.kind == TokenKind::semicolon) in_native_block = false;
        }
        token.start = token_start;
        token.end = position;
        if (token.kind == TokenKind::error) had_error = true;
        tokens.push_back(std::move(token));
    }
    token_line = line;
    token_column = column;
    tokens.push_back(make_token(TokenKind::end_of_file, {}));
    return tokens;
}

void Lexer::skip_whitespace_and_comments() {
    while (!at_end()) {
        unsigned char c = peek_char();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            advance_char();
        } else if (c == '/' && peek_next_char() == '/') {
            while (!at_end() && peek_char() != '\n') advance_char();
        } else if (c == '/' && peek_next_char() == '*') {
            advance_char();
            advance_char();
            while (!at_end() && !(peek_char() == '*' && peek_next_char() == '/')) advance_char();
            if (!at_end()) {
                advance_char();
                advance_char();
            }
        } else {
            return;
        }
    }
}

Token Lexer::next_token() {
    using K = TokenKind;
    const CompilerOptions& options = compiler_options();
    unsigned char c = advance_char();
    if (c == '_' || is_letter(c) || (c >= 0x80 && options.allow_unicode_identifiers)) return scan_identifier();
    switch (c) {
    case '"':
    case '\'':
        return scan_string(char(c));
    case '.':
        return is_digit(peek_char()) ? scan_number() : make_token(K::dot);
    case '!':
        return make_token(match_char('=') ? K::not_equal : K::bang);
    case '=':
        return make_token(match_char('=') ? K::equal_equal : K::assign);
    case '%':
        return make_token(match_char('=') ? K::percent_assign : K::percent);
    case '/':
        return make_token(match_char('=') ? K::slash_assign : K::slash);
    case '&':
        return make_token(match_char('&') ? K::and_and : match_char('=') ? K::amp_assign : K::amp);
    case '|':
        return make_token(match_char('|') ? K::or_or : match_char('=') ? K::pipe_assign : K::pipe);
    case '+':
        return make_token(match_char('+') ? K::plus_plus : match_char('=') ? K::plus_assign : K::plus);
    case '-':
        return make_token(match_char('-') ? K::minus_minus : match_char('=') ? K::minus_assign : K::minus);
    case '*': {
        bool star = match_char('*');
        bool assign = match_char('=');
        return make_token(star ? (assign ? K::star_star_assign : K::star_star) : (assign ? K::star_assign : K::star));
    }
    case '^':
        return make_token(match_char('=') ? K::caret_assign : match_char('^') ? K::caret_caret : K::caret);
    case '<': {
        bool shift = match_char('<');
        bool assign = match_char('=');
        return make_token(shift ? (assign ? K::shift_left_assign : K::shift_left) : (assign ? K::less_equal : K::less));
    }
    case '>':
        if (match_char('>')) {
            bool unsigned_shift = match_char('>');
            bool assign = match_char('=');
            if (unsigned_shift) return make_token(assign ? K::shift_right_unsigned_assign : K::shift_right_unsigned);
            return make_token(assign ? K::shift_right_assign : K::shift_right);
        }
        return make_token(match_char('=') ? K::greater_equal : K::greater);
    case ':':
        return make_token(match_char(':') ? K::colon_colon : K::colon);
    case '(':
        return make_token(K::left_paren);
    case ')':
        return make_token(K::right_paren);
    case '{':
        return make_token(K::left_brace);
    case '}':
        return make_token(K::right_brace);
    case '[':
        return make_token(K::left_bracket);
    case ']':
        return make_token(K::right_bracket);
    case ',':
        return make_token(K::comma);
    case ';':
        return make_token(K::semicolon);
    case '?':
        return make_token(K::question);
    case '@':
        return make_token(K::at);
    case '~':
        return make_token(K::tilde);
    default:
        return is_digit(c) ? scan_number() : make_token(K::other);
    }
}

Token Lexer::scan_identifier() {
    bool unicode = compiler_options().allow_unicode_identifiers;
    for (unsigned char c = peek_char();
         !at_end() && (c == '_' || is_letter(c) || is_digit(c) || (c >= 0x80 && unicode)); c = peek_char())
        advance_char();
    return make_token(keyword_kind(std::string_view(source).substr(token_start, position - token_start)));
}

Token Lexer::scan_number() {
    unsigned char first = source[token_start];
    unsigned char second = peek_char();
    if (first == '0' && (second == 'x' || second == 'X')) {
        advance_char();
        while (is_hex_digit(peek_char())) advance_char();
        while (!at_end() && std::string_view("LUlu").find(char(peek_char())) != std::string_view::npos) advance_char();
        const std::string_view text = std::string_view(source).substr(token_start, position - token_start);
        if (text.size() > 2 && is_hex_digit(text[2])) return make_token(TokenKind::number);
        return make_token(TokenKind::number,
                          interned(std::string(text.substr(0, 2)) + "0" + std::string(text.substr(2))));
    }
    // A prefix without digits is zero.
    const auto prefixed = [&](unsigned char last_digit) {
        advance_char();
        while (peek_char() >= '0' && peek_char() <= last_digit) advance_char();
        if (position > token_start + 2) return make_token(TokenKind::number);
        return make_token(TokenKind::number, interned(source.substr(token_start, 2) + "0"));
    };
    if (first == '0' && (second == 'b' || second == 'B')) return prefixed('1');
    if (first == '0' && (second == 'o' || second == 'O')) return prefixed('7');
    if (first == '0' && (second == 'd' || second == 'D') && is_digit(peek_next_char())) {
        advance_char();
        while (is_digit(peek_char())) advance_char();
        return make_token(TokenKind::number);
    }
    while (is_digit(peek_char())) advance_char();
    if (first != '.' && peek_char() == '.') {
        advance_char();
        while (is_digit(peek_char())) advance_char();
    }
    if (peek_char() == 'e' || peek_char() == 'E') {
        advance_char();
        if (peek_char() == '+' || peek_char() == '-') advance_char();
        while (is_digit(peek_char())) advance_char();
    }
    while (!at_end() && std::string_view("DFLUdflu").find(char(peek_char())) != std::string_view::npos) advance_char();
    return make_token(TokenKind::number);
}

Token Lexer::scan_string(char quote) {
    const CompilerOptions& options = compiler_options();
    if (quote == '"' && peek_char() == '"' && peek_next_char() == '"') return scan_heredoc();
    bool line_feed = false;
    while (!at_end() && peek_char() != quote) {
        unsigned char c = advance_char();
        if (c == '\\' && !at_end()) advance_char();
        line_feed = line_feed || c == '\n';
    }
    if (at_end()) return lexer_error("Non-terminated string literal");
    advance_char();
    if (line_feed && !options.allow_multiline_strings)
        return lexer_error("Multiline strings are not allowed in this application");
    std::string body = source.substr(token_start + 1, position - token_start - 2);
    if (quote == '\'' && options.use_character_literals) return scan_character_constant(body);
    std::vector<std::string> messages;
    std::string decoded = decode_string_escapes(body, messages);
    Token token = make_token(TokenKind::string_constant, SharedName(escape_constant_text(decoded, true)));
    if (!messages.empty()) string_literal_warnings()[{token.file, token.line, token.column}] = std::move(messages);
    return token;
}

Token Lexer::scan_heredoc() {
    advance_char();
    advance_char();
    size_t close = source.find("\"\"\"", position);
    if (close == std::string::npos) {
        while (!at_end()) advance_char();
        return lexer_error("Non-terminated string literal");
    }
    size_t content_start = position;
    while (position < close) advance_char();
    std::string content = source.substr(content_start, close - content_start);
    for (int i = 0; i < 3; ++i) advance_char();
    return make_token(TokenKind::string_constant,
                      SharedName(escape_constant_text(
                          trim_heredoc(std::move(content), compiler_options().heredoc_trim_mode), false)));
}

Token Lexer::scan_character_constant(const std::string& body) {
    const char* invalid = "Invalid character literal";
    if (body.empty()) return lexer_error(invalid);
    unsigned char lead = body[0];
    uint32_t code = lead;
    size_t length = 1;
    if (lead == '\\') {
        unsigned char e = body.size() > 1 ? body[1] : 0;
        static const std::string_view simple_escapes = "\"'0\\nrt";
        static const char simple_values[] = {34, 39, 0, 92, 10, 13, 9};
        size_t simple = std::string_view(simple_escapes).find(char(e));
        if (e != 0 && simple != std::string_view::npos) {
            code = uint8_t(simple_values[simple]);
            length = 2;
        } else if (e == 'x' || e == 'u' || e == 'U') {
            size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : 8;
            length = 2 + digits;
            if (body.size() < length) return lexer_error(invalid);
            code = 0;
            for (size_t i = 2; i < length; ++i) {
                if (!is_hex_digit(body[i])) return lexer_error(invalid);
                code = code * 16 + hex_value(body[i]);
            }
        } else {
            return lexer_error("Invalid escape sequence");
        }
    } else if (lead >= 0x80) {
        length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead <= 0xF4 ? 4 : 0;
        if (length == 0 || body.size() < length) return lexer_error(invalid);
        code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (size_t i = 1; i < length; ++i) {
            unsigned char follow = body[i];
            if ((follow & 0xC0) != 0x80) return lexer_error(invalid);
            code = (code << 6) | (follow & 0x3F);
        }
    }
    if (body.size() > length) return lexer_error(invalid);
    return make_token(TokenKind::character_constant, interned(std::to_string(code)));
}

Token Lexer::scan_native_block() {
    int depth = 0;
    while (!at_end()) {
        unsigned char c = advance_char();
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) return make_token(TokenKind::native_cpp_block);
        } else if (c == '"' || (c == '\'' && !(position >= 2 && is_digit(source[position - 2]) &&
                                               (is_letter(peek_char()) || is_digit(peek_char()))))) {
            if (!skip_native_quoted(char(c))) return lexer_error("unterminated C++ string in scriptcpp body");
        } else if (c == '/' && peek_char() == '/') {
            while (!at_end() && peek_char() != '\n') advance_char();
            if (at_end()) return lexer_error("unterminated scriptcpp body");
        } else if (c == '/' && peek_char() == '*') {
            advance_char();
            while (!at_end() && !(peek_char() == '*' && peek_next_char() == '/')) advance_char();
            if (at_end()) return lexer_error("unterminated comment in scriptcpp body");
            advance_char();
            advance_char();
        } else if (c == 'R' && peek_char() == '"') {
            Token error = scan_native_raw_string();
            if (error.kind == TokenKind::error) return error;
        }
    }
    return lexer_error("unterminated scriptcpp body");
}

// Consumes a C++ string or character literal after its opening quote.
bool Lexer::skip_native_quoted(char quote) {
    while (!at_end()) {
        unsigned char c = advance_char();
        if (c == uint8_t(quote)) return true;
        if (c == '\\' && !at_end()) advance_char();
    }
    return false;
}

// Consumes a C++ raw string after its R; returns an error token on failure.
Token Lexer::scan_native_raw_string() {
    advance_char();
    size_t delimiter_start = position;
    while (!at_end() && peek_char() != '(' && position - delimiter_start <= 16) advance_char();
    if (at_end() || position - delimiter_start > 16)
        return lexer_error("invalid C++ raw string delimiter in scriptcpp body");
    std::string closing = ")" + source.substr(delimiter_start, position - delimiter_start) + "\"";
    advance_char();
    size_t close = source.find(closing, position);
    if (close == std::string::npos) {
        while (!at_end()) advance_char();
        return lexer_error("unterminated C++ raw string in scriptcpp body");
    }
    while (position < close + closing.size()) advance_char();
    return {};
}

Token Lexer::make_token(TokenKind kind) {
    return make_token(kind, interned(std::string_view(source).substr(token_start, position - token_start)));
}

Token Lexer::make_token(TokenKind kind, SharedName text) const {
    LineOrigin origin = line_origin(token_line);
    return Token{.kind = kind,
                 .text = std::move(text),
                 .line = origin.line,
                 .column = token_column,
                 .file = std::move(origin.file)};
}

SharedName Lexer::interned(std::string_view text) {
    const auto found = texts.find(text);
    if (found != texts.end()) return found->second;
    SharedName shared{std::string(text)};
    texts.emplace(std::string_view(shared.str()), shared);
    return shared;
}

LineOrigin Lexer::line_origin(int32_t physical_line) const {
    if (line_origins && physical_line > 0 && size_t(physical_line) <= line_origins->size())
        return (*line_origins)[physical_line - 1];
    return {file_name, physical_line};
}

Token Lexer::lexer_error(const std::string& message) {
    Token token = make_token(TokenKind::error, SharedName(message));
    error_list.push_back(Diagnostic{Diagnostic::error, token.file, token.line, token_column, message, {}, {}, 0, 0});
    return token;
}

} // namespace ZOQ::Compiler
