/*
 * Decides where one build's files go, holds a lock on that output while it runs, and cleans up at
 * the end. prepare_staging fills a ProductRecords with the layout, bundle mode, staging folder and
 * paths of the executable and its partial file. write_product_archive reads those records once the
 * staging folder is filled, and finish_build ends the build. Paths handed to track_path on the way
 * are the ones finish_build removes, so the archive has to be written before it runs.
 */
#include "driver/phases/build_phases.h"

#include "driver/cli/application_options.h"
#include "driver/cli/application_services.h"
#include "driver/cli/option_state.h"
#include "driver/package/tar_gz_writer.h"
#include "driver/package/zip_writer.h"
#include "driver/phases/output_lock.h"
#include "driver/phases/product_files.h"
#include "native/compiler_cache.h"

#include <chrono>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// Only picks and records the path; prepare_staging creates the folder. The process id and the time
// in microseconds keep builds running side by side, and repeated builds in one process, out of
// each other's folders.
bool make_temporary_bundle(ProductRecords& product) {
    const Result<fs::path> root = compiler_cache_root();
    if (!root) {
        report_compilation_error("error: " + root.error());
        return false;
    }
    auto now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    product.staging = *root / ("bundle-" + std::to_string(getpid()) + "-" + std::to_string(now.count()));
    product.temporary_bundle = product.staging;
    // Tracked before the folder exists, so a build that fails at any later step still has it
    // cleaned up.
    track_path(product.temporary_bundle);
    return true;
}

// One build of an output at a time: the lock file lies beside the outputs.
bool lock_output(ProductRecords& product) {
    std::error_code error;
    // The error code is what counts here: create_directories also returns false when the folder
    // already exists. The parent must exist before a lock file can be made in it.
    fs::create_directories(product.layout.output_parent, error);
    if (error) {
        report_compilation_error("error: unable to create output directory: " + product.layout.output_parent.string() +
                                 ": " + error.message());
        return false;
    }
    const fs::path lock_file = product.layout.output_parent / ("." + product.layout.base_name + ".zoq-lock");
    const Result<int> lock = lock_build_output(lock_file, product.layout.output_parent / product.layout.base_name);
    if (!lock) {
        report_compilation_error("error: " + lock.error());
        return false;
    }
    product.output_lock = *lock;
    // Tracked only once the lock is held. A build that is refused the lock must not delete the
    // lock file of the build that has it.
    track_path(lock_file);
    return true;
}

// Partial files that an earlier build of this output left when it was killed.
void remove_stale_partial_files(const ProductRecords& product) {
    // The dot after the base name matters: for "game" the prefix ".game." matches a partial file
    // of game.exe but not one of game2.exe.
    const std::string own = "." + product.layout.base_name + ".";
    for (const fs::path& folder : {product.layout.output_parent, product.staging}) {
        std::error_code error;
        // A file that can't be removed doesn't end the walk, because increment overwrites the
        // error before the condition reads it. A folder that can't be listed is passed over
        // silently.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            // A staging folder apart from the output parent belongs to this output alone, so any
            // partial file in it may go. The parent can hold other outputs, so there the name
            // prefix is required.
            const bool own_folder = folder == product.staging && product.staging != product.layout.output_parent;
            if ((own_folder || name.starts_with(own)) && name.find(".zoq-partial-") != std::string::npos &&
                it->is_regular_file(error))
                fs::remove(it->path(), error);
        }
    }
}

} // namespace

bool prepare_staging(const BuildSettings& settings, const TargetInfo& target, ProductRecords& product) {
    const Result<OutputLayout> layout = compute_output_layout(
        settings.script_path, settings.config.getString("build.output_basename", ""), option_state().platform_word);
    if (!layout) {
        report_compilation_error("error: " + layout.error());
        return false;
    }
    product.layout = *layout;
    // Every target but Linux reads the Windows key, Android included, though Android's staging
    // folder and packaging don't depend on the mode.
    product.bundle_mode =
        config_integer(settings.config, target.os == os_linux ? "build.linux_bundle" : "build.windows_bundle", 1);
    if (!lock_output(product)) return false;
    const bool android = target.os == os_android;
    if (product.bundle_mode == 2 || android) {
        if (!make_temporary_bundle(product)) return false;
    } else {
        product.staging = staging_folder_for_mode(product.layout, product.bundle_mode);
    }
    std::error_code error;
    fs::create_directories(product.staging, error);
    if (error) {
        report_compilation_error("error: unable to create output directory: " + product.staging.string() + ": " +
                                 error.message());
        return false;
    }
    product.resolved_staging = fs::weakly_canonical(product.staging, error);
    if (error) {
        report_compilation_error("error: unable to resolve output directory: " + error.message());
        return false;
    }
    product.executable = android
                             ? product.staging / "libmain.so"
                             : product.staging / (product.layout.base_name + (target.os == os_windows ? ".exe" : ""));
    if (executable_replaces_script(product.layout, product.executable)) {
        report_compilation_error("error: the program would overwrite the script " +
                                 product.layout.absolute_script.string() +
                                 "; give the script an extension or set build.output_basename");
        return false;
    }
    // Needs the lock taken above: with it held, a partial file found here can't belong to another
    // running build of the same output.
    remove_stale_partial_files(product);
    product.partial_executable = partial_path(product.executable);
    track_path(product.partial_executable);
    return true;
}

// Succeeds without doing anything for Android and for modes below 2, and then leaves
// output_location as the caller set it. It changes only once the archive is in place.
bool write_product_archive(const BuildSettings& settings, const TargetInfo& target, const ProductRecords& product,
                           std::string& output_location) {
    if (target.os == os_android || product.bundle_mode < 2) return true;
    settings.console_line("packaging product...");
    const bool linux = target.os == os_linux;
    fs::path archive = product.layout.output_parent / (product.layout.base_name + (linux ? ".tar.gz" : ".zip"));
    const Result<void> written = write_into_place(archive, [&](const fs::path& partial) {
        return linux ? write_tar_gz_archive(product.staging, partial, {product.layout.base_name})
                     : write_zip_archive(product.staging, partial, {}, {});
    });
    if (!written) {
        report_compilation_error("error: unable to package the product: " + written.error());
        return false;
    }
    output_location = archive.string();
    return true;
}

// Resetting the lock to -1 keeps a second call from closing a descriptor number that may have been
// reused since.
void finish_build(ProductRecords& product) {
    remove_tracked_paths(); // the temporary bundle, partial files, the lock file
    product.temporary_bundle.clear();
    if (product.output_lock >= 0) ::close(product.output_lock);
    product.output_lock = -1;
}

} // namespace ZOQ::Compiler
