#include "native/toolchain_location.h"

#include "native/compiler_cache.h"
#include "native/toolchain_pack.h"

#include <Poco/Util/Application.h>
#include <fstream>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

fs::path executable_directory() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) return self.parent_path();
    try {
        const std::string path = Poco::Util::Application::instance().config().getString("application.path", "");
        if (!path.empty()) return fs::path(path).parent_path();
    } catch (const Poco::Exception&) {
        // no application object
    }
    return fs::current_path();
}

fs::path find_target_component(const fs::path& tool_directory, const TargetInfo& target) {
    const std::string folder = target_lib_directory_name(target);
    const std::string file = target_name(target) + ".zoqtarget";
    for (const fs::path& candidate :
         {tool_directory / folder / file, tool_directory.parent_path() / "release" / folder / file,
          tool_directory.parent_path() / folder / file}) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) return candidate;
    }
    return {};
}

namespace {

fs::path runtime_folder(const fs::path& driver, const TargetInfo& target) {
    return driver.parent_path().parent_path() / "zoq" / target_name(target) / "lib";
}

} // namespace

Result<TargetToolchain> find_target_toolchain(const fs::path& tool_directory, const TargetInfo& target) {
    if (!has_embedded_toolchain()) return fail("this ZOQ executable does not carry the native toolchain");
    const Result<std::vector<fs::path>> roots = cache_root_candidates();
    if (!roots) return fail(roots.error());
    Result<fs::path> toolchain = fail(no_cache_root);
    for (const fs::path& root : *roots) {
        toolchain = install_toolchain(root);
        if (toolchain) break;
    }
    if (!toolchain) return fail(toolchain.error());
    TargetToolchain found{*toolchain / "bin" / (target_triple(target) + "-clang++"), ""};
    if (target.os == os_android) {
        const fs::path component = find_target_component(tool_directory, target);
        if (!component.empty()) {
            Result<std::string> merged = extract_target_component(*toolchain, component);
            if (!merged) return fail(merged.error());
            found.component_id = std::move(*merged);
        }
    }
    std::error_code error;
    if (!fs::is_regular_file(*toolchain / "zoq" / target_name(target) / "lib" / "link.txt", error))
        return fail("this ZOQ build cannot compile for " + target_name(target) +
                    " (its toolchain does not include that target)");
    return found;
}

Result<void> target_toolchain_available(const TargetInfo& target) {
    const Result<TargetToolchain> toolchain = find_target_toolchain(executable_directory(), target);
    if (!toolchain) return fail(toolchain.error());
    return {};
}

Result<fs::path> target_runtime_directory(const TargetInfo& target) {
    const Result<TargetToolchain> toolchain = find_target_toolchain(executable_directory(), target);
    if (!toolchain) return fail(toolchain.error());
    return toolchain->driver.parent_path().parent_path() / "zoq" / target_name(target);
}

std::vector<std::string> runtime_link_arguments(const fs::path& driver, const TargetInfo& target) {
    if (driver.filename().string().find("clang") == std::string::npos) return {};
    const fs::path folder = runtime_folder(driver, target);
    std::ifstream in(folder / "link.txt", std::ios::binary);
    if (!in) return {};
    const std::string libdir = folder.generic_string();
    std::vector<std::string> arguments = {"-L" + libdir};
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        for (size_t at = line.find("$LIBDIR"); at != std::string::npos; at = line.find("$LIBDIR", at + libdir.size()))
            line.replace(at, 7, libdir);
        arguments.push_back(line);
    }
    return arguments;
}

} // namespace ZOQ::Compiler
