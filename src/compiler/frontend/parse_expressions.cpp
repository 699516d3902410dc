/*
 * Turns the tokens of an expression into a tree of Expr nodes by recursive descent. Control runs
 * from assignment through the conditional, the two-operand levels, power, prefix and postfix down
 * to the primary, and parentheses, call arguments and indexes lead back up to parse_expression.
 * The methods share the parser's cursor and pass finished nodes upward by unique_ptr. Readings
 * that may turn out wrong, such as a type or "name<", save the state first and return null after
 * restoring it, so that parse_primary can try the next one.
 */
#include "frontend/parser.h"

#include <iterator>

#include "frontend/cpp_identifier.h"
#include "frontend/operator_table.h"
#include "registry/compiler_options.h"

namespace ZOQ::Compiler {

using K = TokenKind;

namespace {

// Which positions a binary node of a level records for its operator.
enum class OperatorPosition { node_stamp, comparison, both, arithmetic };

// A row ties the operators accepted at one level to the position fields that its nodes fill.
struct BinaryLevel {
    OperatorClass operators;
    OperatorPosition position;
};

// From the loosest two-operand level to the tightest; power follows.
const BinaryLevel binary_levels[] = {
    {OperatorClass::logical_or, OperatorPosition::node_stamp},
    {OperatorClass::logical_and, OperatorPosition::node_stamp},
    {OperatorClass::logical_xor, OperatorPosition::node_stamp},
    {OperatorClass::equality, OperatorPosition::comparison},
    {OperatorClass::relational, OperatorPosition::both},
    {OperatorClass::bit_or, OperatorPosition::arithmetic},
    {OperatorClass::bit_xor, OperatorPosition::arithmetic},
    {OperatorClass::bit_and, OperatorPosition::arithmetic},
    {OperatorClass::shift, OperatorPosition::arithmetic},
    {OperatorClass::additive, OperatorPosition::arithmetic},
    {OperatorClass::multiplicative, OperatorPosition::arithmetic},
};
// This and equality_level are row indexes into binary_levels, counted from 0, so they must change
// together with the table when a row is added or moved.
constexpr int logical_xor_level = 2;
constexpr int equality_level = 3;
constexpr int binary_level_count = int(std::size(binary_levels));

} // namespace

// Assignment groups to the right because its right side calls this method again: a = b = c becomes
// a = (b = c). The left side may be any conditional expression; whether it can be assigned to is
// not checked here.
std::unique_ptr<Expr> Parser::parse_expression() {
    Nesting nesting = enter_nesting();
    // Past the depth limit a zero is returned with no token consumed here, so the callers still
    // get a node they can move and dereference.
    if (too_deep()) return make_zero();
    auto left = parse_conditional();
    if (!is_at_end() && is_assignment_operator(current_token().kind)) {
        const Token& op = advance_token();
        auto right = parse_expression();
        auto node = make<BinaryExpr>();
        // The node is made after its right side has been read, so its position is set from the
        // operator explicitly.
        stamp(*node, op);
        node->op = op.kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }
    return left;
}

// The middle part is a full expression and may hold an assignment, while the last part is another
// conditional. So a ? b : c ? d : e groups as a ? b : (c ? d : e), and in a ? b : c = d the "=" is
// left for parse_expression, which assigns to the whole conditional.
std::unique_ptr<Expr> Parser::parse_conditional() {
    Nesting nesting = enter_nesting();
    if (too_deep()) return make_zero();
    auto condition = parse_binary_level(0);
    if (!match_token(K::question)) return condition;
    auto when_true = parse_expression();
    expect_token(K::colon, "Expected ':'");
    auto when_false = parse_conditional();
    auto node = make<ConditionalExpr>();
    node->condition = std::move(condition);
    node->when_true = std::move(when_true);
    node->when_false = std::move(when_false);
    return node;
}

// Reads one row of binary_levels, with operands taken from the next tighter row. The loop makes
// operators of one level group to the left: for a - b - c the first round builds a - b, which then
// becomes the left side of the second.
std::unique_ptr<Expr> Parser::parse_binary_level(int level) {
    if (level == binary_level_count) return parse_power();
    const BinaryLevel& rules = binary_levels[level];
    auto left = parse_binary_level(level + 1);
    for (;;) {
        // "!" and "is" are two tokens that act as one operator here, and both must be present
        // before anything is consumed. The result is two nodes: a !is b becomes !(a is b), with
        // the position of the "!" kept on the inner test.
        if (level == equality_level && check_token(K::bang) && peek_kind(1) == K::kw_is) {
            const Token& bang = advance_token();
            const int32_t line = bang.line, column = bang.column;
            expect_token(K::kw_is);
            auto right = parse_binary_level(level + 1);
            auto test = make<BinaryExpr>();
            test->op = K::kw_is;
            test->operator_line = line;
            test->operator_column = column;
            test->left = std::move(left);
            test->right = std::move(right);
            auto negation = make<UnaryExpr>();
            negation->op = K::bang;
            negation->operand = std::move(test);
            left = std::move(negation);
            continue;
        }
        // Tighter operators were already taken by the operand, so what remains here is either of
        // this level or belongs to a caller, which finds it unconsumed.
        if (is_at_end() || operator_class(current_token().kind) != rules.operators) return left;
        const Token& op = advance_token();
        // Reading the right side one level tighter leaves a following operator of this level to
        // the loop; calling the same level would group to the right.
        auto right = parse_binary_level(level + 1);
        auto node = make<BinaryExpr>();
        if (level == logical_xor_level) {
            // a ^^ b compares the truth values: !!a != !!b
            auto truth = [this](std::unique_ptr<Expr> side) {
                // Two negations turn a side into a plain true or false. For 2 ^^ 3 both sides
                // become true and the result is false, whereas 2 != 3 would be true.
                auto inner = make<UnaryExpr>();
                inner->op = K::bang;
                inner->operand = std::move(side);
                auto outer = make<UnaryExpr>();
                outer->op = K::bang;
                outer->operand = std::move(inner);
                return outer;
            };
            node->op = K::not_equal;
            node->left = truth(std::move(left));
            node->right = truth(std::move(right));
            left = std::move(node);
            continue;
        }
        node->op = op.kind;
        node->left = std::move(left);
        node->right = std::move(right);
        switch (rules.position) {
        case OperatorPosition::node_stamp:
            stamp(*node, op);
            break;
        case OperatorPosition::comparison:
            node->comparison_line = op.line;
            node->comparison_column = op.column;
            break;
        case OperatorPosition::both:
            node->comparison_line = op.line;
            node->comparison_column = op.column;
            // Relational operators need the operator fields as well, so this case must stay
            // directly above the arithmetic one.
            [[fallthrough]];
        case OperatorPosition::arithmetic:
            node->operator_line = op.line;
            node->operator_column = op.column;
            break;
        }
        // The finished node is the left operand of the next round.
        left = std::move(node);
    }
}

// Power groups to the right through its own recursion: 2 ** 3 ** 2 becomes 2 ** (3 ** 2). Its left
// operand is a prefix expression, so -a ** b reads as (-a) ** b, and the right side may start with
// a sign, as in 2 ** -1.
std::unique_ptr<Expr> Parser::parse_power() {
    Nesting nesting = enter_nesting();
    if (too_deep()) return make_zero();
    auto left = parse_prefix();
    if (!check_token(K::star_star)) return left;
    const Token& op = advance_token();
    auto right = parse_power();
    auto node = make<BinaryExpr>();
    node->operator_line = op.line;
    node->operator_column = op.column;
    node->op = K::star_star;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
}

// Prefix operators nest from the outside in, since the operand is read by the same method: -!a is
// a minus over a negation. Postfix operators bind tighter, so -a.b negates the member.
std::unique_ptr<Expr> Parser::parse_prefix() {
    Nesting nesting = enter_nesting();
    if (too_deep()) return make_zero();
    K kind = current_token().kind;
    bool prefix = !is_at_end() && (kind == K::plus || kind == K::minus || kind == K::bang || kind == K::tilde ||
                                   kind == K::plus_plus || kind == K::minus_minus || kind == K::at);
    if (!prefix) return parse_postfix();
    const Token& op = advance_token();
    auto operand = parse_prefix();
    auto node = make<UnaryExpr>();
    node->operator_line = op.line;
    node->operator_column = op.column;
    node->op = op.kind;
    node->operand = std::move(operand);
    // The operator fields are filled for each prefix operator, but "!", "~"-free signs aside,
    // "++", "--" and "@" also move the node's own position to the operator.
    if (kind != K::plus && kind != K::minus && kind != K::tilde) stamp(*node, op);
    return node;
}

namespace {

// "::" follows a name or a chain of them (a namespace, a type, an enum), never another expression.
bool names_scope(const Expr& expression) {
    // A plain name ends the chain. In a::b::c the outer access is checked first, then a::b, then
    // a; a chain with a dot in it, such as a.b, is refused because that access is no scope access.
    if (node_cast<const IdentifierExpr>(&expression)) return true;
    const auto* access = node_cast<const MemberAccessExpr>(&expression);
    return access && access->is_scope_access && (!access->object || names_scope(*access->object));
}

} // namespace

// Wraps the expression read so far in one node for each suffix, so suffixes apply from left to
// right: f(x).y[0] is an index over a member over a call. A loop is enough, as a suffix takes the
// whole expression before it as its operand.
std::unique_ptr<Expr> Parser::parse_postfix() {
    auto expression = parse_primary();
    for (;;) {
        // The "(" has to be consumed here because parse_call_arguments takes it from
        // last_consumed.
        if (match_token(K::left_paren)) {
            expression = parse_call_arguments(std::move(expression));
        } else if (check_token(K::dot) || (check_token(K::colon_colon) && names_scope(*expression))) {
            const Token& op = advance_token();
            bool scope = op.kind == K::colon_colon;
            Token member = expect_token(K::identifier);
            auto node = make<MemberAccessExpr>();
            // A dot access is positioned at its dot; a "::" access keeps the position that make
            // gave it.
            if (!scope) stamp(*node, op);
            node->object = std::move(expression);
            node->member = member.text;
            node->member_position = {member.line, member.column};
            node->is_scope_access = scope;
            expression = std::move(node);
        } else if (check_token(K::plus_plus) || check_token(K::minus_minus)) {
            auto node = make<PostfixExpr>();
            const Token& op = advance_token();
            stamp(*node, op);
            node->op = op.kind;
            node->operand = std::move(expression);
            expression = std::move(node);
        } else if (check_token(K::left_bracket)) {
            const Token& open = advance_token();
            auto node = make<IndexExpr>();
            node->object = std::move(expression);
            // "e[]" calls an opIndex without parameters.
            if (!check_token(K::right_bracket)) {
                // The first index is kept apart from the rest: e[1, 2] has 1 in index and 2 in
                // more_indices, and e[] leaves index null.
                node->index = parse_expression();
                while (match_token(K::comma)) node->more_indices.push_back(parse_expression());
            }
            expect_token(K::right_bracket);
            stamp(*node, open);
            expression = std::move(node);
        } else {
            return expression;
        }
    }
}

// The arguments after open up to the ")", each with its name when it is named ("name: value");
// names stays empty when none is.
void Parser::parse_argument_list(const Token& open, ExpressionList& arguments, std::vector<std::string>& names) {
    // With no arguments both lists stay as they are, and the ")" is left for the caller to
    // consume.
    if (check_token(K::right_paren)) return;
    bool after_named = false;
    // When this is set, f(a = 1) names the argument a; otherwise the same text passes the value of
    // an assignment.
    bool equals_names = compiler_options().alter_syntax_named_args != 0;
    do {
        std::string name;
        K next = peek_kind(1);
        // The mark must directly follow the identifier, so the colon in f(a ? b : c) does not make
        // a name.
        if (check_token(K::identifier) && cursor + 1 < tokens.size() &&
            (next == K::colon || (equals_names && next == K::assign))) {
            name = advance_token().text;
            advance_token();
            after_named = true;
        } else if (after_named) {
            // The error does not stop the list. Clearing after_named reports a run of positional
            // arguments once: f(a: 1, 2, 3) gives one message, and another named argument arms the
            // check again.
            had_error = true;
            add_diagnostic(open, "Positional arguments cannot be passed after named arguments");
            after_named = false;
        }
        if (!name.empty()) {
            // Once one argument is named, names runs parallel to arguments, with an empty string
            // for a positional one. For f(1, a: 2) the resize adds an empty entry for the 1,
            // giving "" and "a". This relies on the value being pushed after its name.
            names.resize(arguments.size());
            names.push_back(std::move(name));
        } else if (!names.empty()) {
            names.emplace_back();
        }
        arguments.push_back(parse_expression());
    } while (match_token(K::comma));
}

// Expects the "(" to be the token consumed last and takes ownership of the callee, which must not
// be null.
std::unique_ptr<Expr> Parser::parse_call_arguments(std::unique_ptr<Expr> callee) {
    // Copied, because last_consumed moves on as the arguments are read.
    const Token open = last_consumed();
    auto node = std::make_unique<CallExpr>();
    node->open_position = {open.line, open.column};
    parse_argument_list(open, node->arguments, node->argument_names);
    expect_token(K::right_paren, "Expected ')' or ','");
    // The call itself is positioned at the token that ended it, normally the ")", while
    // open_position and the call fields hold the other places.
    stamp(*node, last_consumed());
    // A member call is located at the member's name, so a.b(1) points at b; other calls use the
    // callee's own position. Both are read before the callee is moved into the node.
    if (auto* member = node_cast<MemberAccessExpr>(callee.get())) {
        node->call_line = member->member_position.line;
        node->call_column = member->member_position.column;
    } else {
        node->call_line = callee->line;
        node->call_column = callee->column;
    }
    node->callee = std::move(callee);
    return node;
}

// The number 0 that stands where no expression could be read.
std::unique_ptr<Expr> Parser::make_zero() {
    auto node = make<NumberExpr>();
    node->text = "0";
    return node;
}

// Reports the error at the current token and still returns a node, so the operand is not null for
// the method that asked for it.
std::unique_ptr<Expr> Parser::placeholder_value() {
    report_parse_error(cursor, "Expected expression value", true);
    return make_zero();
}

std::unique_ptr<Expr> Parser::parse_primary() {
    // Types and lambdas are tried before the switch, since their first token may also be read as a
    // plain name there. Each attempt returns null when it does not fit, and the token is then read
    // in the usual way.
    if (starts_like_type() && !check_token(K::kw_const))
        if (auto construction = parse_type_construction()) return construction;
    // "function" is matched by its text, so without a body after the parentheses it goes on as a
    // name and parse_postfix reads the call.
    if (check_word("function") && peek_kind(1) == K::left_paren)
        if (auto lambda = parse_lambda()) return lambda;
    const Token& token = current_token();
    // The end of the tokens is mapped to a kind that has no case of its own and so ends in the
    // placeholder.
    switch (is_at_end() ? K::end_of_file : token.kind) {
    case K::kw_true:
    case K::kw_false:
    case K::kw_null: {
        advance_token();
        auto node = make<NumberExpr>();
        // The three constants share the node of numbers and differ in the text; null is written as
        // nullptr.
        node->text = token.kind == K::kw_null ? "nullptr" : token.text;
        return node;
    }
    case K::kw_void:
        advance_token();
        return make<VoidExpr>();
    case K::kw_int:
    case K::kw_float:
    case K::kw_double:
    case K::kw_bool:
    case K::kw_string:
    case K::kw_any: {
        advance_token();
        // These keywords act as the callee of a conversion such as int(x), whose "(" parse_postfix
        // reads. string and any may also stand without one. For the others a missing "(" is an
        // error, but the name node is still returned.
        if (token.kind != K::kw_string && token.kind != K::kw_any && !check_token(K::left_paren))
            report_parse_error(cursor, "Expected '('", true);
        auto node = make<IdentifierExpr>();
        node->name = token.text;
        return node;
    }
    case K::character_constant:
    case K::number: {
        advance_token();
        auto node = make<NumberExpr>();
        node->text = token.text;
        node->is_character = token.kind == K::character_constant;
        return node;
    }
    case K::string_constant: {
        // Neighbouring strings become one node with a closing and an opening quote at each seam:
        // the texts ab and cd give ab" "cd, so the pieces stay apart instead of running together.
        std::string value = advance_token().text;
        while (check_token(K::string_constant)) value += "\" \"" + advance_token().text;
        auto node = make<StringExpr>();
        node->value = std::move(value);
        return node;
    }
    case K::identifier: {
        // A "<" after a name may open a cast or a template argument. If neither fits, the cursor
        // is back on the name and the "<" is left for the relational level.
        if (peek_kind(1) == K::less)
            if (auto node = parse_angle_identifier()) return node;
        if (token.text == "import") return placeholder_value();
        Token name = is_contextual_keyword(token.text) ? expect_token(K::identifier) : advance_token();
        auto node = make<IdentifierExpr>();
        node->name = name.text;
        return node;
    }
    case K::colon_colon:
        // A leading "::" must be followed by a name, which is then marked as global; the node is
        // positioned at the "::".
        if (peek_kind(1) == K::identifier) {
            const Token& scope = advance_token();
            std::string name = advance_token().text;
            auto node = make<IdentifierExpr>();
            stamp(*node, scope);
            node->name = std::move(name);
            node->is_global_scope = true;
            return node;
        }
        return placeholder_value();
    case K::left_paren: {
        const Token& open = advance_token();
        auto inner = parse_expression();
        expect_token(K::right_paren);
        // Parentheses get no node, as the shape of the tree already holds the grouping. Only their
        // position is noted, and for ((a)) the outer pair is written last.
        inner->annotate().paren_position = {open.line, open.column};
        return inner;
    }
    case K::left_brace:
        return parse_array_literal();
    default:
        return placeholder_value();
    }
}

// An array type in value position followed by "(", "{" or "= {"; null
// (with nothing consumed) when the text is no type construction.
std::unique_ptr<Expr> Parser::parse_type_construction() {
    // parse_type consumes tokens before it is known whether a construction follows, so the state
    // has to be saved ahead of it.
    SavedState saved = save_state();
    const Token first = current_token();
    TypeText type = parse_type();
    bool construction = type.cpp_text.starts_with("zoq_array<") && !had_error &&
                        (check_token(K::left_paren) || check_token(K::left_brace) ||
                         (check_token(K::assign) && peek_kind(1) == K::left_brace));
    if (!construction) {
        restore_state(saved);
        return nullptr;
    }
    // Drops the "=" of the "= {" form, so that both brace forms continue at the "{".
    match_token(K::assign);
    auto name = make<IdentifierExpr>();
    // Points at the first token of the type, although the whole type has been consumed by now.
    stamp(*name, first);
    name->name = type.script_text;
    name->texts.write().type_script = type.script_text;
    name->texts.write().type_text = type.cpp_text;
    // With "(" the name alone is enough: parse_postfix reads the arguments as for other calls.
    if (check_token(K::left_paren)) return name;
    // With "{" the list is read as an array literal and becomes the single argument of a call,
    // which is_list_construct tells apart from a call written with parentheses.
    auto list = parse_primary();
    auto call = make<CallExpr>();
    // The position is taken from name before name is moved into the call.
    call->call_line = name->line;
    call->call_column = name->column;
    call->callee = std::move(name);
    call->arguments.push_back(std::move(list));
    call->is_list_construct = true;
    return call;
}

// function(...) { ... }; null when no "{" follows the parameter list.
std::unique_ptr<Expr> Parser::parse_lambda() {
    int depth = 0;
    // Looks ahead without moving the cursor, starting at the "(" that the caller has checked. The
    // depth returns to 0 at the matching ")", so i ends there even when the list holds parentheses
    // of its own.
    uint64_t i = cursor + 1;
    for (; i < tokens.size() && tokens[i].kind != K::end_of_file; ++i) {
        if (tokens[i].kind == K::left_paren) ++depth;
        if (tokens[i].kind == K::right_paren && --depth == 0) break;
    }
    if (i + 1 >= tokens.size() || tokens[i].kind != K::right_paren || tokens[i + 1].kind != K::left_brace)
        return nullptr;
    advance_token();
    expect_token(K::left_paren);
    auto node = make<LambdaExpr>();
    if (!check_token(K::right_paren)) {
        do {
            if (check_token(K::identifier) && (peek_kind(1) == K::comma || peek_kind(1) == K::right_paren)) {
                // A name directly followed by "," or ")" is a parameter without a type, and both
                // type texts stay empty.
                node->parameters.push_back({{}, {}, advance_token().text});
            } else if (is_any_type_ahead()) {
                // A parameter of any type is refused where it starts (the first as the end of the list),
                // a template of one after its name, taken as the parameter's, and the rest of the list is
                // passed over.
                const bool first = node->parameters.empty();
                if (check_token(K::identifier) && peek_kind(1) == K::less)
                    report_parse_error(cursor + 1, "Expected ')'", false);
                else
                    report_parse_error(cursor, first ? "Expected ')'" : "Expected identifier", !first);
                // i is still the index of the closing ")", so the check after the list finds it.
                cursor = i;
                break;
            } else {
                TypeText type = parse_type();
                Token name = expect_token(K::identifier);
                node->parameters.push_back({std::move(type.cpp_text), std::move(type.script_text), name.text});
            }
        } while (match_token(K::comma));
    }
    expect_token(K::right_paren, "Expected ')' or ','");
    // The raised depth must cover the whole body and be lowered again afterwards; parse_block also
    // returns after an error, so the two steps stay paired.
    ++body_depth;
    node->body = parse_block();
    --body_depth;
    node->end_line = last_consumed().line;
    // One past the column of the last token, which is normally the one-character "}".
    node->end_column = last_consumed().column + 1;
    return node;
}

// An identifier followed by "<": a cast or a template call. Null, with the
// state restored, when it is neither (a < b is a comparison).
std::unique_ptr<Expr> Parser::parse_angle_identifier() {
    const Token& name = advance_token();
    // A cast is decided by the word alone: no state is saved, and whatever is wrong after it is
    // reported as an error instead of being read as a comparison.
    if (name.text == "cast") {
        advance_token();
        TypeText type = parse_type(false);
        expect_closing_angle();
        expect_token(K::left_paren);
        auto operand = parse_expression();
        expect_token(K::right_paren);
        auto node = make<CastExpr>();
        stamp(*node, name);
        node->target_type = std::move(type.cpp_text);
        node->target_script = std::move(type.script_text);
        node->operand = std::move(operand);
        return node;
    }
    // Saved after the name has been consumed, so a restore returns to the "<" and not to the name.
    SavedState saved = save_state();
    advance_token();
    if (starts_like_type()) {
        TypeText argument = parse_type();
        // One ">>" can close two lists, as in a<b<c>>, so a closer still pending from the argument
        // counts as much as a token that starts with ">".
        bool closes = pending_angle_closers > 0 || check_token(K::greater) || check_token(K::shift_right) ||
                      check_token(K::shift_right_unsigned);
        // The closes test comes first so that expect_closing_angle is not called where no closer
        // stands. The "(" is required too, which leaves a < b > c to be read as comparisons.
        if (closes && expect_closing_angle().kind == K::greater && check_token(K::left_paren)) {
            auto node = make<IdentifierExpr>();
            stamp(*node, name);
            node->name = to_cpp_identifier(name.text) + "<" + argument.cpp_text + ">";
            // The script spelling is kept beside the converted name. The "(" is not consumed, so
            // parse_postfix turns this name into a call.
            node->texts.write().type_script = name.text + "<" + argument.script_text + ">";
            return node;
        }
    }
    restore_state(saved);
    // Steps from the "<" back to the name, where parse_primary goes on reading it as a plain
    // identifier.
    --cursor;
    return nullptr;
}

std::unique_ptr<Expr> Parser::parse_array_literal() {
    const Token& open = advance_token();
    const SourcePosition open_position{open.line, open.column};
    ExpressionList elements;
    if (!check_token(K::right_brace)) {
        do {
            // A gap counts as an element: {1,,2} has three, and {1,} has two, since the place
            // after the last comma is empty as well. {} does not enter the loop and has none.
            if (check_token(K::comma) || check_token(K::right_brace)) {
                if (compiler_options().disallow_empty_list_elements) {
                    // The error is recorded, yet the default element is still added and the rest
                    // of the list is read.
                    had_error = true;
                    push_unsectioned_error(current_token(), "Empty list element is not allowed");
                }
                elements.push_back(make<ListDefaultExpr>());
            } else {
                elements.push_back(parse_expression());
            }
        } while (match_token(K::comma));
    }
    expect_token(K::right_brace);
    auto node = make<ArrayLiteralExpr>();
    node->open_position = open_position;
    node->elements = std::move(elements);
    return node;
}

} // namespace ZOQ::Compiler
