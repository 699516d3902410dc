#include "driver/phases/build_phases.h"

#include <algorithm>

#include "driver/cli/application_services.h"
#include "driver/cli/zoq_application.h"
#include "native/native_library_inputs.h"
#include "native/plugin_interface_check.h"

namespace ZOQ::Compiler {

namespace {

Diagnostic script_error(const BuildRecords& build, std::string message) {
    Diagnostic error;
    error.severity = Diagnostic::error;
    error.file = build.script_path;
    error.message = std::move(message);
    return error;
}

// The analysed declarations of one interface file; false with its
// diagnostics.
bool analyse_interface(BuildRecords& build, const PluginInterfaceFile& file) {
    FrontEndResult interface =
        run_front_end({file.text, file.path.string(), nullptr, -1, /*attach_text=*/false}, analyse_plugin_interfaces);
    if (!interface.ok()) {
        interface.add_diagnostics(build.diagnostics);
        return false;
    }
    CompilationModel& model = interface.model;
    if (const PluginManifest* manifest = find_plugin_manifest(build.plugin_manifests, file.plugin_name)) {
        if (Result<void> marked = mark_plugin_interface(model, manifest->name, manifest->exports); !marked) {
            report_script_error(build, marked.error());
            return false;
        }
    }
    build.plugin_interfaces.push_back(take_plugin_interface(std::move(model)));
    return true;
}

} // namespace

void resolve_plugin_requests(BuildRecords& build) {
    const std::filesystem::path tool_folder =
        std::filesystem::path(tool_executable_path(build.application)).parent_path();
    build.plugin_manifests =
        read_plugin_manifests(plugin_manifest_folders(tool_folder, target_lib_directory_name(build.target)));
    std::vector<std::string>& requested = build.requested_plugins;
    std::vector<Diagnostic>& diagnostics = build.preprocessed.diagnostics;
    for (const std::string& name : build.preprocessed.plugins) {
        if (const PluginManifest* manifest = find_plugin_manifest(build.plugin_manifests, name)) {
            requested.push_back(manifest->name);
            continue;
        }
        requested.push_back(name);
        diagnostics.push_back(script_error(build, "plugin '" + name +
                                                      "' was requested but no integrated DLL or .zoqplugin manifest "
                                                      "exists in the ZOQ lib directory"));
    }
    std::sort(requested.begin(), requested.end());
    requested.erase(std::unique(requested.begin(), requested.end()), requested.end());
    for (const PluginUse& use :
         find_unrequested_plugin_uses(build.plugin_manifests, build.preprocessed.text, requested))
        diagnostics.push_back(script_error(build, "symbol '" + use.symbol + "' is provided by plugin '" +
                                                      use.plugin_name + "'; add '#pragma plugin " + use.plugin_name +
                                                      "'"));
}

bool read_plugin_interfaces(BuildRecords& build) {
    std::vector<std::string> errors;
    const std::vector<PluginInterfaceFile> files =
        check_plugin_interfaces(build.plugin_manifests, build.requested_plugins, &errors);
    if (!errors.empty()) {
        report_script_error(build, errors.front());
        return false;
    }
    for (const PluginInterfaceFile& file : files)
        if (!analyse_interface(build, file)) return false;
    return true;
}

} // namespace ZOQ::Compiler
