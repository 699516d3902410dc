/*
 * Works out where a build's product and its staging folder go, from the script path and the
 * optional output name, and tells whether writing the product would overwrite the script. The
 * layout is computed once, and the other functions only read it. The file system is asked only
 * whether two paths are the same existing file.
 */
#include "driver/phases/output_layout.h"

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

static std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again. The pattern must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

static bool same_existing_file(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::exists(a, error) && fs::equivalent(a, b, error) && !error;
}

Result<OutputLayout> compute_output_layout(const std::string& script_path, const std::string& output_basename,
                                           const std::string& platform_word) {
    OutputLayout layout;
    layout.absolute_script = fs::absolute(script_path);
    layout.base_name = layout.absolute_script.stem().string();
    layout.output_parent = layout.absolute_script.parent_path();
    // Without an extension the stem is the whole file name: "/p/game" gives base name "game", the
    // script itself.
    layout.script_distinct = layout.absolute_script.has_extension();
    if (!output_basename.empty()) {
        fs::path named = replace_all(output_basename, "$platform", platform_word);
        if (named.is_relative()) named = layout.absolute_script.parent_path() / named;
        layout.base_name = named.filename().string();
        if (layout.base_name.empty() || layout.base_name == "." || layout.base_name == "..")
            return fail("build.output_basename '" + output_basename +
                        "' has no file name part to name the product (it ends in '/', '.' or '..')");
        layout.output_parent = named.parent_path();
        // An explicit name may reach the script through another spelling or a link, so files are
        // compared rather than strings.
        layout.script_distinct = !same_existing_file(layout.output_parent / layout.base_name, layout.absolute_script);
    }
    // A folder cannot take the name of the script file beside it: script "/p/game" gets
    // "/p/game_build", while "/p/game.zoq" gets "/p/game".
    layout.output_folder =
        layout.output_parent / (layout.script_distinct ? layout.base_name : layout.base_name + "_build");
    return layout;
}

fs::path staging_folder_for_mode(const OutputLayout& layout, int bundle_mode) {
    return bundle_mode == 0 ? layout.output_parent : layout.output_folder;
}

bool executable_replaces_script(const OutputLayout& layout, const fs::path& executable) {
    // The comparison by name also works when neither file exists; the second one catches links.
    return executable.lexically_normal() == layout.absolute_script.lexically_normal() ||
           same_existing_file(executable, layout.absolute_script);
}

} // namespace ZOQ::Compiler
