#include "backend/operator_text.h"

#include "frontend/operator_table.h"

namespace ZOQ::Compiler {

std::string ir_operator_spelling(int32_t token_kind) {
    const OperatorFacts* facts = operator_facts(TokenKind(token_kind));
    return facts ? facts->cpp : "";
}

std::string compound_operator_text(int32_t token_kind) {
    const OperatorFacts* facts = operator_facts(TokenKind(token_kind));
    if (facts && facts->applies != TokenKind::end_of_file) return ir_operator_spelling(int32_t(facts->applies));
    return ir_operator_spelling(token_kind);
}

} // namespace ZOQ::Compiler
