#include "backend/string_literal_text.h"

#include "backend/generation_context.h"
#include "backend/protected_literals.h"

namespace ZOQ::Compiler {

std::string emit_string_literal(const IrExpression& literal, GenerationContext& context) {
    if (literal.text.empty()) return "string()";
    const std::string quoted = "\"" + literal.text + "\"";
    const uint64_t index = protected_literal_index(quoted, context);
    if (index == no_literal_index) {
        const std::string text = emit_protected_literal(quoted, context);
        const std::string size = "sizeof(" + quoted + ") - 1";
        return text == quoted ? "string(" + text + ", " + size + ")"
                              : "::string::zoq_decoded_literal(" + text + ", " + size + ")";
    }
    const std::string table = context.scripting_api ? "__zoq_api_literals" : "__zoq_literals";
    const std::string number = std::to_string(index);
    return "::string::zoq_decoded_literal(::" + table + "_" + number + "(), ::" + table + "_sizes[" + number + "])";
}

std::string emit_identifier_text(const std::string& text, GenerationContext& context) {
    IrExpression literal;
    literal.kind = ir_string;
    literal.text = text;
    return emit_string_literal(literal, context);
}

} // namespace ZOQ::Compiler
