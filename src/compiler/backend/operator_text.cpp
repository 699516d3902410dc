#include "backend/operator_text.h"

#include "frontend/token.h"

namespace ZOQ::Compiler {

std::string ir_operator_spelling(int32_t token_kind) {
    switch (TokenKind(token_kind)) {
    case TokenKind::kw_is:
    case TokenKind::equal_equal:
        return "==";
    case TokenKind::plus:
        return "+";
    case TokenKind::minus:
        return "-";
    case TokenKind::star:
        return "*";
    case TokenKind::slash:
        return "/";
    case TokenKind::percent:
        return "%";
    case TokenKind::assign:
        return "=";
    case TokenKind::not_equal:
        return "!=";
    case TokenKind::less:
        return "<";
    case TokenKind::less_equal:
        return "<=";
    case TokenKind::greater:
        return ">";
    case TokenKind::greater_equal:
        return ">=";
    case TokenKind::and_and:
        return "&&";
    case TokenKind::or_or:
        return "||";
    case TokenKind::amp:
        return "&";
    case TokenKind::pipe:
        return "|";
    case TokenKind::caret:
        return "^";
    case TokenKind::plus_assign:
        return "+=";
    case TokenKind::minus_assign:
        return "-=";
    case TokenKind::star_assign:
        return "*=";
    case TokenKind::slash_assign:
        return "/=";
    case TokenKind::percent_assign:
        return "%=";
    case TokenKind::amp_assign:
        return "&=";
    case TokenKind::pipe_assign:
        return "|=";
    case TokenKind::caret_assign:
        return "^=";
    case TokenKind::shift_left:
        return "<<";
    case TokenKind::shift_right:
        return ">>";
    case TokenKind::shift_left_assign:
        return "<<=";
    case TokenKind::shift_right_assign:
        return ">>=";
    case TokenKind::shift_right_unsigned:
        return ">>>";
    case TokenKind::shift_right_unsigned_assign:
        return ">>>=";
    default:
        return "";
    }
}

std::string compound_operator_text(int32_t token_kind) {
    switch (TokenKind(token_kind)) {
    case TokenKind::plus_assign:
        return "+";
    case TokenKind::minus_assign:
        return "-";
    case TokenKind::star_assign:
        return "*";
    case TokenKind::slash_assign:
        return "/";
    case TokenKind::percent_assign:
        return "%";
    case TokenKind::amp_assign:
        return "&";
    case TokenKind::pipe_assign:
        return "|";
    case TokenKind::caret_assign:
        return "^";
    case TokenKind::shift_left_assign:
        return "<<";
    case TokenKind::shift_right_assign:
        return ">>";
    case TokenKind::shift_right_unsigned_assign:
        return ">>>";
    default:
        return ir_operator_spelling(token_kind);
    }
}

} // namespace ZOQ::Compiler
