#include "driver/phases/build_phases.h"

#include "driver/phases/output_lock.h"
#include "driver/phases/product_files.h"
#include "driver/cli/application_options.h"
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
    auto now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    build.staging = *root / ("bundle-" + std::to_string(getpid()) + "-" + std::to_string(now.count()));
    build.temporary_bundle = build.staging;
    track_path(build.temporary_bundle);
    return true;
}

// One build of an output at a time: the lock file lies beside the outputs.
bool lock_output(BuildRecords& build) {
    std::error_code error;
    fs::create_directories(build.layout.output_parent, error);
    if (error) {
        report_compilation_error("error: unable to create output directory: " + build.layout.output_parent.string() +
                                 ": " + error.message());
        return false;
    }
    const fs::path lock_file = build.layout.output_parent / ("." + build.layout.base_name + ".zoq-lock");
    const Result<int> lock = lock_build_output(lock_file, build.layout.output_parent / build.layout.base_name);
    if (!lock) {
        report_compilation_error("error: " + lock.error());
        return false;
    }
    build.output_lock = *lock;
    track_path(lock_file);
    return true;
}

// Partial files that an earlier build of this output left when it was killed.
void remove_stale_partial_files(const BuildRecords& build) {
    const std::string own = "." + build.layout.base_name + ".";
    for (const fs::path& folder : {build.layout.output_parent, build.staging}) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            const bool own_folder = folder == build.staging && build.staging != build.layout.output_parent;
            if ((own_folder || name.starts_with(own)) && name.find(".zoq-partial-") != std::string::npos &&
                it->is_regular_file(error))
                fs::remove(it->path(), error);
        }
    }
}

} // namespace

bool prepare_staging(BuildRecords& build) {
    const Result<OutputLayout> layout = compute_output_layout(
        build.script_path, build.config.getString("build.output_basename", ""), option_state().platform_word);
    if (!layout) {
        report_compilation_error("error: " + layout.error());
        return false;
    }
    build.layout = *layout;
    build.bundle_mode =
        config_integer(build.config, build.target.os == os_linux ? "build.linux_bundle" : "build.windows_bundle", 1);
    if (!lock_output(build)) return false;
    if (build.bundle_mode == 2 || build.android()) {
        if (!make_temporary_bundle(build)) return false;
    } else {
        build.staging = staging_folder_for_mode(build.layout, build.bundle_mode);
    }
    std::error_code error;
    fs::create_directories(build.staging, error);
    if (error) {
        report_compilation_error("error: unable to create output directory: " + build.staging.string() + ": " +
                                 error.message());
        return false;
    }
    build.resolved_staging = fs::weakly_canonical(build.staging, error);
    if (error) {
        report_compilation_error("error: unable to resolve output directory: " + error.message());
        return false;
    }
    build.executable = build.android() ? build.staging / "libmain.so"
                                       : build.staging / (build.layout.base_name + (build.windows() ? ".exe" : ""));
    if (executable_replaces_script(build.layout, build.executable)) {
        report_compilation_error("error: the program would overwrite the script " +
                                 build.layout.absolute_script.string() +
                                 "; give the script an extension or set build.output_basename");
        return false;
    }
    remove_stale_partial_files(build);
    build.partial_executable = partial_path(build.executable);
    track_path(build.partial_executable);
    return true;
}

bool write_product_archive(BuildRecords& build) {
    if (build.android() || build.bundle_mode < 2) return true;
    build.console_line("packaging product...");
    const bool linux = build.target.os == os_linux;
    fs::path archive = build.layout.output_parent / (build.layout.base_name + (linux ? ".tar.gz" : ".zip"));
    const Result<void> written = write_into_place(archive, [&](const fs::path& partial) {
        return linux ? write_tar_gz_archive(build.staging, partial, {build.layout.base_name})
                     : write_zip_archive(build.staging, partial, {}, {});
    });
    if (!written) {
        report_compilation_error("error: unable to package the product: " + written.error());
        return false;
    }
    build.output_location = archive.string();
    return true;
}

void finish_build(BuildRecords& build) {
    remove_tracked_paths(); // the temporary bundle, partial files, the lock file
    build.temporary_bundle.clear();
    if (build.output_lock >= 0) ::close(build.output_lock);
    build.output_lock = -1;
}

} // namespace ZOQ::Compiler
