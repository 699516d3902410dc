#include "native/native_command_lines.h"

#include <Poco/DigestEngine.h>
#include <Poco/SHA2Engine.h>

#include <algorithm>
#include <array>
#include <random>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// Their compiler built-ins would not round like the C library does.
constexpr std::array<const char*, 35> math_functions = {
    "exp",    "exp2",  "expm1",     "log",    "log10", "log2",      "log1p",      "pow",  "sqrt",
    "cbrt",   "hypot", "sin",       "cos",    "tan",   "asin",      "acos",       "atan", "atan2",
    "sinh",   "cosh",  "tanh",      "asinh",  "acosh", "atanh",     "erf",        "erfc", "tgamma",
    "lgamma", "fmod",  "remainder", "remquo", "logb",  "nextafter", "nexttoward", "fma",
};

constexpr std::array<const char*, 7> windows_system_libraries = {
    "-lole32", "-loleaut32", "-lwinmm", "-lwinhttp", "-lnormaliz", "-lbcrypt", "-lws2_32",
};

void append_build_defines(std::vector<std::string>& arguments, const BuildInfo& build) {
    const std::string channel(build.version_type);
    const std::string version = std::to_string(build.version_major) + "." + std::to_string(build.version_minor) + "." +
                                std::to_string(build.version_patch) + "-" + channel;
    arguments.push_back("-DZOQ_BUILD_VERSION=" + quoted_define_value(version));
    arguments.push_back("-DZOQ_BUILD_VERSION_MAJOR=" + std::to_string(build.version_major));
    arguments.push_back("-DZOQ_BUILD_VERSION_MINOR=" + std::to_string(build.version_minor));
    arguments.push_back("-DZOQ_BUILD_VERSION_PATCH=" + std::to_string(build.version_patch));
    arguments.push_back("-DZOQ_BUILD_VERSION_TYPE=" + quoted_define_value(channel));
    arguments.push_back("-DZOQ_BUILD_VERSION_COMMIT_HASH=" + quoted_define_value(std::string(build.commit_hash)));
    arguments.push_back("-DZOQ_BUILD_VERSION_BUILD_TIME=" + quoted_define_value(std::string(build.build_time)));
    arguments.push_back(
        "-DZOQ_BUILD_VERSION_BUILD_TIMESTAMP=" + std::to_string(static_cast<uint32_t>(build.build_timestamp)) + "u");
}

bool regular_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

std::string quoted_define_value(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::vector<std::string> compile_arguments(const CompileSettings& settings, const BuildInfo& build) {
    const std::string root = settings.sdk_root.string();
    std::vector<std::string> arguments = {
        settings.debug ? "-O0" : "-O" + settings.optimization,
        "-std=c++20",
        "-fconstexpr-steps=0",
        "-fwrapv",
        "-Wno-everything",
        "-Werror=return-type",
        "-ffp-exception-behavior=strict",
        console_define + (settings.console ? "1" : "0"),
        "-I",
        root,
        "-I",
        (settings.sdk_root / "api").string(),
        "-I",
        (settings.sdk_root / "native" / "crypto").string(),
    };
    if (settings.target.os == os_windows) arguments.push_back("-static");
    if (settings.target.arch != arch_x86_64) arguments.push_back("-ffp-contract=off");
    if (settings.target.os == os_android) {
        arguments.push_back("-fPIC");
        arguments.push_back("-fvisibility=hidden");
        arguments.push_back("-DZOQ_TARGET_COMPONENT=0x" + settings.component_id + "ull");
    }
    for (const char* name : math_functions) {
        arguments.push_back(std::string("-fno-builtin-") + name);
        arguments.push_back(std::string("-fno-builtin-") + name + "f");
    }
    if (settings.debug)
        arguments.insert(arguments.end(), {"-g", "-gsimple-template-names", "-mllvm", "-dwarf-linkage-names=Abstract"});
    else
        arguments.push_back("-fno-strict-aliasing");
    arguments.push_back("-ffunction-sections");
    arguments.push_back("-fdata-sections");
    if (settings.static_runtime) arguments.push_back(std::string(static_runtime_with_sdk_object));
    append_build_defines(arguments, build);
    return arguments;
}

std::vector<std::string> scripting_arguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> variant;
    for (const std::string& argument : arguments) {
        if (argument == "-gsimple-template-names") continue;
        variant.push_back(argument == "-g" ? "-gline-tables-only" : argument);
    }
    return variant;
}

