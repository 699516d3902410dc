#include "frontend/operator_spelling.h"

namespace ZOQ::Compiler {

const char* operator_spelling(TokenKind kind) {
    switch (kind) {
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
    case TokenKind::star_star:
        return "**";
    case TokenKind::assign:
        return "=";
    case TokenKind::equal_equal:
        return "==";
    case TokenKind::bang:
        return "!";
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
    case TokenKind::tilde:
        return "~";
    case TokenKind::caret_caret:
        return "^^";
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
    case TokenKind::star_star_assign:
        return "**=";
    case TokenKind::amp_assign:
        return "&=";
    case TokenKind::pipe_assign:
        return "|=";
    case TokenKind::caret_assign:
        return "^=";
    case TokenKind::plus_plus:
        return "++";
    case TokenKind::minus_minus:
        return "--";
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
    case TokenKind::at:
        return "@";
    case TokenKind::kw_is:
        return "is";
    default:
        return "?";
    }
}

} // namespace ZOQ::Compiler
