/*
 * Turns a finished native build into an APK and, if wanted, installs it on a connected device. The
 * build records are first condensed into a package request, which then gains a second native
 * library when the architecture is left open. The package builder consumes that request, and the
 * first path it reports becomes the build's output location, which adb later receives. Failures
 * are reported to the user where they occur, and the boolean results only tell the caller whether
 * to go on.
 */
#include "driver/phases/build_phases.h"

#include "android_package/build_package.h"
#include "driver/cli/application_services.h"
#include "driver/cli/option_state.h"
#include "driver/desktop/desktop_dialogs.h"
#include "driver/desktop/report_message.h"
#include "driver/phases/android_prompts.h"
#include "driver/phases/product_files.h"
#include "driver/phases/tool_processes.h"
#include "native/toolchain_location.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

const char* abi_name(const TargetInfo& target) { return target.arch == arch_arm ? "armeabi-v7a" : "arm64-v8a"; }

// X/name, else X/../release/name, else X/../name (X: the tool's folder).
fs::path beside_tool(const std::string& name) {
    // The last candidate is returned without a check, so the result can name a folder that does
    // not exist.
    fs::path tool = executable_directory();
    std::error_code error;
    for (const fs::path& candidate : {tool / name, tool.parent_path() / "release" / name})
        if (fs::is_directory(candidate, error)) return candidate;
    return tool.parent_path() / name;
}

// The user's own settings folder, where the debug signing identity is kept.
fs::path user_settings_folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG convention demands absolute paths. With
    // HOME unset or empty too, the result is /.config/zoq.
    if (config && *config == '/') return fs::path(config) / "zoq";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".config" / "zoq";
}

// Gathers what the package builder needs from the build records. The native library list starts
// with the build's own library, and `compile_other_architecture` may append another before the
// request is used.
Android::PackageRequest package_request(BuildRecords& build, const fs::path& runtime_directory) {
    Android::PackageRequest request;
    request.script_path = build.product.layout.absolute_script;
    request.native_libraries = {{abi_name(build.target), build.product.executable}};
    request.target_dir = runtime_directory;
    request.library_dir = beside_tool(target_lib_directory_name(build.target));
    request.apk_path = build.product.layout.output_parent / (build.product.layout.base_name + ".apk");
    request.work_dir = build.product.staging / "android-work";
    fs::path tool = executable_directory();
    request.sdk_dir = tool / "android" / "sdk";
    request.jdk_dir = tool / "android" / "jdk";
    std::error_code error;
    // The SDK and JDK switch together, so a pair from two different places is not mixed. When
    // neither SDK folder exists, the paths beside the tool remain.
    if (!fs::is_directory(request.sdk_dir, error) &&
        fs::is_directory(tool.parent_path() / "tools/android-sdk", error)) {
        request.sdk_dir = tool.parent_path() / "tools/android-sdk";
        request.jdk_dir = tool.parent_path() / "tools/jdk-17";
    }
    request.user_settings_dir = user_settings_folder();
    request.debug = !build.settings.release;
    // Names the embedded packs one per line, in the order of `packs`. For packs a.pack and b.pack
    // it holds "a.pack\nb.pack\n", and without packs no index asset is added.
    std::string index;
    for (const EmbeddedPack& pack : build.product.packs) {
        request.assets.emplace_back("zoq_embedded/" + pack.name, pack.path);
        index += pack.name + "\n";
    }
    // An asset's name in the package is its destination relative to the staging folder, while its
    // bytes come from the original source. A destination of <staging>/data/b.ogg is packed as
    // data/b.ogg.
    for (const AssetCopy& copy : build.product.asset_copies)
        request.assets.emplace_back(path_inside(build.product.resolved_staging, copy.destination), copy.source);
    if (!index.empty()) request.generated_assets.emplace_back("zoq_embedded/index", index);
    // The prompts keep references to the streams passed here, which is fine for std::cin and
    // std::cout because they live as long as the program.
    AndroidPrompts prompts = make_android_prompts(build.settings.gui, stdin_is_terminal(), std::cin, std::cout);
    request.ask = prompts.text_prompt;
    request.ask_icon = prompts.icon_prompt;
    request.notify = prompts.signing_notice;
    request.warn = [](const std::string& text) { std::cerr << "warning: " << text << "\n" << std::flush; };
    request.write_output = write_into_place;
    return request;
}

// The device to install on, or none.
std::optional<AdbDevice> chosen_device(const BuildRecords& build, const std::vector<AdbDevice>& devices, int mode) {
    // Only the presence of either key counts, not its value.
    bool quiet = build.settings.config.has("application.quiet") || build.settings.config.has("application.QUIET");
    if (devices.empty()) return std::nullopt;
    // A lone device is taken without asking in mode 2 or in a quiet run. A quiet run with several
    // devices installs nothing, since it may not ask which one is meant.
    if (devices.size() == 1 && (mode == 2 || quiet)) return devices[0];
    if (quiet) return std::nullopt;
    const std::string question = "1 or more Android devices are connected to this computer in debug mode. Would you "
                                 "like to install the generated APK on to one of these devices?";
    // Stays -1 when nobody can be asked or the answer is unusable, which the range check at the
    // end turns into no device.
    long index = -1;
    if (build.settings.gui) {
        std::vector<std::string> choices;
        for (const AdbDevice& device : devices) choices.push_back((choices.empty() ? "`" : "") + device.description);
        choices.push_back("~skip installation");
        // Answers count from 1. With two devices the skip choice is answer 3, so index 2, which
        // lies past the list and yields no device.
        index = ask_question("install app", question, choices, 0) - 1;
    } else if (stdin_is_terminal()) {
        std::cout << question << "\n";
        for (size_t i = 0; i < devices.size(); ++i)
            std::cout << "  " << i + 1 << ". " << devices[i].description << "\n";
        std::cout << "Number (empty to skip): " << std::flush;
        std::string line;
        if (std::getline(std::cin, line)) {
            char* end = nullptr;
            long long number = std::strtoll(line.c_str(), &end, 10);
            // Text without a leading number leaves `end` at the start and counts as a skip. "2"
            // selects index 1. The upper bound keeps the value inside a 32-bit long.
            if (end != line.c_str() && number > 0 && number <= 0x7fffffff) index = long(number - 1);
        }
    }
    if (index < 0 || size_t(index) >= devices.size()) return std::nullopt;
    return devices[size_t(index)];
}

