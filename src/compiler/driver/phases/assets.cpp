/*
 * Turns the asset and embedded pack requests of a script into file copies and pack records, and
 * later carries out the copies. Checking and copying are separate steps: the checks collect a
 * diagnostic for each bad request and go on, so one run can show several mistakes, whereas copying
 * stops at the first failure. Both steps use `path_inside` to keep destinations below the resolved
 * staging folder. The copy step looks at the disk again, because files may already lie in that
 * folder.
 */
#include "driver/phases/assets.h"

#include "base/ascii_case.h"
#include "base/file_failure.h"
#include "base/output_paths.h"
#include "base/utf8_text.h"
#include "driver/phases/product_files.h"

#include <algorithm>

#include <fstream>
#include <map>
#include <vector>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& text) {
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Removes one enclosing pair only. A single or inner quote survives and is what the callers use to
// reject the text.
std::string unquote(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

Diagnostic spec_error(const std::string& file, int32_t line, const std::string& message) {
    Diagnostic d;
    d.severity = Diagnostic::error;
    d.file = file;
    d.line = line;
    d.column = 1;
    d.message = message;
    return d;
}

// Compares two files in 64 KiB blocks; true when their bytes are equal.
Result<bool> same_content(const fs::path& source, const fs::path& destination) {
    std::ifstream a(source, std::ios::binary), b(destination, std::ios::binary);
    if (!a || !b) return fail("unable to compare asset contents: " + destination.string());
    std::vector<char> x(65536), y(65536);
    for (;;) {
        a.read(x.data(), std::streamsize(x.size()));
        std::streamsize n = a.gcount();
        // The last, shorter block sets both the end and the fail flag, so a failed stream counts
        // as an error only when the end was not reached.
        if (a.bad() || (!a && !a.eof())) return fail("unable to read asset source: " + source.string());
        b.read(y.data(), n);
        // The second file is asked for exactly as many bytes as the first one gave, so a shorter
        // second file shows up as a smaller count.
        if (b.gcount() != n || !std::equal(x.begin(), x.begin() + n, y.begin())) return false;
        // The first file is used up and everything matched so far; the second is equal only if it
        // has no bytes left. A source of exactly 65536 bytes gets here on the second round with n
        // = 0.
        if (a.eof()) return b.peek() == std::ifstream::traits_type::eof();
    }
}

bool reserved_windows_name(const std::string& component) {
    static const char* const devices[] = {"con", "prn", "aux", "nul"};
    // Only the part before the first dot decides, because Windows reserves device names with an
    // extension too: "NUL.tar.gz" gives "nul".
    const std::string stem = lower_ascii(component.substr(0, component.find('.')));
    if (std::find(std::begin(devices), std::end(devices), stem) != std::end(devices)) return true;
    // Matches com1 to com9 and lpt1 to lpt9. "com0" and "com10" are ordinary names.
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}

// Why a "/"-separated relative destination cannot be a Windows file name;
// empty when it can.
std::string windows_name_problem(const std::string& destination) {
    if (destination.find(':') != std::string::npos)
        return "asset destination must not hold a drive letter or a colon on Windows";
    if (!valid_utf8(destination))
        return "asset destination '" + destination + "' is not valid UTF-8, which Windows file names need";
    for (const fs::path& component : fs::path(destination)) {
        const std::string name = component.string();
        if (reserved_windows_name(name))
            return "asset destination uses the reserved Windows device name '" + name + "'";
        // "." and ".." end in a dot but are path steps, not names. Whether they leave the folder
        // is decided after the path is resolved.
        if (!name.empty() && name != "." && name != ".." && (name.back() == '.' || name.back() == ' '))
            return "asset destination '" + destination + "' has a name ending in a dot or a space, which Windows drops";
    }
    return "";
}

// A file beside `destination` whose name differs from it only in case.
std::string case_collision(const fs::path& destination) {
    const std::string name = destination.filename().string(), lower = lower_ascii(name);
    std::error_code error;
    // A folder that cannot be listed ends the loop and counts as having no collision.
    for (fs::directory_iterator it(destination.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const std::string other = it->path().filename().string();
        if (other != name && lower_ascii(other) == lower) return it->path().string();
    }
    return "";
}

} // namespace

// Works on the text of the paths alone and follows no symbolic links, so callers resolve both
// paths first where links matter. With base /out, /out/data/b.ogg gives "data/b.ogg", while
// /up.ogg becomes "../up.ogg" and so gives "".
std::string path_inside(const fs::path& base, const fs::path& path) {
    fs::path relative = path.lexically_relative(base);
    if (relative.empty() || relative == ".") return "";
    for (const fs::path& part : relative)
        if (part == "..") return "";
    return relative.generic_string();
}

void check_assets(const std::vector<AssetSpec>& specs, const fs::path& absolute_script,
                  const fs::path& resolved_staging, const fs::path& executable, bool windows,
                  std::vector<AssetCopy>& copies, std::vector<Diagnostic>& diagnostics) {
    // Form in which destinations are compared. On Windows "A.ogg" and "a.ogg" share one key; only
    // ASCII letters are folded.
    auto key = [windows](const fs::path& path) {
        return windows ? lower_ascii(path.generic_string()) : path.generic_string();
    };
    std::map<std::string, fs::path> destinations;
    for (const AssetSpec& spec : specs) {
        auto fail = [&](const std::string& message) {
            diagnostics.push_back(spec_error(spec.declaring_file, spec.line, message));
        };
        std::string text = trim(spec.argument);
        // An optional "$" and the quotes are removed before the split, since the quotes enclose
        // source and destination together. `$ "b.ogg;data/b.ogg"` yields source b.ogg and
        // destination data/b.ogg.
        if (!text.empty() && text[0] == '$') text = trim(text.substr(1));
        text = unquote(text);
        size_t semicolon = text.find(';');
        std::string source_text = trim(text.substr(0, semicolon));
        std::string destination_text = semicolon == std::string::npos ? "" : trim(text.substr(semicolon + 1));
        if (source_text.find('"') != std::string::npos || destination_text.find('"') != std::string::npos) {
            fail("invalid asset path specification");
            continue;
        }
        std::error_code error;
        // Sources are relative to the folder of the main script, even when another file declares
        // the asset. An absolute source replaces that folder.
        fs::path source = fs::absolute(absolute_script.parent_path() / source_text, error).lexically_normal();
        if (error) {
            fail("unable to resolve asset source path");
            continue;
        }
        if (destination_text.empty()) destination_text = fs::path(source_text).filename().string();
        // Must come before the checks below, which split names at "/" only.
        if (windows) std::replace(destination_text.begin(), destination_text.end(), '\\', '/');
        if (destination_text.empty() || fs::path(destination_text).is_absolute()) {
            fail("asset destination must be relative to the output directory");
            continue;
        }
        if (const std::string problem = windows ? windows_name_problem(destination_text) : ""; !problem.empty()) {
            fail(problem);
            continue;
        }
        // Resolves links in the existing part of the path and folds "..", which the textual test
        // in `path_inside` depends on. "../up.ogg" ends outside the folder, and "." ends at the
        // folder itself; both give an empty relative path and are refused.
        fs::path destination = fs::weakly_canonical(resolved_staging / destination_text, error);
        if (error || path_inside(resolved_staging, destination).empty()) {
            fail("asset destination escapes the output directory");
            continue;
        }
        if (!fs::is_regular_file(source, error)) {
            fail("unable to locate asset '" + source_text + "'");
            continue;
        }
        if (key(destination) == key(executable)) {
            fail("asset destination replaces the native executable");
            continue;
        }
        // The first request for a destination claims it. Repeating it with the same source is
        // accepted but adds no second copy, while a different source is an error.
        auto [known, added] = destinations.emplace(key(destination), source);
        if (!added && known->second != source) {
            fail("multiple assets target the same output path");
            continue;
        }
        if (added) copies.push_back({source, destination});
    }
}

void check_embedded_packs(const std::vector<EmbeddedPackSpec>& specs, std::vector<EmbeddedPack>& packs,
                          std::vector<Diagnostic>& diagnostics) {
    for (const EmbeddedPackSpec& spec : specs) {
        auto fail = [&](const std::string& message) {
            diagnostics.push_back(spec_error(spec.declaring_file, spec.line, message));
        };
        std::string text = unquote(trim(spec.argument));
        if (text.empty() || text.find('"') != std::string::npos) {
            fail("invalid embedded pack path");
            continue;
        }
        std::error_code error;
        fs::path declaring = fs::absolute(spec.declaring_file, error);
        if (error) {
            fail("unable to resolve embedded pack declaring file");
            continue;
        }
        // Unlike assets, packs are looked up from the folder of the file that declares them.
        fs::path path = fs::absolute(declaring.parent_path() / text, error).lexically_normal();
        if (error || !fs::is_regular_file(path, error)) {
            fail("unable to locate embedded pack '" + text + "'");
            continue;
        }
        // A pack is known by its file name alone, so packs/a/data.pack and packs/b/data.pack
        // clash. The first one is kept.
        std::string name = fs::path(text).filename().string();
        bool duplicate = false;
        for (const EmbeddedPack& pack : packs) duplicate = duplicate || pack.name == name;
        if (duplicate) {
            fail("duplicate embedded pack name '" + name + "'");
            continue;
        }
        packs.push_back({path, name});
    }
}

namespace {

// Copies one asset, or confirms that the file already at the destination is the same. The file
// system calls without an error code throw, and `copy_assets` turns that into a failed result.
Result<void> copy_asset(const AssetCopy& copy, const fs::path& resolved_staging, bool windows) {
    if (!fs::exists(copy.destination)) {
        const std::string relative = path_inside(resolved_staging, fs::absolute(copy.destination));
        if (relative.empty()) return fail("asset destination is outside the output directory");
        if (const Result<fs::path> held = output_file(resolved_staging, relative); !held) return fail(held.error());
        // Looked for only while the exact name is still free; a file with that exact name is
        // compared by content instead.
        if (const std::string other = windows ? case_collision(copy.destination) : ""; !other.empty())
            return fail("asset destination " + copy.destination.string() + " and " + other +
                        " are one file on Windows, whose file names ignore case");
        return copy_into_place(copy.source, copy.destination);
    }
    std::error_code error;
    // Source and destination may be one and the same file, through a link for instance, and then
    // there is nothing to compare.
    if (fs::equivalent(copy.source, copy.destination, error)) return {};
    // Different sizes settle the question without reading either file.
    if (fs::file_size(copy.source) != fs::file_size(copy.destination))
        return fail("asset destination already exists with different content: " + copy.destination.string());
    const Result<bool> same = same_content(copy.source, copy.destination);
    if (!same) return fail(same.error());
    if (!*same) return fail("asset destination already exists with different content: " + copy.destination.string());
    return {};
}

} // namespace

Result<void> copy_assets(const std::vector<AssetCopy>& copies, const fs::path& resolved_staging, bool windows) {
    // Assets copied before a failure stay in the staging folder.
    try {
        for (const AssetCopy& copy : copies)
            if (Result<void> copied = copy_asset(copy, resolved_staging, windows); !copied) return copied;
    } catch (const fs::filesystem_error& failure) {
        return fail(file_failure(failure));
    }
    return {};
}

} // namespace ZOQ::Compiler
