/*
 * Turns the tokens of statements into Stmt nodes by recursive descent. parse_statement picks a
 * method by the first token and falls back to an expression statement; the methods for keyword
 * statements start after their keyword, while parse_block reads its own "{". Bodies of branches
 * and loops come from parse_statement_at, and the contents of blocks and switch cases from
 * parse_declaration_at. The shared recovering flag ends the loops of a switch after an error,
 * until recover_in_block skips ahead and clears it.
 */
#include "frontend/parser.h"

#include "registry/compiler_options.h"

namespace ZOQ::Compiler {

using K = TokenKind;

std::unique_ptr<Stmt> Parser::parse_statement() {
    Nesting nesting = enter_nesting();
    // The depth is tested first, so past the limit not even a ";" is consumed.
    if (too_deep() || match_token(K::semicolon)) return make<EmptyStmt>();
    if (match_token(K::kw_if)) return parse_if_statement();
    if (match_token(K::kw_while)) return parse_while_statement();
    if (match_token(K::kw_do)) return parse_do_while_statement();
    if (match_token(K::kw_for)) return parse_for_statement();
    // "foreach" is matched by its text and can also be a name: before ".", "=" or ";" it is left
    // to the expression statement, as in foreach = 1;.
    if (!compiler_options().disable_foreach && check_word("foreach") && cursor + 1 < tokens.size()) {
        K next = peek_kind(1);
        if (next != K::dot && next != K::assign && next != K::semicolon) {
            advance_token();
            return parse_foreach_statement();
        }
    }
    if (match_token(K::kw_switch)) return parse_switch_statement();
    if (match_token(K::kw_try)) return parse_try_statement();
    if (match_token(K::kw_return)) return parse_return_statement();
    if (match_token(K::kw_break)) {
        expect_token(K::semicolon);
        return make<BreakStmt>();
    }
    if (match_token(K::kw_continue)) {
        expect_token(K::semicolon);
        return make<ContinueStmt>();
    }
    // The brace is checked but not consumed, because parse_block expects it itself.
    if (check_token(K::left_brace)) return parse_block();
    // A variable is declared only in a statement block, not as the body of a branch or loop.
    if (starts_like_type() && is_declaration_ahead()) {
        report_parse_error(cursor, "Unexpected variable declaration", false);
        // The empty statement gives the branch or loop a body in spite of the error.
        return make<EmptyStmt>();
    }
    return parse_expression_statement();
}

std::unique_ptr<BlockStmt> Parser::parse_block() {
    // During recovery an empty block is returned without touching the tokens, so callers such as
    // parse_try_statement still get a node.
    if (recovering) return make<BlockStmt>();
    expect_token(K::left_brace);
    auto block = make<BlockStmt>();
    if (recovering) return block;
    while (!check_token(K::right_brace) && !is_at_end()) {
        block->statements.push_back(parse_declaration_at());
        // Runs after each statement, so an error costs that statement and the ones after it are
        // still read.
        recover_in_block();
    }
    expect_token(K::right_brace, is_at_end() ? "Unexpected end of file" : "");
    return block;
}

void Parser::recover_in_block() {
    if (!recovering) return;
    // Starts again from the place of the error, wherever the cursor has got to since.
    cursor = error_index;
    while (!is_at_end() && !check_token(K::semicolon) && !check_token(K::left_brace) && !check_token(K::right_brace))
        advance_token();
    // A ";" is passed, and a "{" is passed together with everything up to its "}". A "}" is left
    // in place, since it closes the block being read: in x = ); y = 2; } reading resumes at y.
    if (!match_token(K::semicolon) && match_token(K::left_brace)) skip_to_closing(K::left_brace, K::right_brace);
    recovering = false;
}

// The links of an "else if" chain are read in a loop, so that a long chain
// counts as no nesting. Each link is stamped as a nested statement would be:
// with the token after the chain, then with its "if".
std::unique_ptr<Stmt> Parser::parse_if_statement() {
    std::vector<std::unique_ptr<IfStmt>> chain;
    // link_starts[i - 1] is the "if" token of chain[i]; the first link has no entry because the
    // caller consumed its "if".
    std::vector<Token> link_starts;
    for (;;) {
        auto node = std::make_unique<IfStmt>();
        expect_token(K::left_paren);
        node->condition = parse_expression();
        expect_token(K::right_paren);
        node->then_branch = parse_statement_at();
        chain.push_back(std::move(node));
        if (!match_token(K::kw_else)) break;
        if (!check_token(K::kw_if)) {
            chain.back()->else_branch = parse_statement_at();
            break;
        }
        link_starts.push_back(advance_token());
    }
    // Goes from the last link to the first, since each link must be complete before it is moved
    // into the else branch of the one before. With three links, the third goes into the second and
    // then the second into the first.
    for (size_t i = chain.size(); i-- > 0;) {
        stamp(*chain[i], last_consumed());
        if (i > 0) {
            stamp(*chain[i], link_starts[i - 1]);
            chain[i - 1]->else_branch = std::move(chain[i]);
        }
    }
    // An element of a vector is not moved on return by itself, so the move has to be written out.
    return std::move(chain[0]);
}

std::unique_ptr<Stmt> Parser::parse_while_statement() {
    expect_token(K::left_paren);
    auto condition = parse_expression();
    expect_token(K::right_paren);
    auto body = parse_statement_at();
    auto node = make<WhileStmt>();
    node->condition = std::move(condition);
    node->body = std::move(body);
    return node;
}

std::unique_ptr<Stmt> Parser::parse_do_while_statement() {
    auto body = parse_statement_at();
    expect_token(K::kw_while);
    expect_token(K::left_paren);
    auto condition = parse_expression();
    expect_token(K::right_paren);
    expect_token(K::semicolon);
    auto node = make<DoWhileStmt>();
    node->body = std::move(body);
    node->condition = std::move(condition);
    return node;
}

std::unique_ptr<Stmt> Parser::parse_for_statement() {
    auto position = [this] { return SourcePosition{current_token().line, current_token().column}; };
    expect_token(K::left_paren);
    // Each position is taken before its part is read, so an empty part is located at the token
    // that ends it, a ";" or the ")".
    SourcePosition initializer_position = position();
    std::unique_ptr<Stmt> initializer;
    // The first ";" is consumed by whichever path is taken: here when the part is empty, otherwise
    // by the method that reads it. The condition therefore starts right after this block.
    if (!match_token(K::semicolon)) {
        if (starts_like_type() && is_declaration_ahead())
            initializer = parse_variables();
        else
            initializer = parse_expression_statement();
    }
    SourcePosition condition_position = position();
    std::unique_ptr<Expr> condition;
    // In for (;;) both condition and increment stay null.
    if (!check_token(K::semicolon)) condition = parse_expression();
    expect_token(K::semicolon);
    SourcePosition increment_position = position();
    std::unique_ptr<Expr> increment;
    // Holds the increments from the second on: for i++, j++ the first goes to increment and the
    // other here.
    ExpressionList more_increments;
    if (!check_token(K::right_paren)) {
        increment = parse_expression();
        while (match_token(K::comma)) more_increments.push_back(parse_expression());
    }
    expect_token(K::right_paren, "Expected one of: ,, )");
    auto body = parse_statement_at();
    auto node = make<ForStmt>();
    node->initializer = std::move(initializer);
    node->condition = std::move(condition);
    node->increment = std::move(increment);
    node->more_increments = std::move(more_increments);
    node->initializer_position = initializer_position;
    node->condition_position = condition_position;
    node->increment_position = increment_position;
    node->body = std::move(body);
    return node;
}

std::unique_ptr<Stmt> Parser::parse_foreach_statement() {
    expect_token(K::left_paren);
    auto node = make<ForeachStmt>();
    node->variables_position = {current_token().line, current_token().column};
    // Several variables may stand before the ":", separated by commas, each with its own type.
    do {
        TypeText type = parse_variable_type();
        Token name = expect_token(K::identifier);
        node->variables.push_back({std::move(type.cpp_text), std::move(type.script_text), name.text});
    } while (match_token(K::comma));
    expect_token(K::colon, "Expected one of: ,, :");
    node->collection = parse_expression();
    expect_token(K::right_paren);
    node->body = parse_statement_at();
    return node;
}

std::unique_ptr<Stmt> Parser::parse_switch_statement() {
    expect_token(K::left_paren);
    auto subject = parse_expression();
    expect_token(K::right_paren);
    expect_token(K::left_brace);
    std::vector<SwitchCase> cases;
    while (!recovering && !check_token(K::right_brace) && !is_at_end()) {
        // A default entry is recognised by its null value, as value is set for a case alone.
        SwitchCase entry;
        entry.position = {current_token().line, current_token().column};
        if (match_token(K::kw_case)) {
            entry.value = parse_expression();
            expect_token(K::colon);
        } else if (match_token(K::kw_default)) {
            expect_token(K::colon);
        } else {
            report_parse_error(cursor, "Expected one of: case, default", true);
            // Leaves the loop, because nothing here would consume the unexpected token.
            break;
        }
        // The statements of an entry end at the next label. In case 1: case 2: f(); the first
        // entry has no statements and the second has the call.
        while (!recovering && !check_token(K::kw_case) && !check_token(K::kw_default) && !check_token(K::right_brace) &&
               !is_at_end())
            entry.statements.push_back(parse_declaration_at());
        cases.push_back(std::move(entry));
    }
    expect_token(K::right_brace);
    auto node = make<SwitchStmt>();
    node->subject = std::move(subject);
    node->cases = std::move(cases);
    return node;
}

std::unique_ptr<Stmt> Parser::parse_try_statement() {
    auto try_body = parse_block();
    expect_token(K::kw_catch);
    // Whatever stands in parentheses after "catch" is skipped and not kept in the node.
    if (match_token(K::left_paren)) skip_to_closing(K::left_paren, K::right_paren);
    auto catch_body = parse_block();
    auto node = make<TryCatchStmt>();
    node->try_body = std::move(try_body);
    node->catch_body = std::move(catch_body);
    return node;
}

std::unique_ptr<Stmt> Parser::parse_return_statement() {
    std::unique_ptr<Expr> value;
    // A bare return; leaves value null.
    if (!check_token(K::semicolon)) value = parse_expression();
    expect_token(K::semicolon);
    auto node = make<ReturnStmt>();
    node->value = std::move(value);
    return node;
}

// Consumes the ";" as well, which parse_for_statement relies on for its initializer.
std::unique_ptr<ExprStmt> Parser::parse_expression_statement() {
    auto expression = parse_expression();
    expect_token(K::semicolon);
    auto node = make<ExprStmt>();
    node->expression = std::move(expression);
    return node;
}

} // namespace ZOQ::Compiler
