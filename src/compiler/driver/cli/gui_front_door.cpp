/*
 * Lets the user choose by dialog what the command line would otherwise say. The table of targets
 * is filtered down to those this tool can build for and grouped by platform with the host in
 * front; the form shows the labels, and the chosen indexes lead back to the words that --platform
 * and --arch would have stored. The results go to the shared option state and the application's
 * mode, which main then acts on, so each way out must leave the mode right.
 */
#include "driver/cli/gui_front_door.h"

#include "driver/cli/application_services.h"
#include "driver/cli/option_state.h"
#include "driver/cli/zoq_application.h"
#include "driver/desktop/desktop_dialogs.h"
#include "driver/desktop/desktop_fallback.h"
#include "driver/desktop/open_file_dialog.h"
#include "driver/desktop/report_message.h"
#include "native/target_info.h"

#include <algorithm>
#include <filesystem>

namespace ZOQ::Compiler {

namespace {

// One row of the targets the form may offer.
struct target_entry {
    const char* platform_word;
    const char* platform_label;
    const char* architecture_word;
    const char* architecture_label;
};

// Row order is the order shown in the form, except that the host's entries move to the front. Rows
// of one platform are merged by platform_word, so they must share its spelling.
constexpr target_entry target_entries[] = {
    {"windows", "Windows", "x64", "x64"},
    {"windows", "Windows", "arm64", "ARM64"},
    {"linux", "Linux", "x64", "x64"},
    {"linux", "Linux", "arm64", "ARM64"},
    {"android", "Android", "auto", "every installed ABI (arm64-v8a, armeabi-v7a)"},
};

// The targets whose toolchain this build of the tool holds itself.
constexpr const char* carried_targets = "windows-x86_64,linux-x86_64";

// The two vectors run in parallel: the label at an index is shown, and the word at the same index
// is stored when it is picked. Both must be filled in the same order.
struct platform_group {
    std::string platform_word;
    std::string platform_label;
    std::vector<std::string> architecture_labels;
    std::vector<std::string> architecture_words;
};

const char* const compile_choice_title = "ZOQ Compiler";

// A target component file beside the tool, in "release" above it, or above it.
bool target_component_found(const zoq_application& application, const TargetInfo& target) {
    // The tool's path has its symbolic links resolved, so the search starts at the real
    // executable, not at a link to it. For a tool in /opt/zoq/bin the folders tried are
    // /opt/zoq/bin, /opt/zoq/release and /opt/zoq.
    const std::filesystem::path relative = target_lib_directory_name(target) + "/" + target_name(target) + ".zoqtarget";
    const std::filesystem::path tool_folder = std::filesystem::path(tool_executable_path(application)).parent_path();
    const std::filesystem::path above = tool_folder.parent_path();
    for (const std::filesystem::path& candidate :
         {tool_folder / relative, above / "release" / relative, above / relative})
        if (std::filesystem::is_regular_file(candidate)) return true;
    return false;
}

bool target_offered(const zoq_application& application, const TargetInfo& target) {
    if (target.os == os_android) return target_component_found(application, target);
    // The commas around both strings force a match on a whole name: ",linux-x86_64," is found,
    // while a mere part such as ",linux-x86," is not.
    return ("," + std::string(carried_targets) + ",").find("," + target_name(target) + ",") != std::string::npos;
}

// Puts the host's platform and architecture first when they are offered, because choose_target
// presets index 0 for both. On a Linux x64 host the windows row creates the first group, then the
// linux row is inserted before it, giving Linux, Windows. A group is created only for an offered
// target, so none is without an architecture.
std::vector<platform_group> offered_platforms(const zoq_application& application) {
    const TargetInfo host = host_target();
    std::vector<platform_group> groups;
    for (const target_entry& entry : target_entries) {
        const TargetInfo target = parse_target(entry.platform_word, entry.architecture_word);
        if (!target_offered(application, target)) continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const platform_group& candidate) {
            return candidate.platform_word == entry.platform_word;
        });
        // insert may move the vector's storage, so group is set again from its result.
        if (group == groups.end())
            group = groups.insert(target.os == host.os ? groups.begin() : groups.end(),
                                  {entry.platform_word, entry.platform_label, {}, {}});
        const bool host_first = target_name(target) == target_name(host);
        group->architecture_labels.insert(host_first ? group->architecture_labels.begin()
                                                     : group->architecture_labels.end(),
                                          entry.architecture_label);
        group->architecture_words.insert(
            host_first ? group->architecture_words.begin() : group->architecture_words.end(), entry.architecture_word);
    }
    return groups;
}

std::string script_file_name(const std::string& script_path) {
    // Looks for both separators, so a path written with backslashes is cut too.
    const std::string::size_type slash = script_path.find_last_of("/\\");
    return slash == std::string::npos ? script_path : script_path.substr(slash + 1);
}

} // namespace

std::string choose_action_dialog(zoq_application& application) {
    // Answers count the buttons from 1 in this order, and the tests below rely on those numbers.
    // The leading ` and ~ are marks that do not appear in the button text.
    const int answer = ask_question(compile_choice_title, "Please select what you would like to do.",
                                    {"`Compile a script in release mode", "Compile a script in debug mode",
                                     "View version information", "View command line options", "~Exit"},
                                    message_box_buttons_left_to_right);
    if (answer == 3 || answer == 4) {
        application.mode = answer == 3 ? ApplicationMode::version : ApplicationMode::help;
        return "";
    }
    // Set before anything can be cancelled, so a closed box, an empty file choice or a refused
    // form ends the run quietly. With the mode still none, main would report missing input files
    // instead. choose_target replaces it with compile on success.
    application.mode = ApplicationMode::nothing_to_do;
    if (answer != 1 && answer != 2) return "";
    const std::string script_path = ask_open_file("ZOQ scripts:zoq", "");
    if (script_path.empty() || !choose_target(application, script_path, answer == 2)) return "";
    return script_path;
}

bool choose_target(zoq_application& application, const std::string& script_path, bool debug_preset) {
    const std::vector<platform_group> groups = offered_platforms(application);
    // The indexes below start at 0 and are used on groups unchecked, so an empty list must not get
    // past this point.
    if (groups.empty()) {
        report_message("this ZOQ build carries no compilation target", compile_choice_title);
        return false;
    }
    std::vector<CompilePlatform> platforms;
    // Keeps the order of groups, so an index into platforms is also valid for groups.
    for (const platform_group& group : groups) platforms.push_back({group.platform_label, group.architecture_labels});
    int platform = 0;
    int architecture = 0;
    int mode = debug_preset ? 1 : 0;
    // The three integers carry the preset in and the choice out. On refusal neither the option
    // state nor the application's mode has been touched.
    if (!ask_compile_options(compile_choice_title, script_file_name(script_path), platforms, {"Release", "Debug"},
                             platform, architecture, mode))
        return false;
    OptionState& options = option_state();
    options.platform_word = groups[platform].platform_word;
    options.architecture_word = groups[platform].architecture_words[architecture];
    options.debug_build = mode == 1;
    application.mode = ApplicationMode::compile;
    return true;
}

} // namespace ZOQ::Compiler
