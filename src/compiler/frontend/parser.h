#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/diagnostic.h"
#include "frontend/ast.h"
#include "frontend/token.h"
#include "frontend/type_text.h"

namespace ZOQ::Compiler {

// Recursive-descent parser over the tokens of one script text. Errors are
// collected as diagnostics; only the first error of a construct is recorded
// until the enclosing construct recovers.
class Parser {
public:
    // `source_text` is the text the token offsets point into; may be null.
    explicit Parser(std::vector<Token> tokens, const std::string* source_text = nullptr);

    StatementList parse_program();
    bool has_errors() const { return had_error; }
    const std::vector<Diagnostic>& errors() const { return error_list; }
    // True when there are errors and all of them lie in function bodies.
    bool errors_all_in_functions() const;
    // The array types the parse met, for the analysis of this program.
    const std::vector<ArrayTypeUse>& array_type_uses() const { return array_uses; }
    // Plugin interfaces declare methods without bodies: there "T name();" in a class is a method.
    void declare_method_prototypes() { method_prototypes = true; }

private:
    struct SavedState {
        uint64_t cursor;
        bool had_error;
        bool recovering;
        uint64_t error_index;
        int32_t pending_angle_closers;
        size_t error_count;
        bool nesting_exceeded;
    };

    // Bounds the recursion of the productions: past `max_nesting` levels the
    // parse reports one error, the only one of the rest of the parse, and
    // skips to the end of the text.
    static constexpr int32_t max_nesting = 1000;
    struct Nesting {
        Parser* parser;
        ~Nesting() { --parser->nesting_depth; }
    };
    Nesting enter_nesting() {
        ++nesting_depth;
        return {this};
    }
    bool too_deep();

    // Cursor (parser.cpp)
    bool check_token(TokenKind kind) const;
    const Token& advance_token();
    bool match_token(TokenKind kind);
    bool check_word(std::string_view word, uint64_t offset = 0) const;
    TokenKind peek_kind(uint64_t offset) const;
    const Token& current_token() const { return tokens[cursor]; }
    bool is_at_end() const { return tokens[cursor].kind == TokenKind::end_of_file; }
    const Token& last_consumed() const { return tokens[cursor > 0 ? cursor - 1 : 0]; }
    uint64_t last_index() const { return tokens.size() - 1; }
    SavedState save_state() const;
    void restore_state(const SavedState& state);
    static void stamp(ASTNode& node, const Token& token);
    template <class Node>
    std::unique_ptr<Node> make() const {
        auto node = std::make_unique<Node>();
        stamp(*node, last_consumed());
        return node;
    }

    // Top level and classes (parser.cpp)
    std::unique_ptr<Stmt> parse_declaration_at();
    std::unique_ptr<Stmt> parse_declaration();
    std::unique_ptr<Stmt> parse_typed_declaration(bool is_shared);
    // Adds the declaration at the cursor to `list`, with the accessors a virtual property declares.
    void add_declaration(StatementList& list);
    std::unique_ptr<Stmt> parse_external_declaration(const Token& first);
    std::unique_ptr<Stmt> report_unexpected_top_level();
    void recover_at_top_level();
    void skip_to_closing(TokenKind open, TokenKind close);
    std::unique_ptr<ClassDeclStmt> parse_class(bool is_value_or_interface, bool is_interface, bool is_mixin);
    bool parse_class_member(ClassDeclStmt& node, const std::string& class_name, bool is_interface);
    bool member_follows(bool is_interface);

    // Mixins (parse_mixins.cpp): their members are parsed again into each class that names them
    // as a base, and the mixin classes leave the program.
    void include_mixins(StatementList& program);
    void include_mixin(ClassDeclStmt& node, const ClassDeclStmt& mixin, uint64_t body);
    std::map<std::string, uint64_t> mixin_bodies; // first token of each well-formed mixin body, by name
    void attach_declaration_text(Stmt& node, const Token& first);
    std::string declaration_source_text(const Token& first) const;

    // Declarations (parse_declarations.cpp)
    std::unique_ptr<Stmt> parse_statement_at();
    std::unique_ptr<EnumDeclStmt> parse_enum();
    std::unique_ptr<FuncDeclStmt> parse_function(bool is_native);
    std::unique_ptr<Stmt> parse_virtual_property();
    bool parse_property_accessor(const TypeText& type, const Token& start, const Token& name);
    std::unique_ptr<NamespaceDeclStmt> parse_namespace();
    std::unique_ptr<FuncdefDeclStmt> parse_funcdef();
    std::unique_ptr<TypedefDeclStmt> parse_typedef();
    std::unique_ptr<Stmt> parse_import();
    std::unique_ptr<Stmt> parse_variables();
    TypeText parse_variable_type(); // a variable's type, which is no reference
    bool scan_initializer();
    bool scan_constructor_arguments();
    std::unique_ptr<FuncDeclStmt> parse_special_member(const std::string& class_name, bool is_destructor);
    bool parse_parameter_list(std::vector<Parameter>& parameters, bool stop_on_error);
    void skip_void_parameter_list(); // "(void)" declares no parameters
    void parse_function_modifiers(FuncDeclStmt& node, bool import_words);
    Token parse_parameter_name();
    bool match_word(std::string_view word);

