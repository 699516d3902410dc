#include "backend/operator_text.h"

#include "frontend/operator_spelling.h"

namespace ZOQ::Compiler {

std::string ir_operator_spelling(int32_t token_kind) {
    switch (TokenKind(token_kind)) {
    case TokenKind::kw_is:
        return "==";
    case TokenKind::star_star:
    case TokenKind::star_star_assign:
    case TokenKind::caret_caret:
    case TokenKind::bang:
    case TokenKind::tilde:
    case TokenKind::plus_plus:
    case TokenKind::minus_minus:
    case TokenKind::at:
        return "";
    default: {
        const std::string text = operator_spelling(TokenKind(token_kind));
        return text == "?" ? "" : text;
    }
    }
}

std::string compound_operator_text(int32_t token_kind) {
    std::string text = ir_operator_spelling(token_kind);
    switch (TokenKind(token_kind)) {
    case TokenKind::plus_assign:
    case TokenKind::minus_assign:
    case TokenKind::star_assign:
    case TokenKind::slash_assign:
    case TokenKind::percent_assign:
    case TokenKind::amp_assign:
    case TokenKind::pipe_assign:
    case TokenKind::caret_assign:
    case TokenKind::shift_left_assign:
    case TokenKind::shift_right_assign:
    case TokenKind::shift_right_unsigned_assign:
        text.pop_back();
        break;
    default:
        break;
    }
    return text;
}

} // namespace ZOQ::Compiler
