/*
 * Turns the plugins a script requests into analysed interfaces that the program's analysis can
 * merge. resolve_plugin_requests runs first: it reads the manifests and settles the list of
 * requested names. read_plugin_interfaces then checks the interface files of those plugins and
 * analyses them one by one, collecting the results in source.plugin_interfaces.
 */
#include "driver/phases/build_phases.h"

#include <algorithm>

#include "driver/cli/application_services.h"
#include "driver/cli/zoq_application.h"
#include "native/native_library_inputs.h"
#include "native/plugin_interface_check.h"

namespace ZOQ::Compiler {

namespace {

// The analysed declarations of one interface file; false with its
// diagnostics.
bool analyse_interface(const BuildSettings& settings, const PluginInterfaceFile& file, SourceRecords& source,
                       DiagnosticLists& diagnostics) {
    FrontEndResult interface =
        run_front_end({file.text, file.path.string(), nullptr, -1, /*attach_text=*/false, /*method_prototypes=*/true},
                      analyse_plugin_interfaces);
    if (!interface.ok()) {
        interface.add_diagnostics(diagnostics);
        return false;
    }
    CompilationModel& model = interface.model;
    // An interface without a manifest is still kept, only without the marking.
    if (const PluginManifest* manifest = find_plugin_manifest(source.plugin_manifests, file.plugin_name)) {
        if (Result<void> marked = mark_plugin_interface(model, manifest->name, manifest->exports); !marked) {
            report_script_error(settings, diagnostics, marked.error());
            return false;
        }
    }
    // Moves the model away, so the marking above has to be done by now.
    source.plugin_interfaces.push_back(take_plugin_interface(std::move(model)));
    return true;
}

} // namespace

void resolve_plugin_requests(const BuildSettings& settings, const TargetInfo& target, SourceRecords& source) {
    const std::filesystem::path tool_folder =
        std::filesystem::path(tool_executable_path(settings.application)).parent_path();
    source.plugin_manifests =
        read_plugin_manifests(plugin_manifest_folders(tool_folder, target_lib_directory_name(target)));
    std::vector<std::string>& requested = source.requested_plugins;
    // Problems join the preprocessing diagnostics because this function returns no verdict of its
    // own.
    std::vector<Diagnostic>& diagnostics = source.preprocessed.diagnostics;
    for (const std::string& name : source.preprocessed.plugins) {
        if (const PluginManifest* manifest = find_plugin_manifest(source.plugin_manifests, name)) {
            // The manifest's spelling of the name is used, so later lookups and the removal of
            // duplicates work on one form.
            requested.push_back(manifest->name);
            continue;
        }
        requested.push_back(name);
        diagnostics.push_back(script_error(settings, "plugin '" + name +
                                                         "' was requested but no integrated DLL or .zoqplugin manifest "
                                                         "exists in the ZOQ lib directory"));
    }
    // std::unique drops only neighbouring duplicates, hence the sort: b, a, b becomes a, b. The
    // list then no longer depends on the order of the requests.
    std::sort(requested.begin(), requested.end());
    requested.erase(std::unique(requested.begin(), requested.end()), requested.end());
    // Needs the finished list of requests, and the program text while the preprocessor's result
    // still holds it.
    for (const PluginUse& use :
         find_unrequested_plugin_uses(source.plugin_manifests, source.preprocessed.text, requested))
        diagnostics.push_back(script_error(settings, "symbol '" + use.symbol + "' is provided by plugin '" +
                                                         use.plugin_name + "'; add '#pragma plugin " + use.plugin_name +
                                                         "'"));
}

bool read_plugin_interfaces(const BuildSettings& settings, SourceRecords& source, DiagnosticLists& diagnostics) {
    std::vector<std::string> errors;
    const std::vector<PluginInterfaceFile> files =
        check_plugin_interfaces(source.plugin_manifests, source.requested_plugins, &errors);
    if (!errors.empty()) {
        // Only the first error is reported, even when the check found several.
        report_script_error(settings, diagnostics, errors.front());
        return false;
    }
    // The first interface that fails ends the loop; those analysed before it stay in
    // source.plugin_interfaces.
    for (const PluginInterfaceFile& file : files)
        if (!analyse_interface(settings, file, source, diagnostics)) return false;
    return true;
}

} // namespace ZOQ::Compiler
