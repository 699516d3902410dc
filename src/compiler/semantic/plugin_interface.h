#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "frontend/ast_node.h"
#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {

struct AnalysisContext;

// The declarations of one plugin's interface header, marked as provided by
// the plugin.
struct PluginInterface {
    std::vector<ClassInfo> classes;
    std::vector<FunctionInfo> functions;
    std::vector<GlobalInfo> globals;
    std::unordered_set<std::string> namespace_names;
    std::unordered_set<std::string> type_names;
};

// Analyses an interface header and keeps only what it declares, each record
// flagged is_api, with the analysis's diagnostics.
CompilationModel analyse_plugin_interfaces(AnalysisContext& context, StatementList& interface_program);

// Marks every class and function as the plugin's and gives functions their
// native names from the alias map (dotted script name -> native symbol).
// Fails on an alias that is not a C++ name ("a_b", "ns::a_b").
Result<void> mark_plugin_interface(CompilationModel& model, const std::string& plugin_name,
                                   const std::map<std::string, std::string>& aliases);

// Moves the declaration part out of a model analysed by
// analyse_plugin_interfaces.
PluginInterface take_plugin_interface(CompilationModel&& model);

// Analyses a user program over the engine API and the plugin interfaces, in
// their order: a class that is already known is an error, a function or
// global that is already known is dropped (a function of another plugin with
// a warning naming both).
CompilationModel merge_plugin_interface(AnalysisContext& context, StatementList& program,
                                        const std::vector<PluginInterface>& plugin_interfaces);

} // namespace ZOQ::Compiler
