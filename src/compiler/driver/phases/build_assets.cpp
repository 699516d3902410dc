#include "driver/phases/build_phases.h"

#include "driver/cli/application_services.h"
#include "driver/phases/diagnostics_report.h"
#include "driver/phases/product_files.h"

namespace ZOQ::Compiler {

bool check_build_assets(BuildRecords& build) {
    PreprocessResult& result = build.preprocessed;
    check_assets(result.assets, build.product.layout.absolute_script, build.product.resolved_staging,
                 build.product.resolved_staging / (build.product.layout.base_name + (build.windows() ? ".exe" : "")),
                 build.windows(), build.product.asset_copies, result.diagnostics);
    check_embedded_packs(result.embedded_packs, build.product.packs, result.diagnostics);
    if (!has_preprocess_errors(result)) return true;
    build.diagnostics.push_back(result.diagnostics);
    return false;
}

bool store_embedded_packs(BuildRecords& build) {
    if (const Result<void> appended = append_embedded_packs(build.product.partial_executable, build.product.packs);
        !appended) {
        report_compilation_error("error: " + appended.error());
        return false;
    }
    return true;
}

bool install_executable(BuildRecords& build) {
    if (const Result<void> renamed = rename_into_place(build.product.partial_executable, build.product.executable);
        !renamed) {
        report_compilation_error("error: unable to write the program: " + renamed.error());
        return false;
    }
    return true;
}

bool copy_build_assets(BuildRecords& build) {
    if (!build.product.asset_copies.empty()) build.console_line("bundling assets...");
    if (const Result<void> copied =
            copy_assets(build.product.asset_copies, build.product.resolved_staging, build.windows());
        !copied) {
        report_compilation_error("error: unable to bundle native assets: " + copied.error());
        return false;
    }
    return true;
}

} // namespace ZOQ::Compiler
