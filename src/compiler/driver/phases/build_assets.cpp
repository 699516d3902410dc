#include "driver/phases/build_phases.h"

#include "driver/phases/diagnostics_report.h"
#include "driver/phases/product_files.h"
#include "driver/cli/application_services.h"

namespace ZOQ::Compiler {

bool check_build_assets(BuildRecords& build) {
    PreprocessResult& result = build.preprocessed;
    check_assets(result.assets, build.layout.absolute_script, build.resolved_staging,
                 build.resolved_staging / (build.layout.base_name + (build.windows() ? ".exe" : "")), build.windows(),
                 build.asset_copies, result.diagnostics);
    check_embedded_packs(result.embedded_packs, build.packs, result.diagnostics);
    if (!has_preprocess_errors(result)) return true;
    build.diagnostics.push_back(result.diagnostics);
    return false;
}

bool store_embedded_packs(BuildRecords& build) {
    if (const Result<void> appended = append_embedded_packs(build.partial_executable, build.packs); !appended) {
        report_compilation_error("error: " + appended.error());
        return false;
    }
    return true;
}

bool install_executable(BuildRecords& build) {
    if (const Result<void> renamed = rename_into_place(build.partial_executable, build.executable); !renamed) {
        report_compilation_error("error: unable to write the program: " + renamed.error());
        return false;
    }
    return true;
}

bool copy_build_assets(BuildRecords& build) {
    if (!build.asset_copies.empty()) build.console_line("bundling assets...");
    if (const Result<void> copied = copy_assets(build.asset_copies, build.resolved_staging, build.windows()); !copied) {
        report_compilation_error("error: unable to bundle native assets: " + copied.error());
        return false;
    }
    return true;
}

} // namespace ZOQ::Compiler
