#include "semantic/expressions/class_operators.h"

#include <unordered_set>
#include <vector>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/compilation_model.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"
#include "semantic/statements/control_flow.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

bool owns_method_named(const ClassInfo& record, const CompilationModel& model, const char* first, const char* second) {
    for (const FunctionInfo& function : model.functions) {
        if (function.owner != record.name) continue;
        const std::string name = unqualified_name(function.name);
        if (name == first || name == second) return true;
    }
    return false;
}

} // namespace

const FunctionInfo* find_copy_assign_method(const ClassInfo& record, const CompilationModel& model,
                                            bool& declares_assignment) {
    declares_assignment = compiler_options().always_impl_default_copy == 2;
    for (const FunctionInfo& function : model.functions) {
        if (function.owner != record.name || function.is_constructor) continue;
        if (unqualified_name(function.name) != "opAssign") continue;
        declares_assignment = true;
        if (function.parameters.size() != 1) continue;
        const SemanticType& type = function.parameters[0].type;
        if (type.is_handle || type.is_array) continue;
        const ClassInfo* found = lookup_scoped_name(model, type.name, name_scope(record.name));
        if (found && found->name == record.name) return &function;
    }
    return nullptr;
}

bool has_implicit_conversion_method(const ClassInfo& record, const CompilationModel& model) {
    return owns_method_named(record, model, "opImplConv", "opImplCast");
}

bool lacks_conversion_operators(const SemanticType& type, const std::string& scope, const CompilationModel& model) {
    if (type.is_array || type.is_handle) return false;
    const ClassInfo* start = lookup_scoped_name(model, type.name, scope);
    if (!start || start->is_api || (!start->is_class && !start->is_interface)) return false;
    std::vector<const ClassInfo*> pending{start};
    std::unordered_set<const ClassInfo*> visited;
    while (!pending.empty()) {
        const ClassInfo* record = pending.back();
        pending.pop_back();
        if (!record || !visited.insert(record).second) continue;
        if (owns_method_named(*record, model, "opImplConv", "opConv")) return false;
        for (const std::string& base : record->bases)
            pending.push_back(lookup_scoped_name(model, base, name_scope(record->name)));
    }
    return true;
}

bool is_non_array_index_expression(const Expr* expression, const CompilationModel& model) {
    const auto* index = dynamic_cast<const IndexExpr*>(expression);
    if (!index) return false;
    const ExprResult* object = model.expression_results.find(index->object.get());
    return object && object->has_type && !object->type.is_array;
}

std::string expression_type_text(const Expr* expression, const ExprResult& result) {
    SemanticType type = result.type;
    if (is_numeric_constant_expression(expression) || dynamic_cast<const StringExpr*>(expression)) type.is_const = true;
    std::string text = script_type_name(type);
    if (result.assignable && !is_primitive_type_name(type.name) && !type.is_handle) text += "&";
    return text;
}

} // namespace ZOQ::Compiler
