/*
 * Checks the command line of the tool from outside: which options it takes, what it prints, how it
 * exits, and which settings win when several places set the same one. Two tables of CliCase rows
 * feed one parameterised test, where check_cli_case compares the exit code and both streams. The
 * second table is built by layer_case: each source sets one message template to a different word,
 * and the winner is read from the error text of a build that must fail. Two single tests reuse
 * layer_case and adjust the case before running it.
 */
#include "cli_runner.h"

#include <gtest/gtest.h>

namespace {

// Not valid source, so building it fails. That is enough for rows that stop at the options, and
// the layer rows rely on the failure. It has to stand above both tables, since objects in one file
// are initialised in order of definition and the tables copy it.
const CaseFile script{"work/game.vsk", "this is not a script\n"};

// Compared byte for byte, including the trailing blanks after the option names and the line breaks
// inside the descriptions. A new or reworded option therefore needs the same change here.
const std::string help_text = "usage: zoq [options] script [-- arg1 arg2 ...]\n"
                              "ZOQ Engine - available command line arguments\n"
                              "\n"
                              "-c, --compile                               \n"
                              "    compile script in release mode\n"
                              "-C, --compile-debug                         \n"
                              "    compile script in debug mode\n"
                              "-k, --keep-cpp                              \n"
                              "    also write the generated C++ beside the output\n"
                              "-pplatform, --platform=platform             \n"
                              "    select target platform to compile for (auto|windows|linux|mac|android|ios)\n"
                              "--arch=architecture                         \n"
                              "    select target architecture (auto|x64|arm64|arm)\n"
                              "-q, --quiet                                 \n"
                              "    do not output anything upon successful compilation\n"
                              "-Q, --QUIET                                 \n"
                              "    do not output anything (work in progress), error status must be determined\n"
                              "    by process exit code (intended for automation)\n"
                              "-wlevel, --warnings=level                   \n"
                              "    select how script warnings should be handled (0 ignore (default), 1 print,\n"
                              "    2 treat as error)\n"
                              "-apath, --asset=path                        \n"
                              "    bundle an asset when compiling similar to the #pragma asset directive\n"
                              "-Apath, --asset-document=path               \n"
                              "    bundle a document asset when compiling similar to the #pragma document \n"
                              "    directive\n"
                              "-iscript, --include=script                  \n"
                              "    include an aditional script similar to the #include directive\n"
                              "-Idirectory, --include-directory=directory  \n"
                              "    add an aditional directory to the search path for included scripts\n"
                              "-sname=value, --set=name=value              \n"
                              "    set a configuration property\n"
                              "-Spath, --settings=path                     \n"
                              "    set additional configuration properties from a file\n"
                              "-V, --version                               \n"
                              "    print version information and exit\n"
                              "--android-components                        \n"
                              "    download and install the Android components (SDK platform, build tools, \n"
                              "    JDK) beside the compiler\n"
                              "--android-platforms=file                    \n"
                              "    write the Android API levels the components offer, each with its license, \n"
                              "    to a file (for installers)\n"
                              "--android-api=level                         \n"
                              "    with --android-components, install this Android API level without asking\n"
                              "--android-license-accepted                  \n"
                              "    with --android-components and --android-api, the Android SDK license was \n"
                              "    already shown and accepted\n"
                              "--android-progress=file                     \n"
                              "    with --android-components, write each progress step to this file (for \n"
                              "    installers)\n"
                              "-h, --help                                  \n"
                              "    display available command line options\n"
                              "\n"
                              "A script file is required.\n";

// A regular expression, not plain text: the dots of the version are escaped, and date and time are
// matched by shape because they change with the build. Day, hour, minute and second need two
// digits, so 7 has to be printed as 07.
const std::string banner = "ZOQ Engine version 2\\.1\\.2, built on [A-Z][a-z]+day, [A-Z][a-z]+ \\d{2}, \\d{4} at "
                           "\\d{2}:\\d{2}:\\d{2} [AP]M \\S+ for Linux x86_64\n";

class Cli : public testing::TestWithParam<CliCase> {};

// A row is fully described by its data, so one body serves both tables; a new case is a new row.
TEST_P(Cli, Runs) { check_cli_case(GetParam()); }

// GoogleTest accepts letters, digits and underscores in these names and wants no duplicates within
// one table. The name is also the folder of the case below e2e/, which each run empties first, so
// it has to differ from the names in the other table and the other test files too.
std::string case_name(const testing::TestParamInfo<CliCase>& info) { return info.param.name; }

// A row gives name, arguments, files, exit code, standard output and standard error; {} for a
// stream means that it must stay empty. Here 64 answers a missing script or compile option, 78 bad
// options, settings or paths, and 70 a failed build. Some rows fix an order of checks:
// --android-api with 28 and then 100000 gives the error about repetition, so both bounds passed
// the range check, and -h wins over a pair of -c and -C that is refused without it. --cc selects
// the compiler driver just as the first argument.
const CliCase command_line_cases[] = {
    {"no_arguments",
     {},
     {},
     64,
     exactly("zoq: error, no input files.\nType zoq --help for usage instructions\n\n"),
     {}},
    {"script_without_compile_option",
     {"game.vsk"},
     {script},
     64,
     {},
     exactly(
         "Compilation error: error: ZOQ programs are compiled; use -c (release) or -C (debug) to compile game.vsk\n")},
    {"compile_without_script",
     {"-c"},
     {},
     64,
     exactly("zoq: error, no input files.\nType zoq --help for usage instructions\n\n"),
     {}},
    {"missing_script", {"-c", "missing.vsk"}, {}, 78, exactly("error: File not found: missing.vsk\n"), {}},
    {"folder_as_script",
     {"-C", "folder"},
     {{"work/folder/x", ""}},
     78,
     exactly("error: Exception: Expected a file: folder\n"),
     {}},
    {"compile_with_compile_debug",
     {"-c", "-C", "game.vsk"},
     {script},
     78,
     {},
     exactly("Incompatible options: compile-debug\n")},
    {"quiet_with_QUIET", {"-q", "-Q", "-c", "game.vsk"}, {script}, 78, {}, exactly("Incompatible options: QUIET\n")},
    {"compile_twice", {"-c", "--compile", "game.vsk"}, {script}, 78, {}, exactly("Incompatible options: compile\n")},
    {"option_given_twice",
     {"-k", "--keep-cpp", "-c", "game.vsk"},
     {script},
     78,
     {},
     exactly("Option must not be given more than once: keep-cpp\n")},
    {"unknown_option",
     {"--frobnicate", "game.vsk"},
     {script},
     78,
     {},
     exactly("Unknown option specified: frobnicate\n")},
    {"ambiguous_option", {"--comp", "game.vsk"}, {script}, 78, {}, exactly("Ambiguous option specified: comp\n")},
    {"missing_option_argument",
     {"-c", "game.vsk", "--platform"},
     {script},
     78,
     {},
     exactly("Missing option argument: platform requires platform\n")},
    {"platform_outside_pattern",
     {"--platform=beos", "-c", "game.vsk"},
     {script},
     78,
     {},
     exactly("Invalid option argument: argument for platform does not match regular expression "
             "^(auto|windows|linux|mac|android|ios)$\n")},
    {"architecture_pattern_is_case_sensitive",
     {"--arch", "AMD64"},
     {},
     78,
     {},
     exactly("Invalid option argument: argument for arch does not match regular expression "
             "^(auto|x64|x86_64|amd64|arm64|aarch64|arm|armv7|arm32)$\n")},
    {"aliases_pass_the_checks",
     {"--arch", "aarch64", "-p", "android", "-w", "2", "--version"},
     {},
     0,
     matching(banner),
     {}},
    {"warnings_above_range",
     {"-w", "3"},
     {},
     78,
     {},
     exactly("Invalid option argument: argument for warnings must be in range 0 to 2\n")},
    {"android_api_below_range",
     {"--android-api", "27"},
     {},
     78,
     {},
     exactly("Invalid option argument: argument for android-api must be in range 28 to 100000\n")},
    {"android_api_above_range",
     {"--android-api=100001"},
     {},
     78,
     {},
     exactly("Invalid option argument: argument for android-api must be in range 28 to 100000\n")},
    {"android_api_not_a_number",
     {"--android-api", "x"},
     {},
     78,
     {},
     exactly("Invalid option argument: argument for android-api must be an integer\n")},
    {"android_api_bounds_accepted",
     {"--android-api", "28", "--android-api=100000", "--version"},
     {},
     78,
     {},
     exactly("Option must not be given more than once: android-api\n")},
    {"android_api_lowest_accepted", {"--android-api", "28", "--version"}, {}, 0, matching(banner), {}},
    {"android_api_highest_accepted", {"--android-api", "100000", "--version"}, {}, 0, matching(banner), {}},
    {"set_unknown_compiler_key",
     {"--set", "compiler.job=4", "-c", "game.vsk"},
     {script},
     78,
     {},
     exactly("Unknown option specified: compiler.job\n")},
    {"set_other_keys_pass_the_compiler_check",
     {"--set", "compiler.jobs=4", "-s", "compiler=1", "-s", "Compiler.x=1", "-s", "compiler.priority", "--version"},
     {},
     0,
     matching(banner),
     {}},
    {"unknown_compiler_key_in_a_file_fails_the_build",
     {"-q", "-c", "game.vsk"},
     {script, {"bin/config.ini", "[compiler]\nfoo = 1\n"}},
     70,
     {},
     exactly("Unknown option specified: compiler.foo\n")},
    {"settings_of_unsupported_type",
     {"-S", "extra.txt"},
     {{"work/extra.txt", "a=b\n"}},
     78,
     {},
     exactly("Invalid argument: Unsupported configuration file type: txt\n")},
    {"settings_folder_beside_the_tool",
     {"--version"},
     {{"bin/zoq.ini/keep", ""}},
     78,
     {},
     exactly("Cannot open file: not a file: {root}/bin/zoq.ini\n")},
    {"settings_file_missing", {"--settings=missing.ini"}, {}, 78, {}, exactly("File not found: missing.ini\n")},
    {"malformed_script_json",
     {"-c", "game.vsk"},
     {script, {"work/game.json", "{"}},
     78,
     exactly("error: Syntax error: game.json: malformed JSON: unexpected end of text\n"),
     {}},
    {"malformed_config_beside_executable",
     {"--version"},
     {{"bin/config.json", "{"}},
     78,
     {},
     exactly("Syntax error: {root}/bin/config.json: malformed JSON: unexpected end of text\n")},
    {"version", {"--version"}, {}, 0, matching(banner), {}},
    {"version_with_script", {"game.vsk", "-V"}, {script}, 0, matching(banner), {}},
    {"help", {"--help"}, {}, 0, exactly(help_text), {}},
    {"help_ends_option_processing", {"-h", "-c", "-C", "game.vsk"}, {}, 0, exactly(help_text), {}},
    {"compiler_driver_mode", {"--cc", "-c", "missing-input.c"}, {}, 1, {}, matching("[\\s\\S]*error: [\\s\\S]*")},
    {"compiler_driver_switch_only_first",
     {"game.vsk", "--cc"},
     {script},
     78,
     {},
     exactly("Unknown option specified: cc\n")},
    {"compiler_driver_switch_is_case_sensitive", {"--CC"}, {}, 78, {}, exactly("Unknown option specified: CC\n")},
    {"gui_build_has_no_compiler_driver",
     {"--cc"},
     {},
     78,
     exactly("initialization error: Unknown option specified: cc\n"),
     {},
     "zoq_gui"},
};

// Each row becomes a test of its own, such as CommandLine/Cli.Runs/no_arguments, so it can be run
// alone with a filter and its failure does not stop the others.
INSTANTIATE_TEST_SUITE_P(CommandLine, Cli, testing::ValuesIn(command_line_cases), case_name);

// The layers are told apart by the message template each one sets; the
// script fails to build, so its diagnostics show which layer won.
CaseFile properties_file(std::string path, const std::string& value) {
    // The flat form: section and key are joined by a dot. With the value near the template becomes
    // T=near.
    return {std::move(path), "application.compilation_message_template = T=" + value + "\n"};
}
// The same key with its section in brackets. The mode matters to the .zoqrc row that uses 0664,
// writable by the group; with the default 0644 such a file is accepted.
CaseFile ini_file(std::string path, const std::string& value, unsigned mode = 0644) {
    return {std::move(path), "[application]\ncompilation_message_template = T=" + value + "\n", mode};
}
// The same key as nested objects. The value is put in without escaping, so it has to be free of
// quotes and backslashes; the rows pass plain words.
CaseFile json_file(std::string path, const std::string& value) {
    return {std::move(path), "{\"application\": {\"compilation_message_template\": \"T=" + value + "\"}}\n"};
}

// Makes a case from competing files and options. winner is the word expected in the messages, and
// err_prefix is a pattern for text that comes before them, such as the warning about an ignored
// .zoqrc.
CliCase layer_case(std::string name, std::vector<CaseFile> files, std::vector<std::string> options,
                   const std::string& winner, std::string err_prefix = "") {
    std::vector<std::string> arguments = std::move(options);
    // The options come first and the script name last, so a caller can still append "--" and
    // program arguments behind it.
    arguments.insert(arguments.end(), {"-q", "-c", "game.vsk"});
    files.push_back(script);
    // Each diagnostic prints the template alone: with json as the winner, two of them read T=json
    // twice, each with a carriage return and a newline. The + accepts one or more, so the rows do
    // not depend on how many errors the script causes. winner and err_prefix become part of the
    // pattern, so special characters in them need a backslash, as the dot of .zoqrc has in its
    // row.
    return {std::move(name),  std::move(arguments),
            std::move(files), 70,
            exactly(""),      matching(err_prefix + "Compilation error: (T=" + winner + "\r\n)+\n")};
}

// The value itself holds an equals sign: the name ends at the first one after --set=, and T=set
// remains as the value.
const std::string set_option = "--set=application.compilation_message_template=T=set";

const CliCase layer_cases[] = {
    layer_case("set_beats_script_files", {json_file("work/game.json", "json")}, {set_option}, "set"),
    layer_case("script_json_beats_ini_and_properties",
               {json_file("work/game.json", "json"), ini_file("work/game.ini", "ini"),
                properties_file("work/game.properties", "properties")},
               {}, "json"),
    layer_case("script_ini_beats_properties",
               {ini_file("work/game.ini", "ini"), properties_file("work/game.properties", "properties")}, {}, "ini"),
    layer_case("script_files_beat_zoqrc",
               {properties_file("work/game.properties", "properties"), ini_file("work/.zoqrc", "zoqrc")}, {},
               "properties"),
    layer_case("zoqrc_beats_settings",
               {ini_file("work/.zoqrc", "zoqrc"), properties_file("work/extra.properties", "settings")},
               {"-S", "extra.properties"}, "zoqrc"),
    layer_case("nearest_zoqrc_only", {ini_file(".zoqrc", "far"), ini_file("work/.zoqrc", "near")}, {}, "near"),
    layer_case("zoqrc_found_above_the_script", {ini_file(".zoqrc", "far")}, {}, "far"),
    layer_case("zoqrc_writable_by_others_is_ignored",
               {ini_file("work/.zoqrc", "zoqrc", 0664), properties_file("work/extra.properties", "settings")},
               {"-S", "extra.properties"}, "settings",
               "warning: ignoring {root}/work/\\.zoqrc: it is writable by group or others\n"),
    layer_case("later_settings_file_wins",
               {properties_file("work/a.properties", "a"), json_file("work/b.json", "b"),
                properties_file("work/c.properties", "c")},
               {"-S", "a.properties", "-S", "c.properties", "-S", "b.json"}, "b"),
    layer_case("settings_extension_in_any_case", {json_file("work/extra.JSON", "settings")}, {"-S", "extra.JSON"},
               "settings"),
    layer_case("settings_beat_files_beside_executable",
               {properties_file("work/extra.properties", "settings"), ini_file("bin/config.ini", "config")},
               {"-S", "extra.properties"}, "settings"),
    layer_case("default_file_beats_settings",
               {properties_file("work/extra.properties", "settings"), properties_file("bin/zoq.properties", "default")},
               {"-S", "extra.properties"}, "default"),
    layer_case("config_json_beats_properties_and_ini",
               {ini_file("bin/config.ini", "ini"), properties_file("bin/config.properties", "properties"),
                json_file("bin/config.json", "json")},
               {}, "json"),
    layer_case("config_properties_beats_ini",
               {ini_file("bin/config.ini", "ini"), properties_file("bin/config.properties", "properties")}, {},
               "properties"),
};

INSTANTIATE_TEST_SUITE_P(ConfigurationLayers, Cli, testing::ValuesIn(layer_cases), case_name);

// The link target is relative to link/, so ../bin/zoq leads to the program in bin/. The one
// settings file lies there and none lies beside the link; if the link's folder were searched
// instead, the template would not be set and the pattern would not match.
TEST(CliLaunch, ConfigurationBesideTheLinkTargetIsRead) {
    CliCase c = layer_case("symbolic_link_to_executable",
                           {ini_file("bin/config.ini", "target"), {"link/zoq", "", 0644, "../bin/zoq"}}, {}, "target");
    c.launch = "link/zoq";
    check_cli_case(c);
}

// Without the double dash, --version would count as an option even behind the script name, as the
// row version_with_script shows for -V, and the build would not be reached. The expected result is
// the failed build that prints T=set.
TEST(CliLaunch, ArgumentsAfterDoubleDashBelongToTheProgram) {
    CliCase c = layer_case("arguments_after_double_dash", {}, {set_option}, "set");
    c.arguments.insert(c.arguments.end(), {"--", "-x", "--version"});
    check_cli_case(c);
}

} // namespace
