#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/diagnostic.h"
#include "base/line_origin.h"
#include "frontend/token.h"

namespace ZOQ::Compiler {

// Turns one preprocessed script text into tokens. Lexical errors become
// `error` tokens and diagnostics; scanning goes on after them. Reads the
// calling thread's CompilerOptions.
class Lexer {
public:
    // `line_origins` may be null and is not owned; entry i - 1 maps line i.
    Lexer(std::string source, std::string file_name, const std::vector<LineOrigin>* line_origins = nullptr);

    // The tokens of the whole text, always ended by one `end_of_file`.
    std::vector<Token> tokenize();
    bool has_errors() const { return had_error; }
    const std::vector<Diagnostic>& errors() const { return error_list; }

private:
    bool at_end() const { return position >= source.size(); }
    unsigned char peek_char() const { return at_end() ? 0 : source[position]; }
    unsigned char peek_next_char() const { return position + 1 >= source.size() ? 0 : source[position + 1]; }
    unsigned char advance_char();
    bool match_char(char byte);

    void skip_whitespace_and_comments();
    Token next_token();
    Token scan_identifier();
    Token scan_number();
    Token scan_string(char quote);
    Token scan_heredoc();
    Token scan_character_constant(const std::string& body);
    Token scan_native_block();
    bool skip_native_quoted(char quote);
    Token scan_native_raw_string();
    Token make_token(TokenKind kind);
    Token make_token(TokenKind kind, SharedName text) const;
    SharedName interned(std::string_view text);
    LineOrigin line_origin(int32_t physical_line) const;
    Token lexer_error(const std::string& message);

    std::string source;
    SharedName file_name;
    const std::vector<LineOrigin>* line_origins;
    std::vector<Diagnostic> error_list;
    uint64_t position = 0;
    int32_t line = 1;
    int32_t column = 1;
    bool had_error = false;
    bool in_native_block = false;
    uint64_t token_start = 0;
    int32_t token_line = 1;
    int32_t token_column = 1;
    std::unordered_map<std::string_view, SharedName> texts; // token texts met so far, each stored once
};

} // namespace ZOQ::Compiler
