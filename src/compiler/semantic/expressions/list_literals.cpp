/*
 * Types an array literal from its elements. They are compiled in written order, and the list
 * becomes an array of their common type when all are typed and equal, or var[] otherwise. On the
 * way, an element that names an engine function gets a forwarding lambda as its C++ text.
 */
#include <algorithm>
#include <memory>

#include "frontend/ast.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/expression_text.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/expression_forms.h"
#include "semantic/name_resolution.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

// The handle mark moves from the type to its element: a C@ element gives "C@[]", an array of
// handles that is not a handle itself.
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

// An engine function named as an element has no C++ value of its own: it is passed as a generic
// lambda that forwards to it.
void pass_engine_function(Expr* element, const ExprResult& value, const std::string& scope,
                          const CompilationModel& model) {
    auto* identifier = node_cast<IdentifierExpr>(element);
    if (!identifier || !identifier->texts->cpp_text.empty() || !names_any_function(element, value, model, scope))
        return;
    const auto found =
        find_functions_by_name(model, identifier->is_global_scope ? std::string() : scope, identifier->name);
    // One script function among the overloads leaves the name as it is. The empty check is needed
    // because all_of is true for an empty range.
    if (!found.empty() && std::all_of(found.begin(), found.end(), [](const FunctionInfo* f) { return f->is_api; }))
        identifier->texts.write().cpp_text = forwarding_lambda_text(emit_expression_text(identifier));
}

} // namespace

ExprResult compile_list_literal(AnalysisContext& context, ArrayLiteralExpr& list, ScopeStack& scopes,
                                const std::string& scope, CompilationModel& model) {
    ExprResult result;
    result.is_list = true;
    result.has_type = true;
    std::vector<ExprResult> elements;
    for (auto& element : list.elements) {
        elements.push_back(compile_expression(context, element.get(), scopes, scope, model));
        pass_engine_function(element.get(), elements.back(), scope, model);
    }
    // Points into `elements`, so it is taken only once the vector has stopped growing.
    const ExprResult* first = nullptr;
    for (const ExprResult& element : elements)
        if (element.has_type) {
            first = &element;
            break;
        }
    // A function named bare is no value of its return type.
    bool uniform = first != nullptr;
    // One untyped element, or one of another type, is enough for var[]: int and int give int[],
    // int and string give var[]. An empty list has no first element and gives var[] too.
    for (size_t i = 0; i < elements.size(); ++i)
        uniform = uniform && elements[i].has_type && types_equal(elements[i].type, first->type) &&
                  !(elements[i].kind == symbol_function && !node_cast<const CallExpr>(list.elements[i].get()));
    result.type = uniform ? array_of(first->type) : resolve_type_text("var[]");
    return result;
}

} // namespace ZOQ::Compiler
