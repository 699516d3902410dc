/*
 * Resolves paths below an output folder level by level, creating missing folders and refusing
 * links that lead out. Both public path functions share one walk and differ only in whether the
 * last part is a folder or a file. Failures come back as messages, as the filesystem calls here
 * use the error_code forms.
 */
#include "base/output_paths.h"

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// Compares whole path parts, without touching the disk: from /out, /out/lib gives "lib" and is
// inside, while /outside gives "../outside" and is not, though it shares the prefix text.
bool inside(const fs::path& root, const fs::path& path) {
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// Where a link leads, followed also when its target is missing (where
// weakly_canonical would keep the link's own name).
fs::path link_target(fs::path path) {
    std::error_code error;
    // The hop limit ends a cycle of links, which would otherwise loop forever.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        // A relative target counts from the folder that holds the link, not from the working
        // directory.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return fs::weakly_canonical(path, error);
}

// Walks root/relative one level at a time: a level that exists must resolve
// inside the resolved root; missing folder levels are made.
Result<fs::path> held_path(const fs::path& root, const fs::path& relative, bool last_is_folder) {
    // The walk runs on the root as given, so the returned path keeps the caller's spelling; the
    // resolved root serves only to judge links.
    std::error_code error;
    const fs::path resolved_root = fs::weakly_canonical(root, error);
    if (error) return fail("unable to resolve the output folder " + root.string() + ": " + error.message());
    if (relative.empty() || relative.is_absolute())
        return fail("the path " + relative.string() + " is not below " + root.string());
    fs::path path = root;
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        // A trailing slash yields an empty part.
        if (part->empty() || *part == ".") continue;
        if (*part == "..")
            return fail("the path " + relative.string() + " leads outside the output folder " + root.string());
        path /= *part;
        const bool folder = last_is_folder || std::next(part) != relative.end();
        const fs::file_status status = fs::symlink_status(path, error);
        // Tested before `error`, because a missing level may set that as well and is no failure
        // here.
        if (status.type() == fs::file_type::not_found) {
            // A missing last part of a file path is left for the caller to create.
            if (!folder) break;
            // create_directory returns false without an error when the folder has appeared in the
            // meantime, so only a set error counts as failure.
            if (!fs::create_directory(path, error) && error)
                return fail("cannot create directories " + path.string() + ": " + error.message());
            continue;
        }
        if (error) return fail("unable to inspect " + path.string() + ": " + error.message());
        // Only links need resolving: a real folder below a level already checked stays inside the
        // root.
        if (fs::is_symlink(status) && !inside(resolved_root, link_target(path)))
            return fail(path.string() + " leads outside the output folder " + root.string());
        // is_directory follows links, so a link to a folder inside the root passes.
        if (folder && !fs::is_directory(path, error))
            return fail("cannot create directories " + path.string() + ": " +
                        std::make_error_code(std::errc::not_a_directory).message());
    }
    return path;
}

} // namespace

std::string space_shortage(const fs::path& folder, uintmax_t needed) {
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    // A failed query counts as enough space, leaving the write itself to report a shortage.
    if (error || space.available >= needed) return "";
    return "no space left on " + folder.string();
}

Result<fs::path> output_folder(const fs::path& root, const fs::path& relative) {
    return held_path(root, relative, true);
}

Result<fs::path> output_file(const fs::path& root, const fs::path& relative) {
    return held_path(root, relative, false);
}

} // namespace ZOQ::Compiler
