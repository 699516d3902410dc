/*
 * Turns a void argument for an &out parameter into a typed placeholder: the node receives the type
 * text and the model an assignable result; other arguments are left untouched.
 */
#include "semantic/discarded_out_argument.h"

#include "frontend/ast.h"
#include "semantic/compilation_model.h"
#include "semantic/owned_values.h"

namespace ZOQ::Compiler {

void record_discarded_out_argument(Expr* argument, const SemanticType& parameter, const std::string& scope,
                                   CompilationModel& model) {
    auto* placeholder = node_cast<VoidExpr>(argument);
    if (!placeholder || parameter.reference != reference_out) return;
    SemanticType type = parameter;
    // The temporary has to be written to, so neither the reference nor the const of the parameter
    // may stay on its type.
    type.reference = reference_none;
    type.is_const = false;
    placeholder->type_text = scoped_cpp_type_text(type, scope, model);
    ExprResult result;
    result.type = type;
    result.has_type = true;
    result.assignable = true;
    result.is_placeholder = true;
    model.expression_results[placeholder] = result;
}

} // namespace ZOQ::Compiler
