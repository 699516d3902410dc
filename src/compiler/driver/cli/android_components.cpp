/*
 * Installs the Android components, or lists the available platforms, talking to the user on the
 * console or in dialogs according to the application.gui property. run_android_components fills an
 * Interface with callbacks and hands it to install_android_components together with the download
 * settings. When a platforms file is requested, a listing callback collects text for that file and
 * the function returns without going on to the ordinary installation. The result is an exit code
 * for the process.
 */
#include "driver/cli/android_components.h"

#include "android/components_installer.h"
#include "driver/cli/application_services.h"
#include "driver/cli/option_state.h"
#include "driver/desktop/desktop_dialogs.h"
#include "driver/desktop/report_message.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;
using namespace AndroidComponents;

namespace {

std::string trim_white_space(const std::string& text) {
    const char* white = " \t\n\r\f\v";
    const size_t start = text.find_first_not_of(white);
    // Once a first non-white character is found, the search for the last one cannot fail.
    return start == std::string::npos ? std::string() : text.substr(start, text.find_last_not_of(white) - start + 1);
}

// On entry selected holds the default, counted from 0 but shown from 1. The end of input or an
// empty line keeps it and returns true; an unusable answer returns false and leaves it unchanged.
bool choose_on_console(const std::string& prompt, const std::vector<std::string>& entries, int& selected) {
    std::cout << prompt << "\n" << std::flush;
    for (size_t i = 0; i < entries.size(); ++i) std::cout << "  " << i + 1 << ". " << entries[i] << "\n" << std::flush;
    std::cout << "Number [" << selected + 1 << "]: " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) return true;
    line = trim_white_space(line);
    if (line.empty()) return true;
    int64_t number = 0;
    bool digits = false;
    // Characters other than digits are skipped, so an answer of "2." picks the second entry and
    // sets selected to 1.
    for (char c : line)
        if (c >= '0' && c <= '9') {
            digits = true;
            number = number * 10 + (c - '0');
            // Leaving here keeps a long row of digits from overflowing the 64-bit number.
            if (number > INT32_MAX) return false;
        }
    if (!digits || number < 1 || number > int64_t(entries.size())) return false;
    selected = int(number - 1);
    return true;
}

bool accept_on_console(const std::string& title, const std::string& license) {
    std::cout << title << "\n\n" << license << "\n\n" << std::flush;
    std::cout << "Do you accept the Android SDK license? (yes/no): " << std::flush;
    std::string line;
    // The end of input counts as a refusal, so a run without a console does not accept the
    // license.
    if (!std::getline(std::cin, line)) return false;
    line = trim_white_space(line);
    // The comparison is case sensitive: y has to stand alone, while yes may be part of a longer
    // answer.
    return line == "y" || line.find("yes") != std::string::npos;
}

bool accept_in_dialogs(const std::string& title, const std::string& license) {
    show_text_window(title, "Read the license of the Android SDK. The next question asks whether you accept it.",
                     license);
    // Only a result of 1 accepts; any other result declines.
    return ask_question(title, "Do you accept the Android SDK license?", {"`Accept", "~Decline"}, 0) == 1;
}

// An unset host or timeout keeps the default that ComponentSources starts with. getInt throws when
// a timeout is not a number, which run_android_components turns into an ordinary error.
ComponentSources component_sources(const Poco::Util::AbstractConfiguration& config) {
    ComponentSources sources;
    sources.repository_host = config.getString("application.android_repository_host", sources.repository_host);
    sources.catalogue_host = config.getString("application.android_catalogue_host", sources.catalogue_host);
    sources.bundletool_host = config.getString("application.android_bundletool_host", sources.bundletool_host);
    sources.bundletool_sha256 = config.getString("application.android_bundletool_sha256", "");
    sources.network.ca_file = config.getString("application.android_ca_file", "");
    sources.network.connect_timeout_seconds =
        config.getInt("application.android_connect_timeout", sources.network.connect_timeout_seconds);
    sources.network.receive_timeout_seconds =
        config.getInt("application.android_receive_timeout", sources.network.receive_timeout_seconds);
    return sources;
}