    // Types (parse_type.cpp)
    // reference: a trailing "&", "&in", "&out" or "&inout" belongs to the type (not in a cast).
    TypeText parse_type(bool reference = true);
    TypeText parse_return_type();        // a returned reference has no "in", "out" or "inout"
    bool ends_in_reference_mode() const; // the last type read ended in "&in", "&out" or "&inout"
    std::string parse_type_text() { return parse_type().cpp_text; }
    bool starts_like_type() const;
    bool is_declaration_ahead();
    bool is_any_type_ahead();
    bool stopped_at_any_type() const;
    bool is_parameter_type_ahead();
    // What follows the parameter list opening at `open`: a body (after "const" and decorator words),
    // decorator words without one, or anything else.
    enum class SignatureEnd { body, decorated, plain };
    SignatureEnd signature_end(uint64_t open) const;
    void record_array_use(const Token& at, const std::string& template_name, const std::string& element);

    // Errors and function bodies (parse_errors.cpp)
    Token expect_token(TokenKind kind, std::string_view message = {});
    void report_parse_error(uint64_t index, const std::string& message, bool with_found);
    void add_diagnostic(const Token& token, const std::string& message);
    void report_unexpected_end(uint64_t index);
    void push_unsectioned_error(const Token& token, const std::string& message);
    Token expect_closing_angle();
    std::unique_ptr<BlockStmt> parse_function_body(const std::string& section, const Token& function_token);
    std::string make_signature_text(const std::string& return_text, const std::string& name,
                                    const std::vector<Parameter>& parameters) const;

    // Statements (parse_statements.cpp)
    std::unique_ptr<Stmt> parse_statement();
    std::unique_ptr<BlockStmt> parse_block();
    void recover_in_block();
    std::unique_ptr<Stmt> parse_if_statement();
    std::unique_ptr<Stmt> parse_while_statement();
    std::unique_ptr<Stmt> parse_do_while_statement();
    std::unique_ptr<Stmt> parse_for_statement();
    std::unique_ptr<Stmt> parse_foreach_statement();
    std::unique_ptr<Stmt> parse_switch_statement();
    std::unique_ptr<Stmt> parse_try_statement();
    std::unique_ptr<Stmt> parse_return_statement();
    std::unique_ptr<ExprStmt> parse_expression_statement();

    // Expressions (parse_expressions.cpp)
    std::unique_ptr<Expr> parse_expression();
    std::unique_ptr<Expr> parse_conditional();
    std::unique_ptr<Expr> parse_binary_level(int level);
    std::unique_ptr<Expr> parse_power();
    std::unique_ptr<Expr> parse_prefix();
    std::unique_ptr<Expr> parse_postfix();
    std::unique_ptr<Expr> parse_primary();
    std::unique_ptr<Expr> parse_type_construction();
    std::unique_ptr<Expr> parse_lambda();
    std::unique_ptr<Expr> parse_angle_identifier();
    std::unique_ptr<Expr> parse_array_literal();
    void parse_argument_list(const Token& open, ExpressionList& arguments, std::vector<std::string>& names);
    std::unique_ptr<Expr> parse_call_arguments(std::unique_ptr<Expr> callee);
    std::unique_ptr<Expr> placeholder_value();
    std::unique_ptr<Expr> make_zero();
    // One shared copy of each type text the tree keeps.
    SharedName shared_type_text(std::string text);

    std::vector<Token> tokens;
    const std::string* source_text;
    uint64_t cursor = 0;
    bool had_error = false;
    std::vector<Diagnostic> error_list;
    int32_t pending_angle_closers = 0;
    bool recovering = false;
    uint64_t error_index = 0;
    std::string current_function_name;
    Token current_function_token;
    std::string current_class;
    bool in_interface = false;
    bool method_prototypes = false;
    int32_t body_depth = 0;
    std::vector<ArrayTypeUse> array_uses;
    StatementList property_accessors; // of the virtual property just parsed, for add_declaration
    bool last_body_had_errors = false;
    int32_t import_count = 0;
    int32_t nesting_depth = 0;
    bool nesting_exceeded = false;                               // "Nesting is too deep" was reported
    std::unordered_map<std::string_view, SharedName> type_texts; // keys view the shared texts
};

// The description of a token found where another was expected
// ("Instead found identifier 'foo'").
std::string describe_token(const Token& token);

// Words the lexer reads as identifiers that may not name anything.
bool is_contextual_keyword(std::string_view text);

// A word the language reserves (a keyword or a primitive type name).
bool is_reserved_word(std::string_view text);

// Sets the flags a member function takes from the class that holds it.
void mark_method(const ClassDeclStmt& owner, Stmt* member);

} // namespace ZOQ::Compiler
