#include "native/compiler_driver_mode.h"

#include "native/embedded_compiler.h"
#include "native/toolchain_location.h"

#include <algorithm>
#include <exception>

namespace ZOQ::Compiler {

uint32_t compiler_jobs_setting = 0;
std::string compiler_optimization_setting = "3";

namespace {

bool runs_without_link(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument == "-c" || argument == "-S" || argument == "-E" || argument == "-fsyntax-only";
    });
}

int run_driver(const std::vector<std::string>& arguments, std::string& message) {
    const std::filesystem::path driver = find_target_toolchain(executable_directory(), host_target());
    if (driver.empty()) {
        message = "error: the native compiler is unavailable: " + toolchain_failure_reason + "\n";
        return 1;
    }
    std::vector<std::string> command;
    std::copy_if(arguments.begin(), arguments.end(), std::back_inserter(command),
                 [](const std::string& argument) { return argument != "--zoq-runtime"; });
    if (command.size() != arguments.size()) {
        const std::vector<std::string> runtime = runtime_link_arguments(driver, host_target());
        if (runtime.empty()) {
            message = "error: this ZOQ toolchain does not carry the static ZOQ runtime\n";
            return 1;
        }
        command.insert(command.begin(), "-DZOQ_STATIC_RUNTIME");
        if (!runs_without_link(command))
            command.insert(command.end(), runtime.begin(), runtime.end());
    }
    message.clear();
    const int result = run_embedded_compiler(driver.string(), command, message, {});
    if (result >= 0)
        return result;
    if (message.empty())
        message = "error: unable to start the native compiler " + driver.string() + "\n";
    return 1;
}

} // namespace

int run_native_compiler_mode(const std::vector<std::string>& arguments, std::string& message) {
    try {
        return run_driver(arguments, message);
    } catch (const std::exception& error) {
        message += "error: the native compiler is unavailable: " + std::string(error.what()) + "\n";
        return 1;
    }
}

bool validate_compiler_settings(uint32_t jobs, const std::string& optimization, int32_t memory_per_job,
                                uint32_t units, const std::string& priority, std::string& message) {
    static const char* const levels[] = {"0", "1", "2", "3", "s", "z"};
    if (jobs > 64)
        message = "compiler.jobs must be between 0 (automatic) and 64";
    else if (memory_per_job < 0)
        message = "compiler.memory_per_job must be 0 (no limit) or a size in MB";
    else if (units > 64)
        message = "compiler.units must be between 0 (automatic) and 64";
    else if (priority != "low" && priority != "normal")
        message = "compiler.priority must be low or normal";
    else if (std::find(std::begin(levels), std::end(levels), optimization) == std::end(levels))
        message = "compiler.optimization must be 0, 1, 2, 3, s or z";
    else {
        compiler_jobs_setting = jobs;
        compiler_optimization_setting = optimization;
        return true;
    }
    return false;
}

} // namespace ZOQ::Compiler
