#include "semantic/expressions/indexed_properties.h"

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/expressions/expression_compiler.h"
#include "semantic/expressions/member_access_checks.h"
#include "semantic/method_pointers.h"
#include "semantic/name_resolution.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"

namespace ZOQ::Compiler {
namespace {

using Candidates = std::vector<const FunctionInfo*>;

Candidates accessors(const CompilationModel& model, const SemanticType& owner, const std::string& scope,
                     const std::string& name, size_t parameters) {
    Candidates found = collect_method_candidates(model, owner, scope, name, false);
    keep_accessors_with_arity(found, parameters);
    return found;
}

void error_at(const AnalysisContext& context, CompilationModel& model, const ASTNode& node, std::string message) {
    if (node.line > 0)
        report_error(model, context_file(context), node.line, node.column, std::move(message));
    else
        report_at_statement(context, model, std::move(message));
}

// The checks of the one accessor used, then the accessor texts.
void bind_accessors(AnalysisContext& context, IndexExpr& index, const MemberAccessExpr& access,
                    const SemanticType& object, const FunctionInfo* getter, const FunctionInfo* setter,
                    const std::string& scope, CompilationModel& model, bool assign_target) {
    if (!assign_target && !getter) error_at(context, model, *access.object, "The property has no get accessor");
    if (const FunctionInfo* used = assign_target ? setter : getter) {
        check_method_access(*used, scope, model, context_file(context), index.line, index.column);
        if (object.is_const && !used->is_const)
            error_at(context, model, index, "Non-const method call on read-only object reference");
        const ExprResult* key = model.expression_results.find(index.index.get());
        if (key && key->has_type &&
            (conversion_cost(*key, used->parameters[0].type, model) < 0 || !index.more_indices.empty())) {
            SemanticType shown = key->type;
            if (shown.name == "string" && !shown.is_handle && !shown.is_array) shown.is_const = true;
            error_at(context, model, index,
                     "No matching signatures to '" + unqualified_name(used->name) + "(" + script_type_name(shown) +
                         ")'");
        }
    }
    if (getter) {
        index.getter_text = method_pointer_text(*getter, model);
        index.getter_call_text = accessor_argument_text(*getter, 0, model);
    }
    if (setter) {
        index.setter_text = method_pointer_text(*setter, model);
        index.setter_call_text = accessor_argument_text(*setter, 0, model);
        index.setter_value_text = accessor_argument_text(*setter, 1, model);
    }
}

} // namespace

std::optional<ExprResult> compile_member_indexed_property(AnalysisContext& context, IndexExpr& index,
                                                          ScopeStack& scopes, const std::string& scope,
                                                          CompilationModel& model, bool assign_target) {
    auto* access = dynamic_cast<MemberAccessExpr*>(index.object.get());
    if (!access || access->is_scope_access) return std::nullopt;
    const ExprResult* object = model.expression_results.find(access->object.get());
    if (!object || !object->has_type) return std::nullopt;
    const SemanticType object_type = object->type;
    SemanticType owner = object_type;
    owner.is_handle = false;
    owner.is_const = false;
    owner.reference = reference_none;
    if (find_type_member(model, owner, scope, access->member)) return std::nullopt;
    Candidates getters = accessors(model, owner, scope, "get_" + access->member, 1);
    Candidates setters = accessors(model, owner, scope, "set_" + access->member, 2);
    if (getters.empty() && setters.empty()) return std::nullopt;

    index.indexed_property = true;
    compile_expression(context, index.index.get(), scopes, scope, model);
    for (auto& more : index.more_indices) compile_expression(context, more.get(), scopes, scope, model);
    keep_candidates_by_constness(object_type, getters);
    keep_candidates_by_constness(object_type, setters);

    ExprResult result;
    result.kind = symbol_property;
    result.symbol = getters.empty() ? std::string() : getters.front()->cpp_name;
    result.setter_symbol = setters.empty() ? std::string() : setters.front()->cpp_name;
    ExprResult member = result;
    model.expression_results[access] = member;
    if (!getters.empty() || !setters.empty()) {
        result.type = getters.empty() ? setters.front()->parameters[1].type : getters.front()->return_type;
        result.type.reference = reference_none;
        result.has_type = true;
    }
    result.assignable = !setters.empty();
    if (getters.size() > 1 || setters.size() > 1) {
        error_at(context, model, *access,
                 std::string("Found multiple ") + (getters.size() > 1 ? "get" : "set") + " accessors for property '" +
                     access->member + "'");
        return result;
    }
    bind_accessors(context, index, *access, object_type, getters.empty() ? nullptr : getters.front(),
                   setters.empty() ? nullptr : setters.front(), scope, model, assign_target);
    return result;
}

} // namespace ZOQ::Compiler
