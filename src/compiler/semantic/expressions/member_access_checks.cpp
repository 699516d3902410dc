#include "semantic/expressions/member_access_checks.h"

#include <algorithm>

#include "frontend/ast.h"
#include "semantic/analysis_context.h"
#include "semantic/call_utilities.h"
#include "semantic/compilation_model.h"
#include "semantic/member_lookup.h"
#include "semantic/owned_values.h"
#include "semantic/scoped_lookup.h"
#include "semantic/statements/type_symbols.h"

namespace ZOQ::Compiler {

void check_property_access(const FieldInfo& field, const SemanticType& object, const std::string& scope,
                           CompilationModel& model, const std::string& file, int32_t line, int32_t column) {
    if (field.access == "public") return;
    const ClassInfo* current = lookup_scoped_name(model, scope, "");
    const ClassInfo* owner = lookup_scoped_name(model, object.name, scope);
    if (current && owner && current->name == owner->name) return;
    report_error(model, file, line, column, "Illegal access to " + field.access + " property '" + field.name + "'");
}

void check_method_access(const FunctionInfo& function, const std::string& scope, CompilationModel& model,
                         const std::string& file, int32_t line, int32_t column) {
    if (function.owner.empty() || function.is_api || function.access.empty() ||
        is_access_allowed(function.access, function.owner, scope, model))
        return;
    const std::string name = unqualified_name(function.owner) + "::" + unqualified_name(function.name);
    std::string signature = function_signature_text(function.return_type, name, function.parameters);
    if (function.is_const) signature += " const";
    report_error(model, file, line, column, "Illegal call to " + function.access + " method '" + signature + "'");
}

void keep_accessors_with_arity(std::vector<const FunctionInfo*>& candidates, size_t parameters) {
    std::erase_if(candidates, [&](const FunctionInfo* candidate) {
        return !candidate->is_property_accessor || candidate->parameters.size() != parameters;
    });
}

void keep_candidates_by_constness(const SemanticType& object, std::vector<const FunctionInfo*>& candidates) {
    const bool keep_const = object.is_const || std::all_of(candidates.begin(), candidates.end(),
                                                           [](const FunctionInfo* f) { return f->is_const; });
    std::erase_if(candidates, [&](const FunctionInfo* candidate) { return candidate->is_const != keep_const; });
}

std::string accessor_argument_text(const FunctionInfo& function, size_t parameter, const CompilationModel& model) {
    const SemanticType& type = function.parameters[parameter].type;
    if (type.reference != reference_none) return std::string();
    if (!function.declaration_node) return scoped_cpp_type_text(type, function.owner, model);
    const Parameter& written = function.declaration_node->parameters[parameter];
    Parameter copy;
    copy.type_text = written.type_text;
    copy.type_script = written.type_script;
    resolve_parameter_type(copy, function.owner, model);
    return copy.type_text;
}

} // namespace ZOQ::Compiler
