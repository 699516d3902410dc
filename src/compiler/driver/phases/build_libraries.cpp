/*
 * Puts the shared libraries a built program needs at run time into its staging folder. The
 * compiler's library folder for the target is found first, then a Windows or a desktop routine
 * copies the runtime's own libraries, and the requested plugins' libraries follow. The helpers
 * return a Result holding the first failure, and copy_runtime_libraries turns that, or an
 * exception, into one reported error. The executable must already be in place, since both routines
 * read it to learn what it needs.
 */
#include "driver/phases/build_phases.h"

#include "base/ascii_case.h"
#include "base/file_failure.h"
#include "base/output_paths.h"
#include "driver/cli/application_services.h"
#include "driver/cli/zoq_application.h"
#include "driver/package/archive_entries.h"
#include "driver/package/pe_imports.h"
#include "driver/phases/product_files.h"
#include "driver/phases/tool_processes.h"

#include <map>
#include <set>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// Searched for as plain bytes in the finished executable; finding it makes libzoq_native_ui.so a
// required library.
const char* const native_ui_requirement = "ZOQ-NATIVE-UI-LIBRARY-REQUIRED";

// The target's library folder beside the compiler, or empty when there is none.
fs::path library_root(const BuildSettings& settings, const TargetInfo& target) {
    fs::path tool = fs::path(tool_executable_path(settings.application)).parent_path();
    std::string name = target_lib_directory_name(target);
    // The first existing folder wins. With the compiler in /opt/zoq/bin the order is
    // /opt/zoq/bin/<name>, /opt/zoq/release/<name>, /opt/zoq/<name>.
    for (const fs::path& candidate : {tool / name, tool.parent_path() / "release" / name, tool.parent_path() / name})
        if (fs::is_directory(candidate)) return candidate;
    return {};
}

Result<void> copy_windows_libraries(const TargetInfo& target, const ProductRecords& product, const fs::path& root) {
    std::map<std::string, fs::path> libraries;
    // Keyed by lower-case name because Windows file names ignore case, while the value keeps the
    // path as it is on disk. Names that differ only in case share one entry, and the later one
    // replaces the earlier.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_regular_file()) libraries[lower_ascii(entry.path().filename().string())] = entry.path();
    // One set serves all the bundling calls below, so they share a single record across the
    // executable and the extra libraries.
    std::set<std::string> done;
    if (Result<void> bundled = bundle_imported_libraries(product.executable, libraries, done, product.staging);
        !bundled)
        return bundled;
    if (Result<fs::path> lib = output_folder(product.staging, "lib"); !lib) return fail(lib.error());
    // The extra libraries listed below go with x86-64 programs only; other architectures are
    // finished once the executable's imports are bundled.
    if (target.arch != arch_x86_64) return {};
    // These names must stay in lower case to match the keys of the map.
    for (const char* name :
         {"phonon.dll", "nvdacontrollerclient64.dll", "saapi64.dll", "zdsrapi.dll", "third_party_notices.txt"}) {
        auto found = libraries.find(name);
        if (found == libraries.end()) return fail(std::string("required ZOQ runtime library is missing: ") + name);
        copy_file_unless_same(found->second, product.staging, "lib" / found->second.filename());
        // The notices are plain text and have no imports to follow; each DLL may import others
        // that must come along.
        if (found->second.extension() != ".dll") continue;
        if (Result<void> bundled = bundle_imported_libraries(found->second, libraries, done, product.staging); !bundled)
            return bundled;
    }
    return {};
}

Result<void> copy_desktop_libraries(const TargetInfo& target, const ProductRecords& product, const fs::path& root) {
    if (Result<fs::path> lib = output_folder(product.staging, "lib"); !lib) return fail(lib.error());
    std::vector<std::string> entries;
    if (target.arch == arch_x86_64) entries.push_back("libphonon.so");
    std::string program;
    // Read as a whole, since the marker can be anywhere in the file. A failed read stops the copy,
    // because the need for the native UI library would then be unknown.
    if (!read_whole_file(product.executable, program))
        return fail("unable to read " + product.executable.string() + " to see whether it uses the native UI library");
    if (program.find(native_ui_requirement) != std::string::npos) {
        if (!fs::is_regular_file(root / "libzoq_native_ui.so"))
            return fail("this program uses the native UI library, but " + (root / "libzoq_native_ui.so").string() +
                        " is missing");
        entries.push_back("libzoq_native_ui.so");
    }
    entries.push_back("third_party_notices.txt");
    // Each entry is required: the first one missing ends the copy with an error that names it.
    for (const std::string& entry : entries) {
        fs::path source = root / entry;
        if (!fs::is_regular_file(source))
            return fail("required " + target_name(target) + " library is missing in " + root.string() + ": " + entry);
        copy_file_unless_same(source, product.staging, "lib" / source.filename());
    }
    return {};
}

