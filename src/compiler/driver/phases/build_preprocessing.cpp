/*
 * Turns the script into one preprocessed text for the later phases, together with its settings,
 * assets, line origins and appended declarations. The steps work on source.preprocessed, which
 * preprocess_script replaces as a whole, so whatever is appended has to come after that call. A
 * false return means that preprocessing errors were found; by then their diagnostics have been
 * moved to the build's lists.
 */
#include "driver/phases/build_phases.h"

#include "android/java_build_inputs.h"
#include "driver/cli/application_services.h"
#include "driver/cli/option_state.h"
#include "driver/cli/scripting_options.h"
#include "driver/cli/zoq_application.h"
#include "driver/phases/native_ui_script.h"
#include "frontend/preprocess_text.h"
#include "registry/compiler_options.h"

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

bool names_native_form(const std::string& text) {
    static const std::string word = "native_form";
    // A refused match moves the search on by one character: in "xnative_form native_form" the hit
    // at 1 fails because of the x, the one at 13 counts.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool starts = at == 0 || !is_word_char(text[at - 1]);
        bool ends = at + word.size() == text.size() || !is_word_char(text[at + word.size()]);
        if (starts && ends) return true;
    }
    return false;
}

} // namespace

void append_native_ui_script(PreprocessResult& result, const std::string& script) {
    // A text under 11 characters cannot hold the 11-letter word.
    if (script.empty() || result.text.size() < 11 || !names_native_form(result.text)) return;
    // Without this newline the program's last line and the script's first would become one, and
    // the origins below would be a line off.
    if (result.text.back() != '\n') result.text += '\n';
    result.text += script;
    int32_t line = 0;
    for (char c : script)
        if (c == '\n') result.line_origins.push_back({"<native ui>", ++line});
}

bool run_preprocessing(const BuildSettings& settings, const TargetInfo& target, SourceRecords& source,
                       DiagnosticLists& diagnostics) {
    const OptionState& options = option_state();
    std::vector<fs::path> include_directories(options.include_directories.begin(), options.include_directories.end());
    // An empty application.dir leaves the relative folder "include".
    include_directories.push_back(fs::path(settings.config.getString("application.dir", "")) / "include");
    PreprocessorContext context(std::move(include_directories));
    context.define(target_os_word(target.os));
    context.define(target.os == os_android || target.os == os_ios ? "mobile" : "desktop");

    load_scripting_options(settings.config);
    PreprocessResult& preprocessed = source.preprocessed;
    preprocessed = preprocess_script(context, settings.script_path, options.forced_includes);
    for (const auto& [name, value] : preprocessed.config_pairs)
        if (!name.empty()) settings.config.setString(name, value);
    // Copies each asset, so the application's own list keeps its entries unchanged.
    for (AssetSpec asset : settings.application.assets) {
        asset.declaring_file = settings.script_path;
        preprocessed.assets.push_back(std::move(asset));
    }
    append_native_ui_script(preprocessed, native_ui_script());
    if (target.os == os_android) {
        const fs::path tool_folder = fs::path(tool_executable_path(settings.application)).parent_path();
        append_java_declarations(preprocessed, settings.script_path, java_class_path(tool_folder, settings.script_path),
                                 settings.keep_cpp);
    }

    resolve_plugin_requests(settings, target, source);
    // Must be read before the diagnostics are moved out on the next line.
    const bool failed = has_preprocess_errors(preprocessed);
    diagnostics.push_back(std::move(preprocessed.diagnostics));
    preprocessed.diagnostics.clear(); // later checks add their own
    if (failed) return false;
    source.console = preprocessed.console || settings.config.hasProperty("build.windows_console");
    if (compiler_options().max_stack_size != 0) {
        source.stack_profile_text = preprocessed.text;
        source.stack_profile_origins = preprocessed.line_origins;
    }
    return true;
}

} // namespace ZOQ::Compiler
