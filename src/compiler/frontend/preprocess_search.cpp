/*
 * Turns an include name into paths on disk. find_includes picks the route: a name holding * or ?
 * goes to expand_include_pattern, which lists directories and filters them with
 * matches_name_pattern, and a plain name goes to resolve_include, which probes one path at a time.
 * Relative names are tried beside the including file before the include directories, and both
 * routes stop at the first place that yields something. A file whose status cannot be read counts
 * as no match.
 */
#include "frontend/preprocess_search.h"

#include <algorithm>
#include <system_error>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// `base` joined with `relative`, or `base` alone when there is nothing to join.
fs::path join(const fs::path& base, const fs::path& relative) { return relative.empty() ? base : base / relative; }

// Where a relative name is looked for: beside the including file, then in
// each include directory.
std::vector<fs::path> search_bases(const PreprocessorContext& context, const fs::path& including_file) {
    // An including file written without a directory, such as main.zoq, has an empty parent path,
    // so that lookup falls on the working directory.
    std::vector<fs::path> bases;
    if (!including_file.empty()) bases.push_back(including_file.parent_path());
    bases.insert(bases.end(), context.include_directories.begin(), context.include_directories.end());
    return bases;
}

// Every match of `name_pattern` in `directory` (none when it cannot be
// listed); an empty directory means the working directory, and the paths
// returned keep it as given.
std::vector<fs::path> matching_files(const fs::path& directory, const std::string& name_pattern) {
    std::vector<fs::path> found;
    std::error_code error;
    fs::directory_iterator it(directory.empty() ? fs::path(".") : directory, error);
    // A failed open or increment ends the loop without throwing; names found before the failure
    // are still returned.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code status_error;
        if (!it->is_regular_file(status_error)) continue;
        std::string name = it->path().filename().string();
        // The pattern is empty when the path ended in a separator, and then every regular file is
        // taken.
        if (name_pattern.empty() || name_pattern == "*" || matches_name_pattern(name_pattern, name))
            found.push_back(directory / name);
    }
    return found;
}

} // namespace

// Walks both texts without recursion. For a*bc against abcbc, the star first takes nothing and bc
// matches at index 1, but the name goes on; the star then takes one character and fails, then two,
// and bc matches at index 3 up to the end.
bool matches_name_pattern(std::string_view pattern, std::string_view name) {
    size_t p = 0;
    size_t s = 0;
    size_t star = std::string_view::npos;
    size_t star_name = 0;
    while (s < name.size()) {
        if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            ++s;
        } else if (p < pattern.size() && lower_ascii(pattern[p]) == lower_ascii(name[s])) {
            ++p;
            ++s;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // A later star replaces the remembered one, so only the latest is ever widened.
            star = p;
            star_name = s;
            ++p;
        } else if (star != std::string_view::npos) {
            s = ++star_name;
            p = star + 1;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

fs::path resolve_include(const PreprocessorContext& context, const std::string& name, const fs::path& including_file) {
    fs::path written(name);
    std::vector<fs::path> candidates{written};
    // A name that already has an extension gets no second try: util.v2 is not looked up as
    // util.v2.zoq.
    if (!written.has_extension()) candidates.push_back(fs::path(name + ".zoq"));
    for (const fs::path& candidate : candidates) {
        if (candidate.is_absolute()) {
            if (is_file(candidate)) return candidate;
            continue;
        }
        for (const fs::path& base : search_bases(context, including_file)) {
            fs::path location = base / candidate;
            if (is_file(location)) return location;
        }
    }
    return {};
}

std::vector<fs::path> expand_include_pattern(const PreprocessorContext& context, const std::string& pattern,
                                             const fs::path& including_file) {
    fs::path written(pattern);
    // Only the last element is matched as a pattern; a wildcard in the directory part is taken
    // literally.
    fs::path directory_part = written.parent_path();
    std::string name_pattern = written.filename().string();

    std::vector<fs::path> directories;
    if (directory_part.is_absolute()) {
        directories.push_back(directory_part);
    } else {
        directories.push_back(including_file.empty() ? directory_part
                                                     : join(including_file.parent_path(), directory_part));
        for (const fs::path& entry : context.include_directories) directories.push_back(join(entry, directory_part));
    }

    for (const fs::path& directory : directories) {
        std::vector<fs::path> found = matching_files(directory, name_pattern);
        if (!found.empty()) {
            // Directory listing order is unspecified, so sorting keeps the include order stable
            // between runs.
            std::sort(found.begin(), found.end());
            return found;
        }
    }
    return {};
}

std::vector<fs::path> find_includes(const PreprocessorContext& context, const std::string& name,
                                    const fs::path& including_file) {
    if (name.find_first_of("*?") != std::string::npos) return expand_include_pattern(context, name, including_file);
    fs::path path = resolve_include(context, name, including_file);
    if (path.empty()) return {};
    return {path};
}

} // namespace ZOQ::Compiler
