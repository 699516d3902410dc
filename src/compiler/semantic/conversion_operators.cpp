#include "semantic/conversion_operators.h"

#include <set>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/compilation_model.h"
#include "semantic/conversion_cost.h"
#include "semantic/declaration_branches.h"
#include "semantic/scoped_lookup.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

bool has_conversion_to_bool(const ClassInfo& record, const CompilationModel& model, const char* method) {
    for (size_t position : functions_owned_by(model, record.name)) {
        const FunctionInfo& function = model.functions[position];
        const SemanticType& type = function.return_type;
        if (unqualified_name(function.name) == method && type.name == "bool" && !type.is_handle && !type.is_array)
            return true;
    }
    return false;
}

bool is_cast_method(const FunctionInfo& function) {
    return unqualified_name(function.name) == "opImplCast" && function.parameters.empty() && !function.owner.empty();
}

std::string declared_return_text(const FunctionInfo& function) {
    const FuncDeclStmt* node = function.declaration_node;
    return node ? written_type(node->return_type_text, node->return_type_script) : std::string();
}

std::string cast_method_name(const FunctionInfo& chosen, const CompilationModel& model) {
    std::set<std::string> earlier;
    for (size_t position : functions_with_last_component(model, "opImplCast")) {
        const FunctionInfo& function = model.functions[position];
        if (&function == &chosen) break;
        if (function.owner == chosen.owner && is_cast_method(function) && function.declaration_node)
            earlier.insert(declared_return_text(function));
    }
    const std::string own = declared_return_text(chosen);
    if (earlier.empty() || earlier.count(own)) return "opImplCast";
    std::string name = "opImplCast__zoq_";
    for (char c : own) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace

bool owns_method_named(const ClassInfo& record, const CompilationModel& model, std::string_view first,
                       std::string_view second) {
    for (size_t position : functions_owned_by(model, record.name)) {
        const std::string name = unqualified_name(model.functions[position].name);
        if (name == first || (!second.empty() && name == second)) return true;
    }
    return false;
}

bool find_bool_conversion_method(const ClassInfo& record, const CompilationModel& model, int32_t depth,
                                 bool ignore_mode_setting) {
    if (depth > 32) return false;
    if (!ignore_mode_setting && compiler_options().disable_bool_conversion_mode) return false;
    if (has_conversion_to_bool(record, model, "opImplConv") || has_conversion_to_bool(record, model, "opConv"))
        return true;
    for (const std::string& base : record.bases) {
        const ClassInfo* found = lookup_scoped_name(model, base, name_scope(record.name));
        if (found && found != &record && find_bool_conversion_method(*found, model, depth + 1, ignore_mode_setting))
            return true;
    }
    return false;
}

const FunctionInfo* find_implicit_cast_method(const SemanticType& source, const SemanticType& target,
                                              const CompilationModel& model, std::string* cpp_name) {
    if (source.is_array || source.name == "null" || target.name.empty()) return nullptr;
    const ClassInfo* record = lookup_scoped_name(model, source.name, std::string());
    if (!record || !record->is_class || record->is_api) return nullptr;
    if (!target.is_array && (target.name == source.name || derives_from(model, target.name, source.name)))
        return nullptr;
    SemanticType wanted = target;
    wanted.is_handle = true;
    wanted.is_const = false;
    wanted.reference = reference_none;
    for (size_t position : functions_with_last_component(model, "opImplCast")) {
        const FunctionInfo& function = model.functions[position];
        if (!is_cast_method(function) || !function.return_type.is_handle) continue;
        if (!derives_from(model, function.owner, source.name)) continue;
        if (source.is_const && !function.is_const) continue;
        if (!types_equal(function.return_type, wanted)) continue;
        if (cpp_name) *cpp_name = cast_method_name(function, model);
        return &function;
    }
    return nullptr;
}

} // namespace ZOQ::Compiler
