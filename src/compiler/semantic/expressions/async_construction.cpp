/*
 * Replaces a free function's name, given as the first argument of an async construction, with the
 * text of a forwarding lambda. The remaining arguments select the overload whose unfilled defaults
 * are noted. Both steps read the model's expression results, so the arguments must be compiled
 * beforehand.
 */
#include "semantic/expressions/async_construction.h"

#include "frontend/ast.h"
#include "semantic/compilation_model.h"
#include "semantic/expression_text.h"
#include "semantic/expressions/default_argument_use.h"
#include "semantic/overload_selection.h"

namespace ZOQ::Compiler {
namespace {

// Notes the defaults of the overload that the further arguments select.
void note_defaults(const std::vector<const FunctionInfo*>& candidates, const ExpressionList& arguments,
                   const ASTNode& construction, CompilationModel& model) {
    std::vector<ExprResult> further;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const ExprResult* result = model.expression_results.find(arguments[i].get());
        // One argument without a result ends the noting, but the caller still writes the lambda.
        if (!result) return;
        further.push_back(*result);
    }
    const OverloadChoice choice = select_overload(candidates, further, model);
    if (!choice.function || choice.ambiguous) return;
    // With one further argument and three parameters, j takes 1 and 2.
    for (size_t j = further.size(); j < choice.function->parameters.size(); ++j)
        note_default_argument_use(*choice.function, j, construction, model);
}

} // namespace

// Searching back from position 0 can match only at the start, which makes this a prefix test.
bool is_async_type_text(const std::string& text) { return text == "async" || text.rfind("async<", 0) == 0; }

void wrap_async_function_argument(const std::string& type_text, ExpressionList& arguments, const ASTNode& construction,
                                  CompilationModel& model) {
    if (arguments.empty() || !is_async_type_text(type_text)) return;
    auto* name = node_cast<IdentifierExpr>(arguments[0].get());
    if (!name) return;
    // A variable or field of the same name hides the function and is passed as it is.
    if (const ExprResult* own = model.expression_results.find(name);
        own && (own->kind == symbol_local || own->kind == symbol_parameter || own->kind == symbol_member_field))
        return;
    std::vector<const FunctionInfo*> candidates;
    for (const FunctionInfo& function : model.functions)
        if (function.owner.empty() && !function.is_constructor && function.name == name->name)
            candidates.push_back(&function);
    if (candidates.empty()) return;
    note_defaults(candidates, arguments, construction, model);
    // Text already set on the name becomes the callee, so a second call on the same node would
    // wrap the lambda again.
    const std::string target = name->texts->cpp_text.empty() ? emit_expression_text(name) : name->texts->cpp_text;
    name->texts.write().cpp_text = forwarding_lambda_text(target);
}

} // namespace ZOQ::Compiler