// The shared libraries of the requested plugins, beside their manifest or in
// a folder named after the plugin, copied into lib/ with the same layout.
Result<void> copy_plugin_libraries(const SourceRecords& source, const ProductRecords& product) {
    for (const std::string& name : source.requested_plugins) {
        const PluginManifest* manifest = find_plugin_manifest(source.plugin_manifests, name);
        if (!manifest) continue;
        const fs::path library = manifest->library;
        const std::string extension = lower_ascii(library.extension().string());
        // Other kinds of library are not copied, since only .so and .dll files are loaded at run
        // time. The extension is compared in lower case, so .DLL counts too.
        if (extension != ".so" && extension != ".dll") continue;
        bool copied = false;
        // For a plugin named foo with library foo.so, this tries foo.so and then foo/foo.so beside
        // the manifest. The first found is copied to the same relative path under lib/, and
        // finding neither is an error.
        for (const fs::path& relative : {library, fs::path(manifest->name) / library}) {
            if (!fs::is_regular_file(manifest->folder / relative)) continue;
            copy_file_unless_same(manifest->folder / relative, product.staging, "lib" / relative);
            copied = true;
            break;
        }
        if (!copied)
            return fail("the library " + manifest->library + " of plugin '" + manifest->name + "' is missing in " +
                        manifest->folder.string());
    }
    return {};
}

} // namespace

bool copy_runtime_libraries(const BuildSettings& settings, const TargetInfo& target, const SourceRecords& source,
                            const ProductRecords& product) {
    if (product.bundle_mode == 0 || target.os == os_android) return true;
    const fs::path lib = product.staging / "lib";
    std::error_code ignored;
    // Must precede the test for made_here: once the old folder is removed, lib counts as made by
    // this build and is tracked with the executable.
    if (settings.config.hasProperty("build.shared_library_recopy")) fs::remove_all(lib, ignored);
    settings.console_line("copying libraries...");
    // The executable and its libraries appear together or not at all: when
    // the copy fails, the executable goes again, and so does a lib folder
    // that this build made.
    const bool made_here = !fs::exists(fs::symlink_status(lib, ignored));
    track_path(product.executable);
    if (made_here) track_path(lib);
    Result<void> copied;
    try {
        const bool windows = target.os == os_windows;
        const fs::path root = library_root(settings, target);
        if (root.empty())
            copied = fail(windows ? std::string("ZOQ runtime library directory is unavailable; required "
                                                "accessibility bridges cannot be bundled")
                                  : "the " + target_lib_directory_name(target) + " directory with the libraries of " +
                                        target_name(target) + " programs was not found next to the compiler");
        else
            copied =
                windows ? copy_windows_libraries(target, product, root) : copy_desktop_libraries(target, product, root);
        // Plugin libraries are tried only after the runtime's own were copied, so the first error
        // is the one reported.
        if (copied) copied = copy_plugin_libraries(source, product);
    } catch (const fs::filesystem_error& error) {
        // Directory listing and similar calls throw on failure. This handler has to come before
        // the general one, since filesystem_error derives from std::exception.
        copied = fail(file_failure(error));
    } catch (const std::exception& error) { // executable reading
        copied = fail(error.what());
    }
    if (!copied) {
        report_compilation_error("error: unable to bundle required native libraries: " + copied.error());
        return false;
    }
    // Reached only on success; the failing return above leaves both paths tracked.
    untrack_path(product.executable);
    if (made_here) untrack_path(lib);
    return true;
}

} // namespace ZOQ::Compiler
