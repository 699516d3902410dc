#include "semantic/function_names.h"

#include "semantic/analysis_state.h"
#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {
namespace {

bool is_identifier_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The parameter type's name as the declaration spells it, not as the analysis resolved it.
std::string written_name(const SemanticType& type) {
    if (type.text.empty()) return type.name;
    const AnalysisStateScope unresolved(nullptr, nullptr);
    return resolve_type_text(type.text).name;
}

std::string parameter_part(const SemanticType& type) {
    static const char* const reference_suffixes[] = {"", "_in", "_out", "_inout"};
    std::string part = "__" + sanitize_identifier(written_name(type));
    if (type.is_handle) part += "_handle";
    if (type.is_array) part += "_array";
    if (type.reference >= reference_in && type.reference <= reference_inout) part += reference_suffixes[type.reference];
    return part;
}

bool has_native_binding(const FunctionInfo& record) {
    return (record.from_plugin || record.is_api) && !record.native_name.empty();
}

std::string natural_cpp_name(const FunctionInfo& record) {
    if (has_native_binding(record)) return record.native_name;
    if (record.name == "main") return "zoq_main";
    std::string name = "zoq_fn_" + sanitize_identifier(record.name);
    for (const ParameterInfo& parameter : record.parameters) name += parameter_part(parameter.type);
    if (record.is_const) name += "__const";
    return name;
}

// Overloads of one script name may share a C++ name (C++ tells them apart by
// their parameter types); two different script names may not.
std::string claim_cpp_name(CompilationModel& model, const std::string& natural, const std::string& script_name) {
    std::string candidate = natural;
    for (int suffix = 2;; ++suffix) {
        const auto [entry, inserted] = model.cpp_function_names.try_emplace(candidate, script_name);
        if (inserted || entry->second == script_name) return candidate;
        candidate = natural + "_" + std::to_string(suffix);
    }
}

} // namespace

std::string sanitize_identifier(const std::string& text) {
    if (text.empty()) return "anonymous";
    std::string out = text;
    for (char& c : out)
        if (!is_identifier_byte(static_cast<unsigned char>(c))) c = '_';
    return out;
}

void mangle_function_name(FunctionInfo& record) {
    const std::string natural = natural_cpp_name(record);
    CompilationModel* model = current_model();
    if (!model) {
        record.cpp_name = natural;
    } else if (has_native_binding(record)) {
        // Several API names may bind one native function; the name is kept.
        model->cpp_function_names.try_emplace(natural, record.name);
        record.cpp_name = natural;
    } else {
        record.cpp_name = claim_cpp_name(*model, natural, record.name);
    }
}

} // namespace ZOQ::Compiler