// Installs the APK named by `build.output_location`, which must be set beforehand. Skipping counts
// as success: the result is false only when the adb command fails.
bool install_package(BuildRecords& build, const fs::path& sdk_dir) {
    int mode = build.settings.config.getInt("build.android_install", 1);
    fs::path adb = sdk_dir / "platform-tools" / "adb";
    std::error_code error;
    if (mode == 0 || !fs::is_regular_file(adb, error)) return true;
    std::optional<AdbDevice> device = chosen_device(build, list_adb_devices(adb.string()), mode);
    if (!device) return true;
    bool quiet = build.settings.config.has("application.quiet") || build.settings.config.has("application.QUIET");
    build.settings.console_line("installing APK...");
    auto start = std::chrono::steady_clock::now();
    std::string output;
    // `-t` picks the device by transport id and is an option of adb itself, so it must stand
    // before `install`. `-r` replaces an application that is already installed.
    if (!run_program_capture(adb.string(), {"-t", device->transport_id, "install", "-r", "-f", build.output_location},
                             output)) {
        report_compilation_error("error: unable to install the APK onto " + device->description + ", " + output);
        return false;
    }
    auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::string name, identifier;
    // The settings file beside the script supplies the names for the success message. If it cannot
    // be opened the loop does not run and both names stay empty, without failing the installation.
    std::ifstream ini(build.product.layout.absolute_script.parent_path() / (build.product.layout.base_name + ".ini"));
    for (std::string line; std::getline(ini, line);) {
        // On a blank line the first erase removes the whole text, and the second then erases from
        // position 0, so the line ends up empty and matches neither key.
        line.erase(0, line.find_first_not_of(" \t\r\n"));
        line.erase(line.find_last_not_of(" \t\r\n") + 1);
        // Keys must start the trimmed line and be followed directly by "=". The offsets 13 and 19
        // are the prefix lengths, and a later line with the same key overrides an earlier one.
        if (line.rfind("product_name=", 0) == 0)
            name = line.substr(13);
        else if (line.rfind("product_identifier=", 0) == 0)
            identifier = line.substr(19);
    }
    if (!quiet)
        report_message("The application " + name + " (" + identifier + ") was installed on " + device->description +
                           " in " + std::to_string(milliseconds) + "ms.",
                       "Success!");
    return true;
}

// The library of the other architecture, when the build's architecture is
// "auto" and that architecture's target component is installed.
bool compile_other_architecture(BuildRecords& build, Android::PackageRequest& request) {
    const std::string& word = option_state().architecture_word;
    // No architecture word at all is treated like "auto", while an explicit one limits the package
    // to that architecture.
    if (!word.empty() && word != "auto") return true;
    for (const char* candidate : {"arm64", "arm"}) {
        TargetInfo target = parse_target("android", candidate);
        // The architecture already built is passed over, as is one whose target component is not
        // found. Both cases are skipped without an error.
        if (target.arch == build.target.arch || find_target_component(executable_directory(), target).empty()) continue;
        fs::path library = build.product.staging / abi_name(target) / "libmain.so";
        std::error_code error;
        fs::create_directories(library.parent_path(), error);
        report_progress(U"Compiling additional Android architecture...");
        // The staging folder is temporary: this library is written in place.
        fs::path executable = library, partial = library;
        // `compile_native` takes its target and paths from the build records, so they are
        // exchanged for this one call. They are swapped back before the result is looked at, so a
        // failed compilation also leaves the records describing the main build. After the second
        // swap `target` holds the additional architecture again, which the error text and the
        // library list below rely on.
        std::swap(build.target, target);
        std::swap(build.product.executable, executable);
        std::swap(build.product.partial_executable, partial);
        bool compiled = compiler_phases().compile_native(build);
        std::swap(build.target, target);
        std::swap(build.product.executable, executable);
        std::swap(build.product.partial_executable, partial);
        if (!compiled) {
            report_compilation_error(std::string("Native compilation for ") + abi_name(target) + " failed.");
            return false;
        }
        request.native_libraries.emplace_back(abi_name(target), library);
    }
    return true;
}

} // namespace

bool package_android_application(BuildRecords& build) {
    build.settings.console_line("packaging Android application...");
    Result<fs::path> runtime = target_runtime_directory(build.target);
    std::string error;
    std::vector<fs::path> outputs;
    if (!runtime) {
        error = runtime.error();
    } else {
        Android::PackageRequest request = package_request(build, *runtime);
        // This step reports its own failure, so the general packaging error at the end is
        // bypassed.
        if (!compile_other_architecture(build, request)) return false;
        report_progress(U"Packaging Android application...");
        Result<void> packaged = Android::build_package(request, outputs);
        if (!packaged)
            error = packaged.error();
        else
            build.output_location = outputs.front().string();
        // Installation comes after `output_location` is set, and its result becomes the result of
        // the whole phase.
        if (packaged) return install_package(build, request.sdk_dir);
    }
    report_compilation_error("error: unable to package the Android application: " + error);
    return false;
}

} // namespace ZOQ::Compiler
