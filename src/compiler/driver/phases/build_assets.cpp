/*
 * Checks the assets and packs a script asks for, then puts them into the product. The check fills
 * product.asset_copies and hands over product.packs, which the later steps consume: packs are
 * appended to the partial executable, that file is renamed to its final name, and the assets are
 * copied into the staging folder. Each step returns false to stop the build.
 */
#include "driver/phases/build_phases.h"

#include "driver/cli/application_services.h"
#include "driver/phases/diagnostics_report.h"
#include "driver/phases/product_files.h"

namespace ZOQ::Compiler {

bool check_build_assets(const TargetInfo& target, SourceRecords& source, ProductRecords& product,
                        DiagnosticLists& diagnostics) {
    PreprocessResult& result = source.preprocessed;
    const bool windows = target.os == os_windows;
    // The program's own path is passed along with the staging folder: a base name of game gives
    // game.exe on Windows and plain game elsewhere.
    check_assets(result.assets, product.layout.absolute_script, product.resolved_staging,
                 product.resolved_staging / (product.layout.base_name + (windows ? ".exe" : "")), windows,
                 product.asset_copies, result.diagnostics);
    check_embedded_packs(result.embedded_packs, product.packs, result.diagnostics);
    // Tested only after both checks, so one failed build lists asset and pack problems together.
    if (!has_preprocess_errors(result)) return true;
    diagnostics.push_back(result.diagnostics);
    return false;
}

bool store_embedded_packs(const ProductRecords& product) {
    // Works on the partial executable, so it has to come before install_executable renames that
    // file away.
    if (const Result<void> appended = append_embedded_packs(product.partial_executable, product.packs); !appended) {
        report_compilation_error("error: " + appended.error());
        return false;
    }
    return true;
}

bool install_executable(const ProductRecords& product) {
    if (const Result<void> renamed = rename_into_place(product.partial_executable, product.executable); !renamed) {
        report_compilation_error("error: unable to write the program: " + renamed.error());
        return false;
    }
    return true;
}

bool copy_build_assets(const BuildSettings& settings, const TargetInfo& target, const ProductRecords& product) {
    if (!product.asset_copies.empty()) settings.console_line("bundling assets...");
    if (const Result<void> copied =
            copy_assets(product.asset_copies, product.resolved_staging, target.os == os_windows);
        !copied) {
        report_compilation_error("error: unable to bundle native assets: " + copied.error());
        return false;
    }
    return true;
}

} // namespace ZOQ::Compiler
