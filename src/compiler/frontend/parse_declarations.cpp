/*
 * Turns the tokens of functions, enums, namespaces, funcdefs, typedefs, imports, variables,
 * virtual properties and class constructors or destructors into statement nodes. The methods share
 * one cursor and the `recovering` flag: a failed expect_token reports, leaves the cursor where it
 * is and returns an error token without text, so most methods go on and still build a node.
 * Imports and virtual properties give an empty statement on an error instead. Braced bodies go
 * through parse_function_body, whose error result must be read before another body is parsed.
 */
#include "frontend/parser.h"

#include <algorithm>

namespace ZOQ::Compiler {

using K = TokenKind;

// The first token is copied before parse_statement moves the cursor, so the node is stamped with
// where the statement begins, not where it ends.
std::unique_ptr<Stmt> Parser::parse_statement_at() {
    Token first = current_token();
    std::unique_ptr<Stmt> node = parse_statement();
    stamp(*node, first);
    return node;
}

// On a mismatch the cursor stays put, so callers can try one word after another, as
// parse_function_modifiers does.
bool Parser::match_word(std::string_view word) {
    if (!check_word(word)) return false;
    advance_token();
    return true;
}

// A parameter may be unnamed when ",", ")" or "=" follows its type. The returned token then has an
// empty name and the position of that following token, which stays unread for the caller: "(int,
// float b)" gives the names "" and "b".
Token Parser::parse_parameter_name() {
    if (check_token(K::comma) || check_token(K::right_paren) || check_token(K::assign)) {
        Token unnamed = current_token();
        unnamed.kind = K::identifier;
        unnamed.text = SharedName();
        return unnamed;
    }
    return expect_token(K::identifier, "Expected ')' or ','");
}

// "(void)" is an empty list: once "void" is consumed the caller sees ")" at once. The look-ahead
// leaves a "void" followed by anything else to parse_type.
void Parser::skip_void_parameter_list() {
    if (check_token(K::kw_void) && peek_kind(1) == K::right_paren) advance_token();
}

// Reads the parameters after "(" up to and including ")". With
// `stop_on_error`, returns false as soon as an error awaits recovery.
bool Parser::parse_parameter_list(std::vector<Parameter>& parameters, bool stop_on_error) {
    // Without `stop_on_error` this is always false: the list is read on for as long as commas
    // follow, and the function returns true even after an error.
    auto failed = [&] { return stop_on_error && recovering; };
    skip_void_parameter_list();
    if (!check_token(K::right_paren)) {
        do {
            TypeText type = parse_type();
            if (failed()) return false;
            Token name = check_token(K::identifier) ? advance_token() : parse_parameter_name();
            Parameter parameter{shared_type_text(std::move(type.cpp_text)),    name.text, nullptr,
                                shared_type_text(std::move(type.script_text)), {},        true};
            if (match_token(K::assign)) {
                // The default's text is cut from the source as written: "int a = 1 + 2" stores "1
                // + 2". If no expression token was consumed, `end` belongs to the "=" and can lie
                // before `start`; the test keeps the unsigned length from wrapping and leaves the
                // text empty.
                uint64_t start = current_token().start;
                parameter.default_value = parse_expression();
                uint64_t end = last_consumed().end;
                if (source_text && end >= start && end <= source_text->size())
                    parameter.default_text = source_text->substr(start, end - start);
            }
            parameters.push_back(std::move(parameter));
            if (failed()) return false;
        } while (match_token(K::comma));
    }
    expect_token(K::right_paren, "Expected ')' or ','");
    return !failed();
}

// The words after a parameter list; imports accept and ignore
// "final", "override" and "explicit".
void Parser::parse_function_modifiers(FuncDeclStmt& node, bool import_words) {
    // The words may come in any order and may repeat; a repeated one just sets its flag again.
    for (;;) {
        if (match_token(K::kw_const)) {
            node.is_const = true;
        } else if (match_word("property")) {
            node.is_property = true;
        } else if (match_word("final")) {
            if (!import_words) node.is_final = true;
        } else if (match_word("override")) {
            if (!import_words) node.is_override = true;
        } else if (!(import_words && match_word("explicit"))) {
            // Reached at the first token that is no modifier, which stays unread. In an import, a
            // matched "explicit" is consumed by the condition above and the loop goes on.
            return;
        }
    }
}

// Starts at the enum's name, so the keyword must already be consumed. An enumerator without "="
// keeps a null value.
std::unique_ptr<EnumDeclStmt> Parser::parse_enum() {
    Token name = expect_token(K::identifier);
    expect_token(K::left_brace, "Expected one of: {, ;");
    auto node = make<EnumDeclStmt>();
    node->name = name.text;
    node->name_position = {name.line, name.column};
    while (!check_token(K::right_brace) && !is_at_end()) {
        Token value_name = expect_token(K::identifier);
        Enumerator value{value_name.text, {value_name.line, value_name.column}, nullptr};
        if (match_token(K::assign)) value.value = parse_expression();
        node->values.push_back(std::move(value));
        // The loop goes on only after consuming a comma, so it ends even when expect_token fails
        // without moving the cursor. A trailing comma is accepted: "{A, B,}" has two values.
        if (!match_token(K::comma) || check_token(K::right_brace)) break;
    }
    expect_token(K::right_brace);
    // The ";" after the closing brace is optional.
    match_token(K::semicolon);
    return node;
}

namespace {

// Position just past a native block's last character.
SourcePosition native_block_end(const Token& block) {
    const std::string& text = block.text;
    int32_t feeds = int32_t(std::count(text.begin(), text.end(), '\n'));
    size_t last_feed = text.rfind('\n');
    int32_t column = last_feed == std::string::npos ? block.column + int32_t(block.text.size())
                                                    : int32_t(block.text.size() - last_feed);
    return {block.line + feeds, column};
}

std::string section_return_text(const TypeText& type) {
    std::string text = type.script_text.empty() ? type.cpp_text : type.script_text;
    // Cuts the five letters of "inout" and keeps the "&": "int&inout" becomes "int&". The size
    // test asks for something in front of the reference mark.
    if (text.size() > 6 && text.ends_with("&inout")) text.resize(text.size() - 5);
    return text;
}

} // namespace

// The node is stamped at the function's name, while return_type_position keeps the first token of
// the return type. A function ends in a native block, a braced body or ";", and in the last case
// its end position stays at the default.
std::unique_ptr<FuncDeclStmt> Parser::parse_function(bool is_native) {
    const Token start = current_token();
    TypeText return_type = parse_return_type();
    Token name = expect_token(K::identifier);
    expect_token(K::left_paren);
    auto node = std::make_unique<FuncDeclStmt>();
    parse_parameter_list(node->parameters, false);
    parse_function_modifiers(*node, false);
    SourcePosition end;
    if (is_native) {
        Token block = expect_token(K::native_cpp_block);
        auto body = std::make_unique<NativeCppBlockStmt>();
        body->code = block.text;
        stamp(*body, block);
        end = native_block_end(block);
        node->body = std::move(body);
    } else if (check_token(K::left_brace)) {
        // The section text is built here because the strings of `return_type` are moved into the
        // node further down.
        std::string section = make_signature_text(section_return_text(return_type), name.text, node->parameters);
        node->body = parse_function_body(section, start);
        // The last token consumed is the body's closing brace, one character wide, so column + 1
        // lies just past it.
        end = {last_consumed().line, last_consumed().column + 1};
        // Each body that is parsed overwrites last_body_had_errors, so it is copied at once.
        node->body_has_errors = last_body_had_errors;
    } else {
        expect_token(K::semicolon, current_class.empty() ? "Expected ',' or ';'" : "Expected ';'");
    }
    stamp(*node, name);
    node->body_end_line = end.line;
    node->body_end_column = end.column;
    node->return_type_position = {start.line, start.column};
    node->return_type_text = shared_type_text(std::move(return_type.cpp_text));
    node->return_type_script = shared_type_text(std::move(return_type.script_text));
    node->name = name.text;
    return node;
}

// `type name { get {...} set {...} }` declares the accessors get_name and set_name (which takes
// `value`), both `property`; add_declaration adds them after the empty statement this gives.
std::unique_ptr<Stmt> Parser::parse_virtual_property() {
    const Token start = current_token();
    const TypeText type = parse_type();
    // Kept so that a property without accessors is reported at its name, although the cursor is
    // past the block by then.
    const uint64_t name_at = cursor;
    // The name and the "{" are consumed unchecked; the caller must already have seen "type name {"
    // ahead.
    const Token name = advance_token();
    advance_token(); // "{"
    // The queue can hold accessors of earlier properties, so whether this one has any is judged by
    // growth, not by emptiness.
    const size_t before = property_accessors.size();
    // End of file is neither "}" nor an accessor word, so it leaves the loop through the error
    // below.
    while (!match_token(K::right_brace)) {
        if (!check_word("get") && !check_word("set")) {
            report_parse_error(cursor, "Expected one of: get, set, }", true);
            return make<EmptyStmt>();
        }
        // When a second accessor fails, the first one stays queued.
        if (!parse_property_accessor(type, start, name)) return make<EmptyStmt>();
    }
    if (property_accessors.size() == before)
        report_parse_error(name_at, "Virtual property must have at least one get or set accessor", false);
    return make<EmptyStmt>();
}

// One "get" or "set" of a virtual property, with its words and its body ("{...}", or ";" where the
// analysis asks for one); false after an error.
bool Parser::parse_property_accessor(const TypeText& type, const Token& start, const Token& name) {
    // The caller has checked that the word is "get" or "set", so whatever is not "set" is a
    // getter.
    const bool setter = advance_token().text == "set";
    const Token word = last_consumed();
    auto node = std::make_unique<FuncDeclStmt>();
    node->is_property = true;
    node->in_property_block = true;
    // A property "size" gives "get_size" and "set_size".
    node->name = (setter ? "set_" : "get_") + name.text.str();
    const TypeText returned = setter ? TypeText{"void", "void"} : type;
    // The type's strings are copied, not moved, because the same `type` serves every accessor of
    // the property.
    if (setter)
        node->parameters.push_back({shared_type_text(type.cpp_text),
                                    SharedName("value"),
                                    nullptr,
                                    shared_type_text(type.script_text),
                                    {},
                                    true});
    // The words are read only inside a class or interface, and "const" must come first: in "get
    // final const" the "const" is left over and reported. An interface accessor takes "const"
    // alone.
    if (!current_class.empty()) {
        node->is_const = match_token(K::kw_const);
        while (!in_interface && (check_word("final") || check_word("override")))
            (advance_token().text == "final" ? node->is_final : node->is_override) = true;
    }
    // The position is the "{" of a body if there is one, else the accessor word.
    stamp(*node, current_token().kind == K::left_brace ? current_token() : word);
    SourcePosition end;
    // An interface accessor cannot have a body: its "{" falls to the branch below and is reported
    // as a missing ";".
    if (!in_interface && check_token(K::left_brace)) {
        const Token brace = current_token();
        node->body = parse_function_body(
            make_signature_text(returned.script_text.empty() ? returned.cpp_text : returned.script_text, node->name,
                                node->parameters),
            brace);
        end = {last_consumed().line, last_consumed().column + 1};
        node->body_has_errors = last_body_had_errors;
    } else if (!match_token(K::semicolon)) {
        report_parse_error(cursor, in_interface ? "Expected ';'" : "Expected ';' or '{'", true);
        return false;
    }
    node->body_end_line = end.line;
    node->body_end_column = end.column;
    node->return_type_position = {start.line, start.column};
    node->return_type_text = shared_type_text(returned.cpp_text);
    node->return_type_script = shared_type_text(returned.script_text);
    property_accessors.push_back(std::move(node));
    return true;
}

std::unique_ptr<NamespaceDeclStmt> Parser::parse_namespace() {
    Token name = expect_token(K::identifier);
    // "namespace a::b {}" is "namespace a { namespace b {} }".
    if (match_token(K::colon_colon)) {
        // Only the innermost level reads the braces. "a::b::c {}" recurses twice, and the nodes of
        // a and b each hold the next one as their single member.
        auto node = make<NamespaceDeclStmt>();
        node->name = name.text;
        node->members.push_back(parse_namespace());
        return node;
    }
    expect_token(K::left_brace);
    auto node = make<NamespaceDeclStmt>();
    node->name = name.text;
    while (!check_token(K::right_brace) && !is_at_end()) {
        add_declaration(node->members);
        // report_parse_error drops errors while `recovering` is set, so the recovery step comes
        // after each member, before the next one is read.
        recover_at_top_level();
    }
    expect_token(K::right_brace);
    return node;
}

// Reads its own list instead of calling parse_parameter_list, since a funcdef takes no default
// values: an "=" ends the loop and is reported by the check for ")".
std::unique_ptr<FuncdefDeclStmt> Parser::parse_funcdef() {
    const Token start = current_token();
    TypeText return_type = parse_return_type();
    Token name = expect_token(K::identifier);
    expect_token(K::left_paren);
    std::vector<Parameter> parameters;
    skip_void_parameter_list();
    if (!check_token(K::right_paren)) {
        do {
            TypeText type = parse_type();
            // A missing name is no error here. Whatever stands in its place is judged by the comma
            // or ")" check.
            SharedName parameter_name = check_token(K::identifier) ? advance_token().text : SharedName();
            parameters.push_back({shared_type_text(std::move(type.cpp_text)),
                                  parameter_name,
                                  nullptr,
                                  shared_type_text(std::move(type.script_text)),
                                  {},
                                  true});
        } while (match_token(K::comma));
    }
    expect_token(K::right_paren);
    expect_token(K::semicolon);
    auto node = make<FuncdefDeclStmt>();
    node->name = name.text;
    node->return_type_position = {start.line, start.column};
    node->return_type_text = shared_type_text(std::move(return_type.cpp_text));
    node->return_type_script = shared_type_text(std::move(return_type.script_text));
    node->parameters = std::move(parameters);
    return node;
}

std::unique_ptr<TypedefDeclStmt> Parser::parse_typedef() {
    // Taken before parse_type moves the cursor, so type_position is that of the type, not of the
    // alias.
    const Token start = current_token();
    TypeText type = parse_type();
    Token name = expect_token(K::identifier);
    expect_token(K::semicolon);
    auto node = make<TypedefDeclStmt>();
    node->type_text = std::move(type.cpp_text);
    node->type_script = std::move(type.script_text);
    node->alias_name = name.text;
    node->type_position = {start.line, start.column};
    return node;
}

// Starts at the "import" token itself. expect_token does not stop the parse, so `recovering` is
// tested after each step, and the first error turns the whole import into an empty statement. The
// flag must be clear on entry, or a sound import would be dropped too.
std::unique_ptr<Stmt> Parser::parse_import() {
    const Token import_token = advance_token();
    auto faulty = [this] { return make<EmptyStmt>(); };
    TypeText return_type = parse_return_type();
    if (recovering) return faulty();
    Token name = expect_token(K::identifier, "Expected identifier");
    if (recovering) return faulty();
    expect_token(K::left_paren, "Expected '('");
    if (recovering) return faulty();
    auto node = std::make_unique<FuncDeclStmt>();
    if (!parse_parameter_list(node->parameters, true)) return faulty();
    parse_function_modifiers(*node, true);
    if (!check_word("from")) {
        report_parse_error(cursor, "Expected 'from'", true);
        return faulty();
    }
    advance_token();
    if (!check_token(K::string_constant)) {
        report_parse_error(cursor, "Expected string", true);
        return faulty();
    }
    std::string module = advance_token().text;
    expect_token(K::semicolon, "Expected ';'");
    if (recovering) return faulty();
    stamp(*node, name);
    // For an import this is the position of the "import" keyword, not of the return type as in
    // parse_function.
    node->return_type_position = {import_token.line, import_token.column};
    node->return_type_text = shared_type_text(std::move(return_type.cpp_text));
    node->return_type_script = shared_type_text(std::move(return_type.script_text));
    node->name = name.text;
    node->is_import = true;
    node->import_module = std::move(module);
    const Token& last = last_consumed();
    // Takes the text from "import" through ";" as written. Without source, or with offsets that do
    // not fit it, declaration_source_text supplies the text.
    if (source_text && last.end >= import_token.start && last.end <= source_text->size())
        node->import_source = source_text->substr(import_token.start, last.end - import_token.start);
    else
        node->import_source = declaration_source_text(import_token);
    // The index is the count before this import. A faulty import has returned earlier and uses up
    // no number.
    node->import_index = import_count++;
    return node;
}

// parse_type takes "&" as part of a type, but a variable cannot be a reference, so the tokens just
// consumed are searched for one. Only the first is reported. The two entries bypass `recovering`,
// so the declaration is still read to its end; had_error is set by hand because
// push_unsectioned_error leaves it alone.
TypeText Parser::parse_variable_type() {
    const uint64_t type_start = cursor;
    TypeText type = parse_type();
    for (uint64_t i = type_start; i < cursor; ++i) {
        if (tokens[i].kind != K::amp) continue;
        had_error = true;
        push_unsectioned_error(tokens[i], "Expected identifier");
        push_unsectioned_error(tokens[i], "Instead found '&'");
        break;
    }
    return type;
}

std::unique_ptr<Stmt> Parser::parse_variables() {
    TypeText type = parse_variable_type();
    auto group = make<VarDeclGroupStmt>();
    do {
        Token name = expect_token(K::identifier, "Expected identifier");
        auto variable = make<VarDeclStmt>();
        // Copied, not moved: in "int a, b" both variables need the type.
        variable->type_text = shared_type_text(type.cpp_text);
        variable->type_script = shared_type_text(type.script_text);
        variable->name = name.text;
        variable->name_position = {name.line, name.column};
        bool scanned = true;
        if (match_token(K::assign)) {
            // A global initializer is scanned first, so that one running to the end of the file is
            // reported there and not parsed. Inside a body this is not needed, as
            // parse_function_body has already found the closing brace.
            scanned = body_depth > 0 || scan_initializer();
            if (scanned) variable->initializer = parse_expression();
        } else if (check_token(K::left_paren)) {
            // The reverse of the initializer: arguments are scanned first inside a body and parsed
            // directly at global level.
            scanned = body_depth == 0 || scan_constructor_arguments();
            if (scanned) {
                const Token open = advance_token();
                variable->arguments_position = {open.line, open.column};
                parse_argument_list(open, variable->constructor_arguments, variable->constructor_argument_names);
                expect_token(K::right_paren);
            }
        }
        group->declarations.push_back(std::move(variable));
        // The scan has already reported its error, so the variables read so far are returned
        // without asking for ";".
        if (!scanned) return group;
    } while (match_token(K::comma));
    expect_token(K::semicolon, "Expected ',' or ';'");
    // "int a;" gives the bare variable and "int a, b;" a group. After a failed scan even a single
    // variable comes in a group.
    if (group->declarations.size() == 1) return std::move(group->declarations.front());
    return group;
}

// Whether a global initializer ends before the end of the file; reports
// "Unexpected end of file" when it does not.
bool Parser::scan_initializer() {
    int parens = 0, braces = 0;
    uint64_t i = cursor;
    for (; i < tokens.size() && tokens[i].kind != K::end_of_file; ++i) {
        K kind = tokens[i].kind;
        // Tested before the counting, so a "}" outside all nesting ends the scan instead of making
        // `braces` negative. In "= f(1, 2);" the comma is passed at parens 1 and the ";" ends the
        // initializer.
        if (parens == 0 && braces == 0 && (kind == K::right_brace || kind == K::comma || kind == K::semicolon))
            return true;
        if (kind == K::left_paren) ++parens;
        if (kind == K::right_paren) --parens;
        if (kind == K::left_brace) ++braces;
        if (kind == K::right_brace) --braces;
    }
    report_unexpected_end(i);
    return false;
}

// Whether the constructor arguments at the cursor close before a ";" or a
// stray brace; reports "Expected ';'" at the variable's name when not.
bool Parser::scan_constructor_arguments() {
    // The cursor stands on "(", so the count is 1 after the first token, and the ")" met at 1 is
    // its partner. In "a(f(1), 2)" the first ")" is met at 2 and the second at 1, which returns
    // true.
    int parens = 0, braces = 0;
    for (uint64_t i = cursor; i < tokens.size(); ++i) {
        K kind = tokens[i].kind;
        if (kind == K::right_paren) {
            if (parens == 1) return true;
            --parens;
        } else if (kind == K::left_paren) {
            ++parens;
        } else if (kind == K::left_brace && parens > 0) {
            // Braces count only inside the parentheses, for arguments such as "a({1, 2})". A "}"
            // with none open is stray and ends the scan, as does any ";".
            ++braces;
        } else if (kind == K::right_brace && braces > 0) {
            --braces;
        } else if (kind == K::left_brace || kind == K::right_brace || kind == K::semicolon || kind == K::end_of_file) {
            break;
        }
    }
    report_parse_error(cursor - 1, "Expected ';'", true);
    return false;
}

// The node takes its name from `class_name`; the identifier in the source is consumed without
// being compared with it.
std::unique_ptr<FuncDeclStmt> Parser::parse_special_member(const std::string& class_name, bool is_destructor) {
    const Token start = current_token();
    if (is_destructor) expect_token(K::tilde);
    expect_token(K::identifier, "Expected identifier");
    expect_token(K::left_paren);
    auto node = std::make_unique<FuncDeclStmt>();
    node->name = is_destructor ? "~" + class_name : class_name;
    node->return_type_position = {start.line, start.column};
    parse_parameter_list(node->parameters, false);
    parse_function_modifiers(*node, false);
    if (!check_token(K::left_brace)) {
        expect_token(K::semicolon);
    } else {
        // The empty return text leaves the signature to start at the class: "Foo::Foo(int)" or
        // "Foo::~Foo()" in a class Foo.
        node->body = parse_function_body(make_signature_text({}, node->name, node->parameters), start);
        node->body_end_line = last_consumed().line;
        node->body_end_column = last_consumed().column + 1;
        node->body_has_errors = last_body_had_errors;
    }
    // Stamped at the last token, the closing "}" or the ";", where parse_function uses the name.
    // It must therefore come after the body.
    stamp(*node, last_consumed());
    node->is_constructor = !is_destructor;
    node->is_destructor = is_destructor;
    return node;
}

} // namespace ZOQ::Compiler