namespace {

std::string digest_of(std::initializer_list<const std::string*> before, const std::vector<std::string>& arguments,
                      std::initializer_list<const std::string*> after) {
    Poco::SHA2Engine digest(Poco::SHA2Engine::SHA_256);
    const char zero = 0;
    auto add = [&](const std::string& text) {
        digest.update(text.data(), static_cast<unsigned>(text.size()));
        digest.update(&zero, 1);
    };
    for (const std::string* text : before) add(*text);
    for (const std::string& argument : arguments) add(argument);
    for (const std::string* text : after) add(*text);
    return Poco::DigestEngine::digestToHex(digest.digest());
}

} // namespace

std::string scripting_cache_key(const std::string& driver, const std::vector<std::string>& scripting_arguments,
                                const std::string& header, const std::string& unit) {
    return digest_of({&driver}, scripting_arguments, {&header, &unit});
}

std::string program_cache_key(const std::string& compiler_version, const std::string& driver,
                              const std::vector<std::string>& arguments, const std::string& header,
                              const std::string& unit) {
    const std::string kind = "program unit";
    return digest_of({&kind, &compiler_version, &driver}, arguments, {&header, &unit});
}

std::vector<std::string> link_arguments(const LinkInputs& inputs, bool debug, bool console, const TargetInfo& target) {
    const bool windows = target.os == os_windows;
    std::vector<std::string> arguments = inputs.objects;
    std::vector<std::string> required = inputs.required;
    std::sort(required.begin(), required.end());
    required.erase(std::unique(required.begin(), required.end()), required.end());
    for (const std::string& name : required)
        arguments.push_back((windows ? "-Wl,--require-defined=" : "-Wl,--undefined=") + name);
    if (!inputs.library_inputs.empty()) {
        arguments.push_back("-Wl,--start-group");
        arguments.insert(arguments.end(), inputs.library_inputs.begin(), inputs.library_inputs.end());
        arguments.push_back("-Wl,--end-group");
    }
    arguments.insert(arguments.end(), inputs.runtime_arguments.begin(), inputs.runtime_arguments.end());
    if (inputs.runtime_arguments.empty()) {
        if (inputs.crypto_unit.extension() == ".c")
            arguments.insert(arguments.end(),
                             {debug ? "-O0" : "-O3", "-x", "c", inputs.crypto_unit.string(), "-x", "none"});
        else
            arguments.push_back(inputs.crypto_unit.string());
    }
    arguments.push_back("-o");
    arguments.push_back(inputs.output.string());
    // A program's objects are small: the linker's thread pool costs more than
    // it saves, the more so on a busy machine.
    arguments.push_back("-Wl,--threads=1");
    if (debug) {
        arguments.push_back("-Wl,--gc-sections");
    } else {
        if (!inputs.function_order_file.empty()) {
            const std::string file = inputs.function_order_file.string();
            if (windows) {
                arguments.push_back("-Wl,--Xlink=/order:@" + file);
                arguments.push_back("-Wl,--Xlink=/ignore:4037");
            } else {
                arguments.push_back("-Wl,--symbol-ordering-file=" + file);
                arguments.push_back("-Wl,--no-warn-symbol-ordering");
            }
        }
        arguments.insert(arguments.end(), {"-s", "-Wl,--gc-sections", "-Wl,--icf=safe"});
    }
    if (windows) {
        arguments.insert(arguments.end(), {"-static", "-Wl,--stack,1073741824", console ? "-mconsole" : "-mwindows"});
        arguments.insert(arguments.end(), windows_system_libraries.begin(), windows_system_libraries.end());
    }
    return arguments;
}

std::vector<std::string> shuffled_function_order(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::random_device device;
    std::array<uint32_t, 8> seed_values;
    for (uint32_t& value : seed_values) value = device();
    std::seed_seq seed(seed_values.begin(), seed_values.end());
    std::mt19937_64 generator(seed);
    std::shuffle(names.begin(), names.end(), generator);
    return names;
}

std::vector<fs::path> runtime_library_files(const std::vector<std::string>& runtime_arguments) {
    std::vector<fs::path> folders;
    for (const std::string& argument : runtime_arguments)
        if (argument.starts_with("-L")) folders.emplace_back(argument.substr(2));
    std::vector<fs::path> files;
    for (const std::string& argument : runtime_arguments) {
        if (argument.starts_with("-l")) {
            const std::string name = argument.substr(2);
            for (const fs::path& folder : folders) {
                const fs::path archive = folder / ("lib" + name + ".a"), library = folder / (name + ".lib");
                if (regular_file(archive) || regular_file(library)) {
                    files.push_back(regular_file(archive) ? archive : library);
                    break;
                }
            }
        } else if (regular_file(argument)) {
            files.emplace_back(argument);
        }
    }
    return files;
}

} // namespace ZOQ::Compiler
