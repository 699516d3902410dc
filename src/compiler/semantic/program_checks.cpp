/*
 * Runs two passes over a model whose functions and expressions have already been recorded. The
 * accessor check pairs the getter and setter of a property through a text key and only adds
 * diagnostics. The factory pass walks the bodies of functions and lambdas and writes into the
 * syntax tree itself, reaching the nodes through the pointers that the model keeps as const. It
 * takes the functions from the function list, but finds lambdas and constructor calls through the
 * recorded expression results.
 */
#include "semantic/program_checks.h"

#include <unordered_map>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/declaration_branches.h"
#include "semantic/scoped_lookup.h"
#include "semantic/statement_flow.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

bool is_getter(const FunctionInfo& function) { return unqualified_name(function.name).starts_with("get_"); }

// The property a script accessor of a valid signature serves: its owner and scope, its name without
// "get_" or "set_", and whether it takes an index; empty for any other function.
std::string accessed_property(const FunctionInfo& function) {
    if (!function.is_property_accessor || function.is_api || !function.declaration_node) return {};
    const std::string name = unqualified_name(function.name);
    // This counts the parameters that carry the value of the property: none for a getter, one for
    // a setter. One more parameter is allowed and is the index.
    const size_t values = is_getter(function) ? 0 : 1;
    if ((values == 1 && !name.starts_with("set_")) || (function.return_type.name == "void") != (values == 1) ||
        function.parameters.size() < values || function.parameters.size() > values + 1)
        return {};
    // The last part is the number of index parameters. A getter without parameters and a setter
    // with one both end in "0", while get_item(int) and set_item(int, T) both end in "1", so an
    // indexed property never pairs with a plain one. Both prefixes have four characters, which is
    // what substr(4) removes.
    return function.owner + "|" + name_scope(function.name) + "|" + name.substr(4) + "|" +
           std::to_string(function.parameters.size() - values);
}

// What a getter gives, what a setter takes.
const SemanticType& accessed_type(const FunctionInfo& function) {
    // A setter takes its value last, after any index. The call to back() needs at least one
    // parameter, which holds for setters that accessed_property gave a key.
    return is_getter(function) ? function.return_type : function.parameters.back().type;
}

} // namespace

void check_accessor_types(const AnalysisContext& context, CompilationModel& model) {
    std::unordered_map<std::string, const FunctionInfo*> first;
    for (const FunctionInfo& function : model.functions) {
        const std::string property = accessed_property(function);
        if (property.empty()) continue;
        // The first accessor of each property stays in the map, and later ones are compared with
        // it only when they are of the other kind. The stored pointers stay valid because the loop
        // adds no functions.
        const auto [found, added] = first.emplace(property, &function);
        const FunctionInfo& earlier = *found->second;
        if (added || is_getter(earlier) == is_getter(function) ||
            types_equal(accessed_type(earlier), accessed_type(function)))
            continue;
        // The node is not null here, since accessed_property gives an empty key for a function
        // without one.
        const FuncDeclStmt& node = *function.declaration_node;
        report_error(model, node_file(context, node), node.line, node.column,
                     "The property '" + unqualified_name(function.name).substr(4) +
                         "' has mismatching types for the get and set accessors");
    }
}

void declare_factories(AnalysisContext&, CompilationModel& model) {
    FlowHooks hooks;
    hooks.declaration = [](VarDeclStmt& declaration) {
        const SemanticType type = resolve_type_text(declaration.type_text);
        const bool list = declaration.initializer != nullptr;
        // Only an array held by value is created by a factory here: either without an initializer,
        // using the constructor arguments, or from an array literal. A handle, or an array
        // initialized from another expression, is left alone.
        if (!type.is_array || type.is_handle || (list && !node_cast<ArrayLiteralExpr>(declaration.initializer.get())))
            return false;
        declaration.annotate().array_factory_declaration =
            array_factory_text(type, list, declaration.constructor_arguments.size());
        return true;
    };
    hooks.condition = [&model](const Expr& condition) {
        const ExprResult* result = model.expression_results.find(&condition);
        // The second value tells whether the first is known, so a condition without a recorded
        // result counts as unknown and not as false.
        return result ? std::pair{result->bool_value, result->bool_known} : std::pair{false, false};
    };
    const bool optimize = !compiler_options().do_not_optimize_bytecode;
    // The model refers to the program's nodes by identity; the walk fills
    // their analysis slots.
    for (const FunctionInfo& function : model.functions) {
        auto* node = const_cast<FuncDeclStmt*>(function.declaration_node);
        auto* body = node ? node_cast<BlockStmt>(node->body.get()) : nullptr;
        // API functions have no declaration node, and internal functions and native C++ blocks
        // have no script statements to walk.
        if (!body || node->internal || node_cast<NativeCppBlockStmt>(body)) continue;
        walk_statement_flow(*node, *body, {node->body_end_line, node->body_end_column}, optimize, hooks);
    }
    // The keys are the expression nodes themselves. The loop changes the nodes but not the map, so
    // the iteration stays valid.
    for (const auto& [expression, result] : model.expression_results) {
        auto* node = const_cast<Expr*>(expression);
        if (auto* lambda = node_cast<LambdaExpr>(node); lambda && lambda->body && !lambda->internal)
            walk_statement_flow(*lambda, *lambda->body, {lambda->end_line, lambda->end_column}, optimize, hooks);
        if (auto* call = node_cast<CallExpr>(node); call && call->constructor_call && result.type.is_array)
            call->annotate().array_factory_declaration =
                array_factory_text(result.type, call->is_list_construct, call->arguments.size());
    }
}

} // namespace ZOQ::Compiler
