/*
 * Settles the build target from the platform and architecture options and checks that a toolchain
 * for it is available. The word auto is replaced in the shared option state itself, so later
 * phases, such as the output layout in prepare_staging, see the actual platform.
 */
#include "driver/build/build_phases.h"

#include "driver/cli/application_options.h"
#include "driver/cli/option_state.h"
#include "native/toolchain_location.h"

namespace ZOQ::Compiler {

bool resolve_build_target(BuildRecords& build) {
    OptionState& options = option_state();
    if (options.platform_word == "auto")
        options.platform_word = host_platform_word();
    build.target = parse_target(options.platform_word, options.architecture_word);
    if (!is_valid_target(build.target)) {
        report_script_error(build, "unable to resolve target platform '" + options.platform_word + "' (architecture '" +
                                       options.architecture_word + "')");
        return false;
    }
    // Carries the explanation out of the toolchain check, to be reported as the error.
    std::string reason;
    if (!target_toolchain_available(build.target, reason)) {
        report_script_error(build, reason);
        return false;
    }
    return true;
}

} // namespace ZOQ::Compiler
