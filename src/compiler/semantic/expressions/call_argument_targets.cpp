/*
 * Works out two things about a call's arguments that depend on what the call may reach: which
 * funcdef a lambda argument should become, and how enum and `any` arguments of a print call are
 * described. The lambda side only queries the model and gives null rather than choose between
 * candidates that differ. The print side writes its findings into the call's resolution, indexed
 * by argument position. Type names are looked up from the global scope for lambdas and from the
 * caller's scope for print arguments.
 */
#include "semantic/expressions/call_argument_targets.h"

#include "frontend/ast.h"
#include "frontend/cpp_identifier.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/expr_result.h"
#include "semantic/name_resolution.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_text_utilities.h"

namespace ZOQ::Compiler {
namespace {

std::vector<const FunctionInfo*> lambda_candidates(const CallExpr& call, const std::string& scope,
                                                   const CompilationModel& model) {
    if (const auto* identifier = node_cast<const IdentifierExpr>(call.callee.get()))
        return find_functions_by_name(model, scope, identifier->name);
    // The receiver's type is not consulted, so a member call gathers the methods of that name from
    // every class; unrelated classes can therefore make the inference disagree.
    std::vector<const FunctionInfo*> candidates;
    const auto* member = node_cast<const MemberAccessExpr>(call.callee.get());
    if (!member || member->is_scope_access) return candidates;
    for (const FunctionInfo& function : model.functions)
        if (!function.owner.empty() && unqualified_name(function.name) == member->member)
            candidates.push_back(&function);
    return candidates;
}

const SemanticType& innermost_element(const SemanticType& type) {
    return type.is_array && type.element ? innermost_element(*type.element) : type;
}

// An API enum value is written by its qualified name at global scope, a script one as a member of
// its enum's C++ name.
std::string enum_value_cpp_text(const ClassInfo& record, const EnumValueInfo& value) {
    if (record.is_api) return "::" + to_cpp_identifier(value.qualified_name);
    return global_cpp_name(record) + "::" + to_cpp_identifier(value.name);
}

} // namespace

const ClassInfo* infer_lambda_funcdef(const CallExpr& call, size_t position, size_t lambda_parameters,
                                      const std::string& scope, const CompilationModel& model) {
    if (!call.callee) return nullptr;
    const ClassInfo* found = nullptr;
    for (const FunctionInfo* candidate : lambda_candidates(call, scope, model)) {
        if (position >= candidate->parameters.size()) continue;
        const SemanticType& type = candidate->parameters[position].type;
        // Overloads that are skipped here do not count as disagreement; the remaining ones decide.
        if (!type.is_handle || type.is_array) continue;
        const ClassInfo* record = lookup_scoped_name(model, type.name, std::string());
        if (!record || !record->is_funcdef || record->parameters.size() != lambda_parameters) continue;
        // With f(A@) and f(B@), two funcdefs of one parameter, a one-parameter lambda gets null;
        // two overloads that both take A@ still give A.
        if (found && found != record) return nullptr;
        found = record;
    }
    return found;
}

void describe_print_arguments(CallExpr& call, const std::vector<ExprResult>& arguments, const CompilationModel& model,
                              const std::string& scope) {
    CallResolution& resolution = call.resolution.write();
    // Sized for the arguments up front, so an entry left untouched means a value printed in the
    // ordinary way.
    resolution.print_enum_descriptions.resize(arguments.size());
    resolution.print_any_arguments.resize(arguments.size(), false);
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (names_function_argument(call.arguments[i].get(), arguments[i])) continue;
        const SemanticType& inner = innermost_element(arguments[i].type);
        if (inner.name == "any") {
            resolution.print_any_arguments[i] = true;
            continue;
        }
        const ClassInfo* record = lookup_scoped_name(model, inner.name, scope);
        if (!record || !record->is_enum) continue;
        EnumPrintDescription& description = resolution.print_enum_descriptions[i];
        description.name = unqualified_name(record->name);
        description.is_array = arguments[i].type.is_array;
        for (const EnumValueInfo& value : record->enum_values)
            description.entries.emplace_back(value.name, enum_value_cpp_text(*record, value));
    }
}

} // namespace ZOQ::Compiler
