/*
 * Decides what a run does and returns its exit code. By the time main starts, handleOption has set
 * the mode from the command line; main settles the script path, asking through the dialogs in the
 * GUI, and then dispatches on the mode. The dialogs may change that mode, so main looks at it
 * again after them. compile loads the script's configuration before it builds, since the build
 * reads its settings from there.
 */
#include "base/build_info.h"
#include "driver/phases/build_program.h"
#include "driver/cli/android_components.h"
#include "driver/cli/application_options.h"
#include "driver/cli/application_services.h"
#include "driver/cli/gui_front_door.h"
#include "driver/cli/option_state.h"
#include "driver/cli/script_configuration.h"
#include "driver/cli/zoq_application.h"
#include "driver/desktop/report_message.h"

#include <Poco/Environment.h>
#include <Poco/Format.h>

#include <iostream>

namespace ZOQ::Compiler {

namespace {

int report_usage_error(const Poco::Util::Application& application) {
    const std::string command = application.config().getString("application.baseName");
    report_message("error, no input files.\nType " + command + " --help for usage instructions\n", command);
    return Poco::Util::Application::EXIT_USAGE;
}

void report_version(const Poco::Util::Application& application) {
    // Poco::format checks the type of each argument against its specifier, and %s needs a
    // std::string, hence the conversions.
    const std::string banner = Poco::format("ZOQ Engine version %s, built on %s for %s %s",
                                            std::string(build_info.version), std::string(build_info.build_time),
                                            Poco::Environment::osName(), Poco::Environment::osArchitecture());
    if (application.config().hasProperty("application.gui"))
        report_message(banner, "version information");
    else
        std::cout << banner << "\n" << std::flush;
}

} // namespace

int zoq_application::main(const ArgVec& arguments) {
    const bool gui = config().hasProperty("application.gui");
    std::string script_path;
    if (mode == ApplicationMode::none || mode == ApplicationMode::compile) {
        if (!arguments.empty())
            script_path = arguments.front(); // later arguments belong to the program
        else if (gui)
            script_path = choose_action_dialog(*this);
        // choose_action_dialog always moves the mode away from none, so this is reached when a
        // script was named without -c or -C, or when none was named outside the GUI.
        if (mode == ApplicationMode::none) {
            if (script_path.empty()) return report_usage_error(*this);
            if (!gui) {
                report_compilation_error(
                    "error: ZOQ programs are compiled; use -c (release) or -C (debug) to compile " + script_path);
                return EXIT_USAGE;
            }
            // Accepting the form sets the mode to compile, which the switch below then acts on.
            // Refusing it is a normal end, not an error.
            if (!choose_target(*this, script_path, false)) return EXIT_OK;
        }
    }

    switch (mode) {
    case ApplicationMode::help:
        display_help(*this);
        return EXIT_OK;
    case ApplicationMode::version:
        report_version(*this);
        return EXIT_OK;
    case ApplicationMode::android_components:
        return run_android_components(*this);
    case ApplicationMode::compile:
        return compile(script_path);
    case ApplicationMode::none:
    case ApplicationMode::nothing_to_do:
        break;
    }
    return EXIT_OK;
}

int zoq_application::compile(const std::string& script_path) {
    if (script_path.empty()) return report_usage_error(*this);
    try {
        // SettingValueError is a Poco exception too, so a bad value that surfaces here ends in
        // EXIT_CONFIG, while one that surfaces in build_program ends in EXIT_SOFTWARE.
        load_script_configuration(*this, script_path);
    } catch (const Poco::Exception& error) {
        report_message(error.displayText(), "error");
        return EXIT_CONFIG;
    }

    std::string output_location;
    try {
        if (!build_program(*this, script_path, output_location)) return EXIT_SOFTWARE;
    } catch (const SettingValueError& error) {
        const std::string file = settings_file_holding(*this, error.key, error.value);
        report_compilation_error("error: " + error.key + (file.empty() ? "" : " in " + file) + ": " + error.reason +
                                 ": " + error.value);
        return EXIT_SOFTWARE;
    }

    // Presence alone counts, because -q and -Q carry no value to read.
    if (!config().hasProperty("application.quiet") && !config().hasProperty("application.QUIET") &&
        !config().hasProperty("build.no_success_message")) {
        // %?u accepts an integer of any width, here an int64_t. The division drops the remainder:
        // 1234567 microseconds print as 1234ms.
        const std::string text = Poco::format("%s build succeeded in %?ums, saved to %s",
                                              std::string(option_state().debug_build ? "Debug" : "Release"),
                                              elapsed_microseconds(*this) / 1000, output_location);
        report_message(text, "Success!");
    }
    return EXIT_OK;
}

} // namespace ZOQ::Compiler
