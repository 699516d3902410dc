#include <memory>

#include "frontend/ast.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/expression_forms.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

SemanticType array_of(const SemanticType& element) {
    SemanticType type = element;
    type.is_array = true;
    type.is_handle = false;
    type.reference = reference_none;
    type.element = std::make_shared<SemanticType>(element);
    type.element_is_handle = element.is_handle;
    type.text = element.name + (element.is_handle ? "@[]" : "[]");
    return type;
}

} // namespace

ExprResult compile_list_literal(AnalysisContext& context, ArrayLiteralExpr& list, ScopeStack& scopes,
                                const std::string& scope, CompilationModel& model) {
    ExprResult result;
    result.is_list = true;
    result.has_type = true;
    std::vector<ExprResult> elements;
    for (auto& element : list.elements)
        elements.push_back(compile_expression(context, element.get(), scopes, scope, model));
    const ExprResult* first = nullptr;
    for (const ExprResult& element : elements)
        if (element.has_type) {
            first = &element;
            break;
        }
    // A function named bare is no value of its return type.
    bool uniform = first != nullptr;
    for (size_t i = 0; i < elements.size(); ++i)
        uniform = uniform && elements[i].has_type && types_equal(elements[i].type, first->type) &&
                  !(elements[i].kind == symbol_function && !node_cast<const CallExpr>(list.elements[i].get()));
    result.type = uniform ? array_of(first->type) : resolve_type_text("var[]");
    return result;
}

} // namespace ZOQ::Compiler
