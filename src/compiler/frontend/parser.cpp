/*
 * Drives the parse of a whole script text: one cursor walks the token list, a few tokens of
 * look-ahead pick a production for each declaration, and the results form the statement list of
 * the program. Classes are read here down to their members. After an error, recovering stays set
 * until a recovery step, such as the one at the end of a class or of a top-level declaration,
 * moves the cursor on from error_index and clears it. Mixins are folded in after the last
 * declaration, and diagnostics from function bodies are dropped when there is also an error
 * outside them.
 */
#include "frontend/parser.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "registry/compiler_options.h"

namespace ZOQ::Compiler {

using K = TokenKind;

Parser::Parser(std::vector<Token> tokens, const std::string* source_text)
    : tokens(std::move(tokens)), source_text(source_text) {
    // Every production relies on a final end_of_file token.
    if (this->tokens.empty() || this->tokens.back().kind != K::end_of_file) this->tokens.push_back(Token{});
}

// False at the end of the text even when asked for end_of_file; loops test is_at_end for that.
bool Parser::check_token(TokenKind kind) const { return !is_at_end() && current_token().kind == kind; }

const Token& Parser::advance_token() {
    if (!is_at_end()) ++cursor;
    return last_consumed();
}

bool Parser::match_token(TokenKind kind) {
    if (!check_token(kind)) return false;
    advance_token();
    return true;
}

bool Parser::check_word(std::string_view word, uint64_t offset) const {
    uint64_t index = cursor + offset;
    return index < tokens.size() && tokens[index].kind == K::identifier && tokens[index].text == word;
}

TokenKind Parser::peek_kind(uint64_t offset) const {
    uint64_t index = cursor + offset;
    return index < tokens.size() ? tokens[index].kind : K::end_of_file;
}

// The error list is saved as a length only, which is enough because a trial parse just appends to
// it. nesting_depth is left out because the Nesting guards undo it themselves. array_uses is not
// rolled back, so a use met in a trial is recorded again by the real parse.
Parser::SavedState Parser::save_state() const {
    return {cursor, had_error, recovering, error_index, pending_angle_closers, error_list.size(), nesting_exceeded};
}

void Parser::restore_state(const SavedState& state) {
    cursor = state.cursor;
    had_error = state.had_error;
    recovering = state.recovering;
    error_index = state.error_index;
    pending_angle_closers = state.pending_angle_closers;
    error_list.resize(state.error_count);
    nesting_exceeded = state.nesting_exceeded;
}

void Parser::stamp(ASTNode& node, const Token& token) {
    node.line = token.line;
    node.column = token.column;
    node.file = token.file;
    node.internal = token.internal;
}

// Depth 1000 still passes and 1001 is refused. Moving the cursor to the last token ends the loops
// that test is_at_end while the recursion unwinds. As nesting_exceeded is part of the saved state,
// a limit hit in a trial parse is reported again by the real one.
bool Parser::too_deep() {
    if (nesting_depth <= max_nesting) return false;
    if (!nesting_exceeded) {
        report_parse_error(cursor, "Nesting is too deep", false);
        nesting_exceeded = true;
    }
    cursor = last_index();
    return true;
}

bool Parser::errors_all_in_functions() const {
    if (!had_error) return false;
    for (const Diagnostic& d : error_list)
        if (d.section.empty()) return false;
    return true;
}

StatementList Parser::parse_program() {
    StatementList program;
    while (!is_at_end()) {
        add_declaration(program);
        recover_at_top_level();
    }
    // This waits until the whole text is read, so that mixin_bodies also holds mixins declared
    // after the classes that use them.
    include_mixins(program);
    bool outside_error = false;
    for (const Diagnostic& d : error_list)
        outside_error = outside_error || (d.severity == Diagnostic::error && d.section.empty());
    // With one error at top level and two in function bodies, only the top-level one is kept.
    // had_error is not touched.
    if (outside_error) std::erase_if(error_list, [](const Diagnostic& d) { return !d.section.empty(); });
    return program;
}

void Parser::recover_at_top_level() {
    if (!recovering) return;
    // In "int 5 x; int y;" the error lies on 5, the tokens up to the first ";" are dropped and
    // parsing goes on at "int y". If a "{" comes first, its whole block is skipped.
    cursor = error_index;
    while (!is_at_end() && !check_token(K::semicolon) && !check_token(K::left_brace)) advance_token();
    if (!match_token(K::semicolon) && match_token(K::left_brace)) skip_to_closing(K::left_brace, K::right_brace);
    recovering = false;
}

// Takes tokens up to and including the `close` that matches an `open`
// already taken (or, at an error, the one that ends the enclosing body).
void Parser::skip_to_closing(TokenKind open, TokenKind close) {
    for (int depth = 1; depth > 0 && !is_at_end();) {
        if (check_token(open)) ++depth;
        if (check_token(close)) --depth;
        advance_token();
    }
}

void Parser::add_declaration(StatementList& list) {
    list.push_back(parse_declaration_at());
    // A virtual property can yield more than one accessor, but a production returns a single node;
    // the others wait in property_accessors. Clearing the list keeps them out of the next
    // declaration.
    for (auto& accessor : property_accessors) list.push_back(std::move(accessor));
    property_accessors.clear();
}

std::unique_ptr<Stmt> Parser::parse_declaration_at() {
    Token first = current_token();
    std::unique_ptr<Stmt> node = parse_declaration();
    // make() stamps a node with the last consumed token, so the position is set again here to the
    // declaration's first token. The node is dereferenced unchecked: parse_declaration must not
    // return null.
    stamp(*node, first);
    return node;
}

namespace {

bool is_modifier_word(const std::string& text) {
    return text == "shared" || text == "abstract" || text == "external" || text == "final";
}

} // namespace

std::unique_ptr<Stmt> Parser::parse_declaration() {
    Nesting nesting = enter_nesting();
    if (too_deep() || match_token(K::semicolon)) return make<EmptyStmt>();
    const Token first = current_token();
    bool is_shared = false;
    bool is_final = false;
    bool is_external = false;
    bool is_abstract = false;
    // These words are plain identifiers and may also be names, so each counts as a modifier only
    // if a declaration can follow. "shared Foo x" has the modifier; "shared x;" does not, because
    // ";" stands where a second name would, and it declares x of a type called shared.
    while (check_token(K::identifier) && is_modifier_word(current_token().text)) {
        K next = peek_kind(1);
        bool modifier = next == K::kw_class || next == K::kw_enum || next == K::kw_interface || next == K::kw_funcdef ||
                        next == K::kw_void || next == K::kw_int || next == K::kw_float || next == K::kw_double ||
                        next == K::kw_bool || next == K::kw_string || next == K::kw_const || next == K::kw_mixin ||
                        check_word("shared", 1) || check_word("abstract", 1) || check_word("final", 1) ||
                        check_word("external", 1) ||
                        (next == K::identifier &&
                         (peek_kind(2) == K::identifier || peek_kind(2) == K::at || peek_kind(2) == K::less));
        if (!modifier) break;
        const std::string& word = advance_token().text;
        is_shared = is_shared || word == "shared";
        is_final = is_final || word == "final";
        is_external = is_external || word == "external";
        is_abstract = is_abstract || word == "abstract";
    }
    // A null result leaves the cursor where it was, so the declaration is then parsed below as if
    // "external" were absent.
    if (is_external)
        if (std::unique_ptr<Stmt> node = parse_external_declaration(first)) return node;
    if (is_shared) {
        std::unique_ptr<Stmt> node;
        if (match_token(K::kw_class)) {
            auto class_node = parse_class(false, false, false);
            class_node->is_final = class_node->is_final || is_final;
            class_node->is_abstract = is_abstract;
            node = std::move(class_node);
        } else if (match_token(K::kw_interface)) {
            node = parse_class(true, true, false);
        } else if (match_token(K::kw_enum)) {
            node = parse_enum();
        }
        // The text runs from the first modifier to the last consumed token, so it must be taken
        // before anything else advances the cursor. Shared functions and funcdefs leave node null
        // and go on to the branches below.
        if (node) {
            attach_declaration_text(*node, first);
            return node;
        }
    }
    if (match_token(K::kw_scriptcpp)) return parse_function(true);
    if (match_token(K::kw_mixin)) {
        match_token(K::kw_class);
        return parse_class(false, false, true);
    }
    if (match_token(K::kw_class)) {
        auto node = parse_class(false, false, false);
        node->is_final = node->is_final || is_final;
        node->is_abstract = is_abstract;
        return node;
    }
    // "struct" is an identifier too: "struct Foo {" opens a type, while "struct foo;" declares a
    // variable of a type with that name.
    if (check_word("struct") && peek_kind(1) == K::identifier &&
        (peek_kind(2) == K::left_brace || peek_kind(2) == K::colon || check_word("final", 2))) {
        advance_token();
        return parse_class(true, false, false);
    }
    if (match_token(K::kw_interface)) return parse_class(true, true, false);
    if (match_token(K::kw_enum)) return parse_enum();
    if (match_token(K::kw_namespace)) return parse_namespace();
    if (check_token(K::kw_funcdef)) {
        Token text_start = is_shared ? first : current_token();
        advance_token();
        auto node = parse_funcdef();
        node->declaration_text = declaration_source_text(text_start);
        return node;
    }
    if (match_token(K::kw_typedef)) return parse_typedef();
    if (!is_shared && check_word("import") && body_depth == 0 && current_class.empty()) return parse_import();
    if (starts_like_type() && is_declaration_ahead()) return parse_typed_declaration(is_shared);
    if (body_depth > 0 || !current_class.empty()) return parse_statement_at();
    return report_unexpected_top_level();
}

// An external entity would come from another module, which a program never has. A declaration
// ending in ";" is taken whole (null for any other); a type given a body is also a redefinition.
std::unique_ptr<Stmt> Parser::parse_external_declaration(const Token& first) {
    const auto missing = [this](const Token& at, const std::string& name) {
        had_error = true;
        push_unsectioned_error(at, "External shared entity '" + name + "' not found");
    };
    const bool type = check_token(K::kw_class) || check_token(K::kw_interface) || check_token(K::kw_enum);
    if (type && peek_kind(1) == K::identifier) {
        const Token& name = tokens[cursor + 1];
        if (peek_kind(2) != K::semicolon) {
            push_unsectioned_error(name,
                                   "External shared entity '" + name.text + "' cannot redefine the original entity");
            missing(name, name.text);
            return nullptr;
        }
        missing(name, name.text);
        cursor += 3;
        return make<EmptyStmt>();
    }
    // A funcdef or function: its name stands before the first "(".
    uint64_t end = cursor;
    while (end < last_index() && tokens[end].kind != K::semicolon && tokens[end].kind != K::left_brace &&
           tokens[end].kind != K::left_paren)
        ++end;
    // When end equals cursor, no token of this declaration stands before the "(", and tokens[end -
    // 1] would be one already taken. For "void f(int a);" the scan stops at "(" and the name is f.
    if (type || end == cursor || tokens[end].kind != K::left_paren || tokens[end - 1].kind != K::identifier)
        return nullptr;
    const std::string name = tokens[end - 1].text;
    while (end < last_index() && tokens[end].kind != K::semicolon && tokens[end].kind != K::left_brace) ++end;
    if (tokens[end].kind != K::semicolon) {
        // A function with a body is parsed as one, after both reports.
        if (tokens[end].kind == K::left_brace) {
            missing(first, name);
            push_unsectioned_error(first, "External shared entity '" + name + "' cannot redefine the original entity");
        }
        return nullptr;
    }
    missing(first, name);
    cursor = end + 1;
    return make<EmptyStmt>();
}

// A type and a name: a function when a parameter list follows, else variables.
std::unique_ptr<Stmt> Parser::parse_typed_declaration(bool is_shared) {
    // The type and the name are read here only to see what follows; the chosen production reads
    // them again from start. As only the cursor goes back, an error such as the one for "array<?>"
    // stays reported.
    uint64_t start = cursor;
    parse_type();
    advance_token(); // the name: is_declaration_ahead saw an identifier here
    if (check_token(K::left_brace) && body_depth == 0) {
        cursor = start;
        return parse_virtual_property();
    }
    bool is_function = false;
    // In a body or a class, "T name();" declares a variable constructed without arguments.
    const bool in_class = !current_class.empty() && !in_interface && !method_prototypes;
    const bool empty_construction = (body_depth > 0 || in_class) && check_token(K::left_paren) &&
                                    peek_kind(1) == K::right_paren && peek_kind(2) == K::semicolon;
    // Only a function is shared among the declarations of a type and a name.
    if (is_shared && !check_token(K::left_paren)) report_parse_error(cursor, "Expected '('", true);
    // A class's method has a body: any other "T name(...)" there declares variables given
    // constructor arguments.
    const bool method = !in_class || !check_token(K::left_paren) || signature_end(cursor) == SignatureEnd::body;
    // After "Foo f(", a following ")", "Bar b" or "int)" makes a function, while "1, 2" or a lone
    // "x" are constructor arguments and make a variable. A void result settles it without looking
    // further.
    if (!empty_construction && method && match_token(K::left_paren))
        is_function = tokens[start].kind == K::kw_void || check_token(K::right_paren) || is_declaration_ahead() ||
                      is_parameter_type_ahead();
    cursor = start;
    if (!is_function) return parse_variables();
    auto node = parse_function(false);
    node->is_shared = is_shared;
    return node;
}

std::unique_ptr<Stmt> Parser::report_unexpected_top_level() {
    // A type that starts no declaration is read once more outside a trial, so that its own error,
    // or else the missing name, is recorded. "Foo = 1;" fails at "=".
    if (starts_like_type()) {
        parse_type_text();
        expect_token(K::identifier);
        return make<EmptyStmt>();
    }
    const Token& token = current_token();
    std::string description;
    if (token.kind == K::string_constant) {
        description = "<string constant>";
    } else if (token.kind == K::other) {
        description = "<unrecognized token>";
    } else if (token.kind == K::number || token.kind == K::character_constant) {
        // Drops the first 15 characters and the last one: a text like "Instead found '42'" has 18,
        // so 2 are kept and give 42. The count is unsigned, so the text needs at least 16
        // characters.
        std::string found = describe_token(token);
        description = found.substr(15, found.size() - 16);
    } else {
        description = token.text;
    }
    report_parse_error(cursor, "Unexpected token '" + description + "'", false);
    return make<EmptyStmt>();
}

std::unique_ptr<ClassDeclStmt> Parser::parse_class(bool is_value_or_interface, bool is_interface, bool is_mixin) {
    auto node = std::make_unique<ClassDeclStmt>();
    node->is_implicit_handle = compiler_options().allow_implicit_handle_types && match_token(K::at);
    Token name = expect_token(K::identifier);
    if (match_token(K::colon)) {
        do {
            if (!check_token(K::colon_colon) && !check_token(K::kw_string) &&
                (!check_token(K::identifier) || is_reserved_word(current_token().text))) {
                report_parse_error(cursor, "Expected identifier", true);
                break;
            }
            // The three base vectors grow together, so one index describes the same base in each.
            node->base_positions.push_back({current_token().line, current_token().column});
            TypeText base = parse_type();
            node->base_types.push_back(std::move(base.cpp_text));
            node->base_scripts.push_back(std::move(base.script_text));
        } while (match_token(K::comma));
    }
    expect_token(K::left_brace);
    // A mixin's members are parsed again from this token, the first after "{", for each class that
    // names the mixin as a base.
    const uint64_t body = cursor;
    // The member productions consult both fields to tell methods from variables. The outer values
    // come back after the body, so that a following global declaration is not taken for a member.
    std::string saved_class = std::exchange(current_class, name.text);
    const bool saved_interface = std::exchange(in_interface, is_interface);
    while (!recovering && !check_token(K::right_brace) && !is_at_end() &&
           parse_class_member(*node, name.text, is_interface)) {}
    current_class = saved_class;
    in_interface = saved_interface;
    if (is_mixin && !recovering && !had_error) mixin_bodies[name.text] = body;
    if (recovering) {
        // The error ends the body: everything up to the class's closing brace is skipped and
        // recovering is cleared, so the next declaration can report its own first error.
        cursor = error_index;
        skip_to_closing(K::left_brace, K::right_brace);
        recovering = false;
    } else {
        expect_token(K::right_brace);
    }
    match_token(K::semicolon);
    stamp(*node, last_consumed());
    node->name = name.text;
    node->name_position = {name.line, name.column};
    node->is_value_or_interface = is_value_or_interface;
    node->is_interface = is_interface;
    node->is_mixin = is_mixin;
    // mark_method reads the name and the kind flags of the node, so this has to follow the
    // assignments above.
    for (auto& member : node->members) mark_method(*node, member.get());
    return node;
}

// A class's functions become virtual except those named like the class, its constructors. A
// struct's are only marked as methods. An interface's become virtual, and abstract only where they
// have no body.
void mark_method(const ClassDeclStmt& owner, Stmt* member) {
    auto* function = node_cast<FuncDeclStmt>(member);
    if (!function) return;
    function->is_method = true;
    if (!owner.is_value_or_interface && function->name != owner.name) function->is_virtual = true;
    if (owner.is_interface) {
        function->is_virtual = true;
        function->is_abstract = function->body == nullptr;
    }
}

// Reads one member (or access label) into the class; false ends the body.
bool Parser::parse_class_member(ClassDeclStmt& node, const std::string& class_name, bool is_interface) {
    // An interface has neither constructors nor destructors.
    if (is_interface && check_token(K::tilde)) {
        report_parse_error(cursor, "Expected data type", true);
        return false;
    }
    if (is_interface && check_word(class_name) && peek_kind(1) == K::left_paren) {
        report_parse_error(cursor + 1, "Expected identifier", true);
        return false;
    }
    if (check_token(K::tilde) && peek_kind(1) != K::identifier) {
        report_parse_error(cursor + 1, "Expected identifier", true);
        return false;
    }
    bool is_constructor = check_word(class_name) && peek_kind(1) == K::left_paren;
    bool exempt = check_word("public") || check_token(K::kw_private) || check_token(K::kw_protected) ||
                  check_token(K::kw_funcdef) || check_token(K::semicolon) || check_token(K::tilde) ||
                  check_token(K::kw_scriptcpp) || is_constructor;
    if (!exempt && !member_follows(is_interface)) return false;
    // "public" is an identifier here, unlike private and protected: followed by "=", "(", ";" or
    // another identifier it is an ordinary name and no label.
    K after_public = peek_kind(1);
    if ((check_word("public") && after_public != K::assign && after_public != K::left_paren &&
         after_public != K::semicolon && after_public != K::identifier) ||
        check_token(K::kw_private) || check_token(K::kw_protected)) {
        auto label = std::make_unique<AccessLabelStmt>();
        label->label = advance_token().text;
        match_token(K::colon);
        stamp(*label, last_consumed());
        node.members.push_back(std::move(label));
        return true;
    }
    if (is_constructor) {
        node.members.push_back(parse_special_member(class_name, false));
    } else if (check_token(K::tilde) && check_word(class_name, 1) && peek_kind(2) == K::left_paren) {
        node.members.push_back(parse_special_member(class_name, true));
    } else {
        add_declaration(node.members);
    }
    // A "public" label closes each member, so an access word covers one member only: "private int
    // a; int b;" gives private, a, public, b, public.
    auto label = make<AccessLabelStmt>();
    label->label = "public";
    node.members.push_back(std::move(label));
    return true;
}

namespace {

bool is_decorator_word(const Token& token) {
    return token.kind == K::identifier &&
           (token.text == "property" || token.text == "final" || token.text == "override" || token.text == "explicit");
}

} // namespace

// The argument must be the index of a "(". Parentheses are matched by depth, so in "(int a =
// f(1))" the last ")" closes the list. A list that never closes counts as having a body.
Parser::SignatureEnd Parser::signature_end(uint64_t open) const {
    int32_t depth = 0;
    uint64_t close = open;
    for (; close < last_index(); ++close) {
        if (tokens[close].kind == K::left_paren) ++depth;
        if (tokens[close].kind == K::right_paren && --depth == 0) break;
    }
    if (close >= last_index()) return SignatureEnd::body;
    uint64_t at = close + 1;
    while (at < last_index() && (tokens[at].kind == K::kw_const || is_decorator_word(tokens[at]))) ++at;
    if (tokens[at].kind == K::left_brace) return SignatureEnd::body;
    // Only the word right after ")" decides here: "f() final;" is decorated and "f() const;" is
    // plain, while "f() const {" has already returned body.
    return is_decorator_word(tokens[close + 1]) ? SignatureEnd::decorated : SignatureEnd::plain;
}

// Whether a type and a member name follow; reports the error when not.
bool Parser::member_follows(bool is_interface) {
    uint64_t start = cursor;
    if (!starts_like_type()) {
        report_parse_error(start, "Expected method or property", true);
        return false;
    }
    SavedState saved = save_state();
    parse_type();
    // A field or a returned reference has no direction; an interface method's is reported at its mode.
    bool named = check_token(K::identifier) && (is_interface || !ends_in_reference_mode());
    bool follows = false;
    // In an interface "int x;" has a type and a name but no "(", and the error belongs to the
    // token after the name, so its index is kept before the cursor goes back.
    uint64_t after_name = cursor + 1;
    if (named) {
        advance_token();
        K next = peek_kind(0);
        follows = is_interface ? next == K::left_paren || next == K::left_brace
                               : next == K::assign || next == K::left_paren || next == K::left_brace ||
                                     next == K::comma || next == K::semicolon;
        // A method's decorator words come only before its body: without one they make no member.
        if (!is_interface && !method_prototypes && next == K::left_paren &&
            signature_end(cursor) == SignatureEnd::decorated)
            follows = false;
    }
    // The state goes back before anything is reported, because restore_state would cut the new
    // error off the list.
    restore_state(saved);
    if (follows) return true;
    if (is_interface && named)
        report_parse_error(after_name, "Expected '('", true);
    else
        report_parse_error(start, "Expected method or property", true);
    return false;
}

void Parser::attach_declaration_text(Stmt& node, const Token& first) {
    if (auto* class_node = node_cast<ClassDeclStmt>(&node)) {
        class_node->is_shared = true;
        class_node->shared_source = declaration_source_text(first);
    } else if (auto* enum_node = node_cast<EnumDeclStmt>(&node)) {
        enum_node->is_shared = true;
        enum_node->shared_source = declaration_source_text(first);
    }
}

// The declaration's text from its first token to the last consumed one: cut
// from the parsed text when there is one, else read back from the file.
std::string Parser::declaration_source_text(const Token& first) const {
    const Token& last = last_consumed();
    if (last.file != first.file) return {};
    if (source_text) {
        if (first.start >= last.end || last.end > source_text->size()) return {};
        return source_text->substr(first.start, last.end - first.start);
    }
    std::ifstream in(first.file, std::ios::binary);
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto offset = [&](int32_t line, int32_t column) {
        size_t at = 0;
        for (int32_t l = 1; l < line && at < text.size(); ++l) {
            size_t feed = text.find('\n', at);
            at = feed == std::string::npos ? text.size() : feed + 1;
        }
        return std::min(text.size(), at + (column > 1 ? size_t(column - 1) : 0));
    };
    size_t begin = offset(first.line, first.column);
    // The position marks where the last token starts, so its length is added to include it. This
    // relies on the token's text being as long as its spelling in the file.
    size_t end = std::min(text.size(), offset(last.line, last.column) + last.text.size());
    return begin < end ? text.substr(begin, end - begin) : std::string();
}

} // namespace ZOQ::Compiler
