#pragma once

#include "backend/declaration_index.h"
#include "backend/stack_profiles.h"
#include "driver/phases/assets.h"
#include "driver/phases/diagnostics_report.h"
#include "driver/phases/embedded_packs.h"
#include "driver/phases/front_end.h"
#include "driver/phases/output_layout.h"
#include "frontend/ast.h"
#include "frontend/preprocessor.h"
#include "frontend/token.h"
#include "frontend/type_text.h"
#include "native/native_build_input.h"
#include "native/plugin_manifests.h"
#include "native/target_info.h"
#include "semantic/compilation_model.h"
#include "semantic/plugin_interface.h"
#include "stack/stack_profile_tables.h"

#include <Poco/Util/AbstractConfiguration.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

class zoq_application;

// What C++ generation makes of the analysed program.
struct GenerationResult {
    DeclarationIndex index;                   // the back end's records of the analysed program
    Linker::GeneratedProgram native_input;    // the generated C++; C++ generation fills its texts
    bool texts_pending = false;               // its texts are still in the compiler cache
    std::vector<FunctionSpan> function_spans; // of the program, for reports of the native compile
};

// How the native compile and link run.
struct NativeResult {
    NativeBuildSettings settings;
    Linker::LinkedProgramRecord linked; // of the link this build reuses or made
};

// The product's folders and files: where the program is linked, staged and
// installed, with the assets and packs that go with it.
struct ProductRecords {
    OutputLayout layout;
    int bundle_mode = 1;
    std::filesystem::path staging;
    std::filesystem::path temporary_bundle; // staging folder in the compiler cache, removed at the end
    std::filesystem::path resolved_staging;
    std::filesystem::path executable;         // the program's final path
    std::filesystem::path partial_executable; // where it is linked and completed before it is renamed
    int output_lock = -1;                     // descriptor of the output's lock file

    std::vector<AssetCopy> asset_copies;
    std::vector<EmbeddedPack> packs;
};

// What the command line and the configuration ask of the build.
struct BuildSettings {
    BuildSettings(zoq_application& application, const std::string& script_path);

    zoq_application& application;
    Poco::Util::AbstractConfiguration& config; // preprocessing adds the script's settings
    const std::string script_path;             // as the command line holds it
    bool quiet = false;                        // application.quiet or application.QUIET
    bool gui = false;                          // application.gui
    bool release = true;
    bool keep_cpp = false;

    // Prints a console line of the build unless quiet or in the GUI.
    void console_line(const char* text) const;
};

// The program's text and plugins, as preprocessing and the plugin phases
// leave them.
struct SourceRecords {
    PreprocessResult preprocessed;
    bool console = false;           // console pragma or build.windows_console
    std::string stack_profile_text; // the program as it was before appended glue
    std::vector<LineOrigin> stack_profile_origins;
    std::vector<PluginManifest> plugin_manifests;
    std::vector<std::string> requested_plugins;     // as the manifests name them, sorted, each once
    std::vector<PluginInterface> plugin_interfaces; // the analysed interface files, in request order
    std::string program_text;                       // moved out of the preprocessor's result
    int64_t glue_offset = -1;                       // where the appended script-module glue begins
};

// The script diagnostics of the running phase, one list per source; the
// phase runner reports them when the phase ends.
using DiagnosticLists = std::vector<std::vector<Diagnostic>>;

// What C++ generation leaves without a reader: the syntax tree, the model,
// the index and the texts they were made from.
struct SpentRecords {
    FrontEndResult front_end;
    DeclarationIndex index;
    std::string program_text, stack_profile_text;
    std::vector<LineOrigin> line_origins, stack_profile_origins;
};

// Everything one build makes, owned by build_program for the length of the
// call. Each phase takes the records it reads and those it fills.
struct BuildRecords {
    BuildRecords(zoq_application& application, const std::string& script_path, std::string& output_location);

    BuildSettings settings;
    std::string& output_location;
    TargetInfo target;
    SourceRecords source;
    FrontEndResult front_end;   // the program's syntax tree and model
    StackMeasurement stack;     // the stack-profile tables for the C++ generation
    std::string generation_key; // names the inputs of analysis and generation; empty: not kept
    GenerationResult generation;
    std::unique_ptr<SpentRecords> spent; // from generation to the native compile's start
    NativeResult native;
    ProductRecords product;

    DiagnosticLists diagnostics;
    size_t warning_reports = 0; // phases whose warnings were reported

    bool windows() const { return target.os == os_windows; }
    bool android() const { return target.os == os_android; }
};

// An error about the script as a whole (the script path as file).
Diagnostic script_error(const BuildSettings& settings, std::string message);
// Records such an error as a list of its own.
void report_script_error(const BuildSettings& settings, DiagnosticLists& diagnostics, std::string message);

// Prints the diagnostics the phase returned: all of them when it failed,
// else when they hold a warning. Empties the lists.
void report_phase_diagnostics(BuildRecords& build, bool succeeded);

} // namespace ZOQ::Compiler