int write_platforms_file(const std::string& path, const std::string& listing) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << listing;
    // Closing writes out the buffered text, so the test below covers a failed write as well as a
    // failed open.
    file.close();
    if (!file) {
        std::cout << "error: unable to write " << path << "\n" << std::flush;
        return 73;
    }
    return Poco::Util::Application::EXIT_OK;
}

} // namespace

int run_android_components(Poco::Util::Application& application) {
    const OptionState& options = option_state();
    const bool gui = application.config().hasProperty("application.gui");
    const fs::path components = fs::path(tool_executable_path(application)).parent_path() / "android";
    Interface user;
    // The callbacks refer to local variables, so the Interface must not be used after this
    // function returns.
    user.choose = [&](const std::string& title, const std::string& prompt, const std::vector<std::string>& entries,
                      int& selected) {
        return gui ? ask_choice(title, prompt, entries, selected) : choose_on_console(prompt, entries, selected);
    };
    // Without captures the lambda converts to the same function pointer type as accept_in_dialogs,
    // which the conditional expression needs.
    user.accept_license = gui ? accept_in_dialogs : [](const std::string& title, const std::string& license) {
        return accept_on_console(title, license);
    };
    user.api_level = options.android_api_level;
    // An acceptance given in the options counts only together with a chosen API level; with level
    // 0 it has no effect.
    user.license_accepted = options.android_license_accepted && options.android_api_level != 0;
    // Holds either the settings or the text of a configuration error, so both uses below can
    // report it like a failed installation.
    Result<ComponentSources> sources = [&]() -> Result<ComponentSources> {
        try {
            return component_sources(application.config());
        } catch (const Poco::Exception& error) {
            return fail(error.displayText());
        }
    }();

    if (!options.android_platforms_file.empty()) {
        std::string listing;
        // Each platform becomes a block: for level 34 a line "api 34", the licenses, and a line
        // "end".
        user.list_platform = [&](int32_t level, const std::string& licenses) {
            listing += "api " + std::to_string(level) + "\n" + licenses + "\nend\n";
        };
        // With faulty settings the installer is not called, and their error takes the place of its
        // result.
        Result<InstallOutcome> listed = sources ? install_android_components(components, user, *sources)
                                                : Result<InstallOutcome>(fail(sources.error()));
        if (!listed) {
            std::cout << "error: " << listed.error() << "\n" << std::flush;
            return Poco::Util::Application::EXIT_SOFTWARE;
        }
        return write_platforms_file(options.android_platforms_file, listing);
    }

    user.progress = [&](const std::string& step) {
        if (gui) {
            start_progress_window(step);
            // Lets the window handle its events between the steps of the installation.
            pump_dialog_events();
        } else {
            std::cout << step << "\n" << std::flush;
        }
        // The file is rewritten for each step, so it holds only the latest one. The temporary
        // stream closes at the end of the statement, which makes the step readable at once.
        if (!options.android_progress_file.empty())
            std::ofstream(options.android_progress_file, std::ios::binary | std::ios::trunc) << step << "\n";
    };
    Result<InstallOutcome> installed = sources ? install_android_components(components, user, *sources)
                                               : Result<InstallOutcome>(fail(sources.error()));
    // Closed on success and failure alike, before the final message appears.
    if (gui) close_progress_window();
    const std::string title = "ZOQ Android components";
    if (!installed) {
        report_message("error: " + installed.error() +
                           ". Run ZOQ's \"Android components\" shortcut (zoq --android-components) to try again.",
                       title);
        return Poco::Util::Application::EXIT_SOFTWARE;
    }
    // Any other outcome is not an error: the user is told how to install later, and the exit code
    // is still EXIT_OK.
    if (*installed == InstallOutcome::installed)
        report_message("The Android components are installed. ZOQ can now compile Android applications.", title);
    else
        report_message("The Android components were not installed. Run ZOQ's \"Android components\" shortcut (zoq "
                       "--android-components) to "
                       "install them later.",
                       title);
    return Poco::Util::Application::EXIT_OK;
}

} // namespace ZOQ::Compiler
