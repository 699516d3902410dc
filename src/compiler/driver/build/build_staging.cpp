/*
 * Chooses and creates the folder in which a build collects its files, and packs that folder when
 * the product is an archive. prepare_staging has to run first, since it fills the layout, bundle
 * mode and paths that write_product_archive reads. Android and bundle mode 2 use a temporary
 * folder under the compiler cache, which remove_staging_directory deletes; other modes use a
 * folder taken from the output layout.
 */
#include "driver/build/build_phases.h"

#include "driver/cli/application_services.h"
#include "driver/cli/option_state.h"
#include "driver/package/tar_gz_writer.h"
#include "driver/package/zip_writer.h"
#include "native/compiler_cache.h"

#include <chrono>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

bool make_temporary_bundle(BuildRecords& build) {
    const Result<fs::path> root = compiler_cache_root();
    if (!root) {
        report_compilation_error("error: " + root.error());
        return false;
    }
    auto now = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    // The process id and the time in microseconds keep simultaneous and repeated builds apart, as
    // in bundle-4321-1700000000000000.
    build.staging = *root / ("bundle-" + std::to_string(getpid()) + "-" + std::to_string(now.count()));
    // Recording the folder here is what lets remove_staging_directory delete it. An ordinary
    // output folder is not recorded and so survives the build.
    build.temporary_bundle = build.staging;
    return true;
}

} // namespace

bool prepare_staging(BuildRecords& build) {
    build.layout = compute_output_layout(build.script_path, build.config.getString("build.output_basename", ""),
                                         option_state().platform_word);
    // Each target whose system is not os_linux reads the Windows setting; without a setting the
    // mode is 1.
    build.bundle_mode = build.config.getInt(build.target.os == os_linux ? "build.linux_bundle" : "build.windows_bundle", 1);
    if (build.bundle_mode == 2 || build.android()) {
        if (!make_temporary_bundle(build))
            return false;
    } else {
        build.staging = staging_folder_for_mode(build.layout, build.bundle_mode);
    }
    std::error_code error;
    // A folder that already exists is no error, so a build can be repeated into the same place.
    fs::create_directories(build.staging, error);
    if (error) {
        report_compilation_error("error: unable to create output directory: " + error.message());
        return false;
    }
    // Done after the folder is created, so that symbolic links along the existing path are
    // resolved.
    build.resolved_staging = fs::weakly_canonical(build.staging, error);
    if (error) {
        report_compilation_error("error: unable to resolve output directory: " + error.message());
        return false;
    }
    // With the base name game this gives game.exe on Windows and game elsewhere; Android has one
    // fixed name.
    build.executable = build.android() ? build.staging / "libmain.so"
                                       : build.staging / (build.layout.base_name + (build.windows() ? ".exe" : ""));
    if (executable_replaces_script(build.layout, build.executable)) {
        report_compilation_error("error: the program would overwrite the script " + build.layout.absolute_script.string() +
                                 "; give the script an extension or set build.output_basename");
        return false;
    }
    return true;
}

bool write_product_archive(BuildRecords& build) {
    // Below mode 2 the staging folder is itself the product, and Android has its own packaging
    // step.
    if (build.android() || build.bundle_mode < 2)
        return true;
    build.console_line("packaging product...");
    const bool linux = build.target.os == os_linux;
    fs::path archive = build.layout.output_parent / (build.layout.base_name + (linux ? ".tar.gz" : ".zip"));
    const Result<void> written = linux ? write_tar_gz_archive(build.staging, archive, {build.layout.base_name})
                                       : write_zip_archive(build.staging, archive, {}, {});
    if (!written) {
        report_compilation_error("error: unable to package the product: " + written.error());
        return false;
    }
    build.output_location = archive.string();
    return true;
}

void remove_staging_directory(BuildRecords& build) {
    if (build.temporary_bundle.empty())
        return;
    // A failed removal does not fail the build. Clearing the path makes a second call do nothing.
    std::error_code ignored;
    fs::remove_all(build.temporary_bundle, ignored);
    build.temporary_bundle.clear();
}

} // namespace ZOQ::Compiler
