/*
 * Turns the platform and architecture words of the shared option state into a TargetInfo, and
 * reports a script error if they name no valid target or its toolchain is unavailable.
 */
#include "driver/phases/build_phases.h"

#include "driver/cli/application_options.h"
#include "driver/cli/option_state.h"
#include "native/toolchain_location.h"

namespace ZOQ::Compiler {

bool resolve_build_target(const BuildSettings& settings, TargetInfo& target, DiagnosticLists& diagnostics) {
    OptionState& options = option_state();
    // Written back to the shared state, so later readers such as prepare_staging see the host's
    // platform word instead of "auto".
    if (options.platform_word == "auto") options.platform_word = host_platform_word();
    target = parse_target(options.platform_word, options.architecture_word);
    if (!is_valid_target(target)) {
        report_script_error(settings, diagnostics,
                            "unable to resolve target platform '" + options.platform_word + "' (architecture '" +
                                options.architecture_word + "')");
        return false;
    }
    if (const Result<void> available = target_toolchain_available(target); !available) {
        report_script_error(settings, diagnostics, available.error());
        return false;
    }
    return true;
}

} // namespace ZOQ::Compiler
