/*
 * Turns the interface header of a plugin into declaration records and analyses a user program on
 * top of them. The records come from analyse_plugin_interfaces, get their plugin name, aliases and
 * type codes in mark_plugin_interface, and are moved out by take_plugin_interface. Marking has to
 * come before the merge, because merge_one reads the plugin name and the C++ name from the
 * records. The merge starts from the engine registration, adds the plugins in the order of the
 * vector and runs the passes of the program last, so an earlier declaration wins over a later one.
 */
#include "semantic/plugin_interface.h"

#include <regex>

#include "registry/type_spelling_code.h"
#include "semantic/analyse_program.h"
#include "semantic/analysis_context.h"
#include "semantic/engine_registration.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

// Audio::Mixer::play -> Audio.Mixer.play
std::string alias_key(const std::string& name) {
    std::string key;
    for (size_t i = 0; i < name.size(); ++i) {
        // At the last character the comparison sees one character only and cannot match, so a
        // single ":" is copied as it is. On a match the extra increment skips the second colon.
        if (name.compare(i, 2, "::") == 0) {
            key += '.';
            ++i;
        } else {
            key += name[i];
        }
    }
    return key;
}

bool is_cpp_callee_name(const std::string& text) {
    static const std::regex pattern("[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*");
    // The whole text has to match: "a_b" and "ns::a_b" pass, while an empty text, "::f" and "f::"
    // do not.
    return std::regex_match(text, pattern);
}

int32_t spelling_code(const SemanticType& type) {
    // The written text is preferred, and the bare name serves types that carry no text.
    return classify_type_spelling(type.text.empty() ? type.name : type.text);
}

// The caller has already selected by name, so only the owner and the parameters are compared.
// Return types and const take no part: two functions that differ only in these count as the same
// declaration.
bool same_parameters(const FunctionInfo& a, const FunctionInfo& b) {
    if (a.owner != b.owner || a.parameters.size() != b.parameters.size()) return false;
    for (size_t i = 0; i < a.parameters.size(); ++i) {
        const SemanticType& x = a.parameters[i].type;
        const SemanticType& y = b.parameters[i].type;
        if (x.name != y.name || x.is_handle != y.is_handle || x.is_array != y.is_array ||
            x.element_is_handle != y.element_is_handle || x.reference != y.reference)
            return false;
    }
    return true;
}

// The result points into model.functions, so it must not be used after a function has been added
// to the model.
const FunctionInfo* known_function(const CompilationModel& model, const FunctionInfo& function) {
    for (size_t position : functions_named(model, function.name))
        if (same_parameters(model.functions[position], function)) return &model.functions[position];
    return nullptr;
}

// A class "ns::C" is entered both as "ns::C" and as "C", so that either spelling is known as a
// type name.
void add_type_names(const std::string& name, CompilationModel& model) {
    model.type_names.insert(name);
    model.type_names.insert(unqualified_name(name));
}

void merge_one(const AnalysisContext& context, const PluginInterface& plugin, CompilationModel& model) {
    model.namespace_names.insert(plugin.namespace_names.begin(), plugin.namespace_names.end());
    std::unordered_set<std::string> refused_classes;
    for (const ClassInfo& record : plugin.classes) {
        if (!classes_named(model, record.name).empty()) {
            report_error(model, context.file_name, 0, 0, "plugin interface duplicates type '" + record.name + "'");
            // The methods of a refused class are remembered by their owner, so that those already
            // known are dropped below without a warning each; the error for the class covers them.
            refused_classes.insert(record.name);
            continue;
        }
        model.classes.push_back(record);
        add_type_names(record.name, model);
    }
    for (const FunctionInfo& function : plugin.functions) {
        if (const FunctionInfo* first = known_function(model, function)) {
            if (refused_classes.count(function.owner)) continue;
            // Plugin records got their plugin name from mark_plugin_interface, so an empty one
            // here means that the function came with the engine registration.
            const std::string owner =
                first->plugin_name.empty() ? "the engine API" : "plugin '" + first->plugin_name + "'";
            report_warning(model, context.file_name, 0, 0,
                           "function '" + function.name + "' of plugin '" + function.plugin_name +
                               "' is left out: " + owner + " declares it");
            continue;
        }
        FunctionInfo copy = function;
        copy.is_api = true;
        copy.has_body = false;
        // This has to run before the copy is moved from. When several functions share one C++
        // name, the first entry stays.
        model.cpp_function_names.try_emplace(copy.cpp_name, copy.name); // keeps script functions off the name
        model.functions.push_back(std::move(copy));
    }
    // A global that is already known is dropped without a message.
    for (const GlobalInfo& global : plugin.globals)
        if (globals_named(model, global.name).empty()) model.globals.push_back(global);
}

} // namespace

