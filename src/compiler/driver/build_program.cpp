/*
 * Checks the compiler settings, loads the scripting options and preprocesses the script. The
 * include folders and forced includes come from the shared option state, and problems go to the
 * diagnostics report. A preprocessing error ends the build at once.
 */
#include "driver/build_program.h"

#include "driver/application_options.h"
#include "driver/diagnostics_report.h"
#include "driver/option_state.h"
#include "driver/scripting_options.h"
#include "driver/zoq_application.h"

#include "frontend/preprocessor.h"

#include <filesystem>
#include <iostream>

namespace ZOQ::Compiler {

bool build_program(zoq_application& application, const std::string& script_path, std::string& output_location) {
    Poco::Util::AbstractConfiguration& config = application.config();
    check_compiler_settings(config);
    // Either spelling of the property silences the progress line, and so does application.gui.
    const bool quiet = config.hasProperty("application.quiet") || config.hasProperty("application.QUIET");
    if (!quiet && !config.hasProperty("application.gui"))
        std::cout << "compiling...\n" << std::flush;
    load_scripting_options(config);

    const OptionState& options = option_state();
    std::vector<std::filesystem::path> include_directories(options.include_directories.begin(),
                                                           options.include_directories.end());
    // Added last, so the folders from the options stand before the application's own. When
    // application.dir is not set, this is the relative folder include.
    include_directories.push_back(std::filesystem::path(config.getString("application.dir", "")) / "include");
    // The list is moved into the context and must not be read after this.
    PreprocessorContext context(std::move(include_directories));
    PreprocessResult preprocessed = preprocess_script(context, script_path, options.forced_includes);
    if (has_preprocess_errors(preprocessed)) {
        report_diagnostics(config, preprocessed.diagnostics);
        return false;
    }

    // The phases after this point are not built yet.
    Diagnostic missing;
    missing.severity = 2;
    missing.file = script_path;
    missing.message = "the compilation phases are not available in this build";
    report_diagnostics(config, make_diagnostics({missing}));
    return false;
}

} // namespace ZOQ::Compiler
