/*
 * Declares the command line options and turns each one, as Poco parses it, into a mode, a field of
 * the shared option state, an asset or a configuration property, all before main runs. The
 * remaining functions guard the configuration: keys under "compiler." are checked against a fixed
 * list, both when --set writes one and over the whole configuration, and the typed readers turn a
 * malformed value into a SettingValueError that carries the key and the raw text.
 */
#include "driver/cli/application_options.h"

#include "driver/cli/option_state.h"
#include "driver/cli/script_configuration.h"
#include "driver/cli/zoq_application.h"
#include "driver/desktop/report_message.h"

#include <Poco/NumberParser.h>
#include <Poco/Util/HelpFormatter.h>
#include <Poco/Util/IntValidator.h>
#include <Poco/Util/OptionException.h>
#include <Poco/Util/OptionSet.h>
#include <Poco/Util/RegExpValidator.h>

#include <array>
#include <iostream>
#include <sstream>

namespace ZOQ::Compiler {

using Poco::Util::Option;

// Options of one group exclude each other, so -c with -C, or -q with -Q, is refused by Poco while
// parsing. A binding names the configuration key that receives the option's value. Each Option
// takes over the validator made for it, so nothing here deletes them. An option added here without
// a binding has no effect until handleOption gets a branch for its full name.
void zoq_application::defineOptions(Poco::Util::OptionSet& options) {
    Application::defineOptions(options);
    auto integer = [](int low, int high) { return new Poco::Util::IntValidator(low, high); };
    auto pattern = [](const char* expression) { return new Poco::Util::RegExpValidator(expression); };

    options.addOption(Option("compile", "c", "compile script in release mode").group("compiletype"));
    options.addOption(Option("compile-debug", "C", "compile script in debug mode").group("compiletype"));
    options.addOption(
        Option("keep-cpp", "k", "also write the generated C++ beside the output").binding("compiler.keep_cpp"));
    options.addOption(
        Option("platform", "p", "select target platform to compile for (auto|windows|linux|mac|android|ios)")
            .argument("platform")
            .validator(pattern("^(auto|windows|linux|mac|android|ios)$")));
    // The pattern takes more spellings than the help text lists, such as amd64 and x86_64 beside
    // x64. The match is case-sensitive.
    options.addOption(Option("arch", "", "select target architecture (auto|x64|arm64|arm)")
                          .argument("architecture")
                          .validator(pattern("^(auto|x64|x86_64|amd64|arm64|aarch64|arm|armv7|arm32)$")));
    options.addOption(Option("quiet", "q", "do not output anything upon successful compilation")
                          .group("quiet")
                          .binding("application.quiet"));
    options.addOption(Option("QUIET", "Q",
                             "do not output anything (work in progress), error status must be determined by process "
                             "exit code (intended for automation)")
                          .group("quiet")
                          .binding("application.QUIET"));
    options.addOption(
        Option("warnings", "w",
               "select how script warnings should be handled (0 ignore (default), 1 print, 2 treat as error)")
            .argument("level")
            .validator(integer(0, 2))
            .binding("scripting.compiler_warnings"));
    options.addOption(Option("asset", "a", "bundle an asset when compiling similar to the #pragma asset directive")
                          .argument("path")
                          .repeatable(true));
    options.addOption(Option("asset-document", "A",
                             "bundle a document asset when compiling similar to the #pragma document directive")
                          .argument("path")
                          .repeatable(true));
    options.addOption(Option("include", "i", "include an aditional script similar to the #include directive")
                          .argument("script")
                          .repeatable(true));
    options.addOption(
        Option("include-directory", "I", "add an aditional directory to the search path for included scripts")
            .argument("directory")
            .repeatable(true));
    options.addOption(Option("set", "s", "set a configuration property").argument("name=value").repeatable(true));
    options.addOption(Option("settings", "S", "set additional configuration properties from a file")
                          .argument("path")
                          .repeatable(true));
    options.addOption(Option("version", "V", "print version information and exit"));
    options.addOption(
        Option("android-components", "",
               "download and install the Android components (SDK platform, build tools, JDK) beside the compiler"));
    options.addOption(
        Option("android-platforms", "",
               "write the Android API levels the components offer, each with its license, to a file (for installers)")
            .argument("file"));
    // Setting a level does not select the Android mode by itself; with -C, for instance, the run
    // stays a compile.
    options.addOption(
        Option("android-api", "", "with --android-components, install this Android API level without asking")
            .argument("level")
            .validator(integer(28, 100000)));
    options.addOption(
        Option("android-license-accepted", "",
               "with --android-components and --android-api, the Android SDK license was already shown and accepted"));
    options.addOption(Option("android-progress", "",
                             "with --android-components, write each progress step to this file (for installers)")
                          .argument("file"));
    options.addOption(Option("help", "h", "display available command line options"));
}

// Called once for each option in command line order, with the full name even when the short form
// was typed: -a arrives as "asset". The base call comes first because it throws on a value its
// validator rejects, so a bad value never reaches the option state; the parse of android-api, for
// example, only sees integers from 28 to 100000.
void zoq_application::handleOption(const std::string& name, const std::string& value) {
    Application::handleOption(name, value); // checks the argument, writes the binding
    OptionState& state = option_state();
    // Processing stops here, so the first of these two options wins and later options are ignored:
    // "-c --version --help" ends in version mode. The other mode options simply overwrite each
    // other, and the last one counts.
    if (name == "help" || name == "version") {
        mode = name == "help" ? ApplicationMode::help : ApplicationMode::version;
        stopOptionsProcessing();
    } else if (name == "android-components") {
        mode = ApplicationMode::android_components;
    } else if (name == "android-platforms") {
        mode = ApplicationMode::android_components;
        state.android_platforms_file = value;
    } else if (name == "android-api") {
        state.android_api_level = Poco::NumberParser::parse(value);
    } else if (name == "android-license-accepted") {
        state.android_license_accepted = true;
    } else if (name == "android-progress") {
        state.android_progress_file = value;
    } else if (name == "compile" || name == "compile-debug") {
        mode = ApplicationMode::compile;
        state.debug_build = name == "compile-debug";
    } else if (name == "keep-cpp") {
        // The binding has already stored compiler.keep_cpp, but with no value, which
        // config_boolean would reject as a boolean. The flag records the request without parsing
        // anything.
        state.keep_cpp_requested = true;
    } else if (name == "include-directory") {
        state.include_directories.push_back(value);
    } else if (name == "include") {
        state.forced_includes.push_back(value);
    } else if (name == "asset" || name == "asset-document") {
        assets.push_back(AssetSpec{value, "", 0, name == "asset-document"});
    } else if (name == "set") {
        // Takes effect at once, so of two --set options for the same name the later one stays.
        set_property_option(config(), value);
    } else if (name == "settings") {
        load_settings_file(*this, value, PRIO_DEFAULT);
    } else if (name == "platform") {
        // The word is kept as typed, without mapping aliases: --arch amd64 stores "amd64", not
        // "x64".
        state.platform_word = value;
    } else if (name == "arch") {
        state.architecture_word = value;
    }
}

// Splits at the first equals sign only, so "a=b=c" sets a to "b=c". The case without a sign needs
// its own branch: npos + 1 wraps to 0, and substr would return the whole name as the value. The
// key is checked before the write, so a rejected one leaves the configuration unchanged.
void set_property_option(Poco::Util::AbstractConfiguration& config, const std::string& argument) {
    const std::string::size_type equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
    check_compiler_key(name);
    config.setString(name, value);
}

// Compares exactly and with case. "compiler.JOBS" and "compiler.jobs.x" carry the prefix but are
// not in the list, so they throw, and so does a bare "compiler.". "Compiler.x", "compilers.x" and
// "compiler" lack the nine-character prefix and pass, as do keys of other sections.
void check_compiler_key(const std::string& key) {
    // A new compiler key must be added here before --set accepts it, and the array size must grow
    // with it.
    static const std::array<std::string, 6> known{
        "compiler.keep_cpp",       "compiler.jobs",  "compiler.optimization",
        "compiler.memory_per_job", "compiler.units", "compiler.priority",
    };
    if (key.compare(0, 9, "compiler.") != 0) return;
    for (const std::string& name : known) {
        if (key == name) return;
    }
    throw Poco::Util::UnknownOptionException(key);
}

void check_compiler_settings(const Poco::Util::AbstractConfiguration& config) {
    Poco::Util::AbstractConfiguration::Keys keys;
    // Poco returns the names below "compiler" without their parent, such as "jobs". The prefix has
    // to be put back, or check_compiler_key would take them for keys of another section and let
    // them pass.
    config.keys("compiler", keys);
    for (const std::string& key : keys) check_compiler_key("compiler." + key);
}

// The fallback covers an absent key only. A key that is present but empty or not a number throws,
// so a typing mistake in a setting is not silently replaced by the default.
int config_integer(const Poco::Util::AbstractConfiguration& config, const std::string& key, int fallback) {
    try {
        return config.getInt(key, fallback);
    } catch (const Poco::SyntaxException&) {
        // getInt expands ${...} references before it parses; the raw string is reported instead,
        // so the message shows the value as it was written. The key exists at this point, since an
        // absent one would have returned the fallback.
        throw SettingValueError(key, config.getRawString(key), "not a valid integer");
    }
}

// Works like config_integer, with Poco's boolean words, which are matched without regard to case.
bool config_boolean(const Poco::Util::AbstractConfiguration& config, const std::string& key, bool fallback) {
    try {
        return config.getBool(key, fallback);
    } catch (const Poco::SyntaxException&) {
        throw SettingValueError(key, config.getRawString(key),
                                "not a valid boolean (true, false, yes, no, on, off, 1 or 0)");
    }
}

void display_help(const Poco::Util::Application& application) {
    Poco::Util::HelpFormatter formatter(application.options());
    // Unix style prints options as -h and --help instead of with a slash.
    formatter.setUnixStyle(true);
    formatter.setIndent(4);
    formatter.setCommand(application.config().getString("application.baseName"));
    formatter.setUsage("[options] script [-- arg1 arg2 ...]");
    formatter.setHeader("ZOQ Engine - available command line arguments");
    formatter.setFooter("A script file is required.");
    if (application.config().hasProperty("application.gui")) {
        // The formatter writes to a stream only, so for the dialog the text is collected in memory
        // first.
        std::ostringstream text;
        formatter.format(text);
        report_message(text.str(), "help");
    } else {
        formatter.format(std::cout);
        std::cout.flush();
    }
}

std::string host_platform_word() { return "linux"; }

} // namespace ZOQ::Compiler