CompilationModel analyse_plugin_interfaces(AnalysisContext& context, StatementList& interface_program) {
    CompilationModel full = analyse_program(context, interface_program);
    CompilationModel result;
    result.diagnostics = std::move(full.diagnostics);
    result.namespace_names = std::move(full.namespace_names);
    for (ClassInfo& record : full.classes) {
        // The engine's own records are already flagged is_api at this point, so the flag separates
        // them from what the header declares. The same test is used for functions and globals
        // below.
        if (record.is_api) continue;
        record.is_api = true;
        record.cpp_name.clear();
        // The type names are built anew from the kept classes instead of being moved like the
        // namespace names, which leaves the engine's type names out.
        add_type_names(record.name, result);
        result.classes.push_back(std::move(record));
    }
    for (FunctionInfo& function : full.functions) {
        if (function.is_api) continue;
        function.is_api = true;
        function.has_body = false;
        // The node belongs to the tree of the interface program, and the record may live longer
        // than that tree.
        function.declaration_node = nullptr;
        result.functions.push_back(std::move(function));
    }
    for (GlobalInfo& global : full.globals) {
        if (global.is_api) continue;
        global.is_api = true;
        global.declaration_node = nullptr;
        result.globals.push_back(std::move(global));
    }
    return result;
}

Result<void> mark_plugin_interface(CompilationModel& model, const std::string& plugin_name,
                                   const std::map<std::string, std::string>& aliases) {
    // All aliases are checked before the first record is changed, so a failure leaves the model as
    // it was.
    for (const auto& [key, symbol] : aliases)
        if (!is_cpp_callee_name(symbol))
            return fail("plugin '" + plugin_name + "': alias '" + key + "' maps to '" + symbol +
                        "', which is not a C++ function name");
    for (ClassInfo& record : model.classes) {
        record.is_api = true;
        record.plugin_name = plugin_name;
    }
    for (FunctionInfo& function : model.functions) {
        function.is_api = true;
        function.has_body = false;
        function.plugin_name = plugin_name;
        // With the alias "Audio.Mixer.play" -> "mixer_play", the function Audio::Mixer::play gets
        // "mixer_play" as both its native and its C++ name. A function without an alias keeps the
        // names it had, and an alias that matches no function has no effect.
        if (const auto alias = aliases.find(alias_key(function.name)); alias != aliases.end()) {
            function.native_name = alias->second;
            function.cpp_name = alias->second;
        }
        function.return_type_code = spelling_code(function.return_type);
        for (ParameterInfo& parameter : function.parameters) parameter.type_code = spelling_code(parameter.type);
    }
    return {};
}

PluginInterface take_plugin_interface(CompilationModel&& model) {
    // The values are matched to the fields of PluginInterface by position, so their order must
    // follow the struct. The diagnostics stay behind in the model.
    return {std::move(model.classes), std::move(model.functions), std::move(model.globals),
            std::move(model.namespace_names), std::move(model.type_names)};
}

CompilationModel merge_plugin_interface(AnalysisContext& context, StatementList& program,
                                        const std::vector<PluginInterface>& plugin_interfaces) {
    CompilationModel model = engine_registration();
    // When the engine registration itself has diagnostics, it is returned as it is, and neither
    // the plugins nor the program are looked at.
    if (!model.diagnostics.empty()) return model;
    for (const PluginInterface& plugin : plugin_interfaces) merge_one(context, plugin, model);
    run_program_passes(context, program, model, true);
    return model;
}

} // namespace ZOQ::Compiler
