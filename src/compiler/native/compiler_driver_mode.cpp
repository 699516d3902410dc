/*
 * Runs the embedded compiler driver for a command line and checks the compiler settings of a
 * build. A run finds the toolchain for the host, rewrites the arguments when the static runtime is
 * asked for, and hands them to the driver. Exceptions and start failures both end as exit code 1
 * with a message. The settings check is independent of this and touches no toolchain.
 */
#include "native/compiler_driver_mode.h"

#include "native/embedded_compiler.h"
#include "native/toolchain_location.h"

#include <algorithm>
#include <exception>

namespace ZOQ::Compiler {

namespace {

// Each of these options stops the driver before the link step.
bool runs_without_link(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument == "-c" || argument == "-S" || argument == "-E" || argument == "-fsyntax-only";
    });
}

int run_driver(const std::vector<std::string>& arguments, std::string& message) {
    const Result<TargetToolchain> toolchain = find_target_toolchain(executable_directory(), host_target());
    if (!toolchain) {
        message = "error: the native compiler is unavailable: " + toolchain.error() + "\n";
        return 1;
    }
    const std::filesystem::path& driver = toolchain->driver;
    std::vector<std::string> command;
    std::copy_if(arguments.begin(), arguments.end(), std::back_inserter(command),
                 [](const std::string& argument) { return argument != "--zoq-runtime"; });
    // The copy left out --zoq-runtime, so a shorter command means that the flag was given.
    if (command.size() != arguments.size()) {
        const std::vector<std::string> runtime = runtime_link_arguments(driver, host_target());
        if (runtime.empty()) {
            message = "error: this ZOQ toolchain does not carry the static ZOQ runtime\n";
            return 1;
        }
        command.insert(command.begin(), "-DZOQ_STATIC_RUNTIME");
        // Link arguments go last and only when a link happens: "-c a.cpp --zoq-runtime" becomes
        // "-DZOQ_STATIC_RUNTIME -c a.cpp".
        if (!runs_without_link(command)) command.insert(command.end(), runtime.begin(), runtime.end());
    }
    message.clear();
    const int result = run_embedded_compiler(driver.string(), command, message, {});
    // A negative result means that the driver did not run; the generic message is used only if
    // none was given.
    if (result >= 0) return result;
    if (message.empty()) message = "error: unable to start the native compiler " + driver.string() + "\n";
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

Result<NativeBuildSettings> validate_compiler_settings(uint32_t jobs, const std::string& optimization,
                                                       int32_t memory_per_job, uint32_t units,
                                                       const std::string& priority) {
    static const char* const levels[] = {"0", "1", "2", "3", "s", "z"};
    if (jobs > 64) return fail("compiler.jobs must be between 0 (automatic) and 64");
    if (memory_per_job < 0) return fail("compiler.memory_per_job must be 0 (no limit) or a size in MB");
    if (units > 64) return fail("compiler.units must be between 0 (automatic) and 64");
    if (priority != "low" && priority != "normal") return fail("compiler.priority must be low or normal");
    if (std::find(std::begin(levels), std::end(levels), optimization) == std::end(levels))
        return fail("compiler.optimization must be 0, 1, 2, 3, s or z");
    // Negative memory was refused above, so the cast cannot wrap. The units value is checked but
    // not passed on.
    return NativeBuildSettings{jobs, optimization, uint32_t(memory_per_job), priority == "low"};
}

} // namespace ZOQ::Compiler
