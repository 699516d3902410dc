#include "driver/phases/build_phases.h"

#include "android/java_build_inputs.h"
#include "driver/phases/native_ui_script.h"
#include "driver/cli/application_services.h"
#include "driver/cli/option_state.h"
#include "driver/cli/scripting_options.h"
#include "driver/cli/zoq_application.h"
#include "frontend/preprocess_text.h"
#include "registry/compiler_options.h"

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

bool names_native_form(const std::string& text) {
    static const std::string word = "native_form";
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool starts = at == 0 || !is_word_char(text[at - 1]);
        bool ends = at + word.size() == text.size() || !is_word_char(text[at + word.size()]);
        if (starts && ends) return true;
    }
    return false;
}

} // namespace

void append_native_ui_script(PreprocessResult& result, const std::string& script) {
    if (script.empty() || result.text.size() < 11 || !names_native_form(result.text)) return;
    if (result.text.back() != '\n') result.text += '\n';
    result.text += script;
    int32_t line = 0;
    for (char c : script)
        if (c == '\n') result.line_origins.push_back({"<native ui>", ++line});
}

bool run_preprocessing(BuildRecords& build) {
    const OptionState& options = option_state();
    std::vector<fs::path> include_directories(options.include_directories.begin(), options.include_directories.end());
    include_directories.push_back(fs::path(build.config.getString("application.dir", "")) / "include");
    PreprocessorContext context(std::move(include_directories));
    context.define(target_os_word(build.target.os));
    context.define(build.target.os == os_android || build.target.os == os_ios ? "mobile" : "desktop");

    load_scripting_options(build.config);
    build.preprocessed = preprocess_script(context, build.script_path, options.forced_includes);
    for (const auto& [name, value] : build.preprocessed.config_pairs)
        if (!name.empty()) build.config.setString(name, value);
    for (AssetSpec asset : build.application.assets) {
        asset.declaring_file = build.script_path;
        build.preprocessed.assets.push_back(std::move(asset));
    }
    append_native_ui_script(build.preprocessed, native_ui_script());
    if (build.android()) {
        const fs::path tool_folder = fs::path(tool_executable_path(build.application)).parent_path();
        append_java_declarations(build.preprocessed, build.script_path, java_class_path(tool_folder, build.script_path),
                                 build.keep_cpp);
    }

    resolve_plugin_requests(build);
    const bool failed = has_preprocess_errors(build.preprocessed);
    build.diagnostics.push_back(std::move(build.preprocessed.diagnostics));
    build.preprocessed.diagnostics.clear(); // later checks add their own
    if (failed) return false;
    build.console = build.preprocessed.console || build.config.hasProperty("build.windows_console");
    if (compiler_options().max_stack_size != 0) {
        build.stack_profile_text = build.preprocessed.text;
        build.stack_profile_origins = build.preprocessed.line_origins;
    }
    return true;
}

} // namespace ZOQ::Compiler
