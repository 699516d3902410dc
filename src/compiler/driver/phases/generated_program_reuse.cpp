// An unchanged build takes its generated C++ from the compiler cache: the key
// names everything that analysis and generation read, so a hit skips them.
#include "driver/phases/build_phases.h"

#include "base/build_info.h"
#include "native/compiler_cache.h"
#include "native/generated_program_cache.h"
#include "registry/compiler_options.h"

#include <algorithm>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// The file, size and time of the running executable, which holds the front
// and back end: a rebuilt tool generates anew.
std::string tool_identity() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return "";
    const uintmax_t size = fs::file_size(self, error);
    if (error) return "";
    const fs::file_time_type time = fs::last_write_time(self, error);
    if (error) return "";
    return self.string() + '\n' + std::to_string(size) + '\n' + std::to_string(time.time_since_epoch().count()) + '\n' +
           std::string(build_info.commit_hash);
}

// Every setting below `key`, in the order of the names.
void add_settings(const Poco::Util::AbstractConfiguration& config, const std::string& key, std::string& out) {
    if (config.hasProperty(key)) out += key + '=' + config.getRawString(key) + '\n';
    Poco::Util::AbstractConfiguration::Keys children;
    config.keys(key, children);
    std::sort(children.begin(), children.end());
    for (const std::string& child : children) add_settings(config, key + '.' + child, out);
}

// What the build's analysis and generation read beside the program text.
std::string generation_settings(const BuildRecords& build) {
    std::string out = tool_identity();
    if (out.empty()) return out;
    std::error_code error;
    out +=
        '\n' + fs::current_path(error).string() + '\n' + build.settings.script_path + '\n' + target_name(build.target);
    out += build.settings.release ? "\nrelease" : "\ndebug";
    out += build.source.console ? "\nconsole" : "\nwindow";
    out += build.settings.keep_cpp ? "\nkept C++" : "\nC++ not kept";
    out += build.source.preprocessed.no_auto_chdir ? "\nno auto chdir\n" : "\nauto chdir\n";
    out += std::to_string(build.source.glue_offset) + '\n';
    for (const char* family : {"application", "build", "compiler", "scripting"})
        add_settings(build.settings.config, family, out);
    const CompilerOptions& options = compiler_options();
    for (const EngineProperty& property : options.engine_properties)
        out += property.name + '=' + std::to_string(property.value) + '\n';
    for (const auto& [module, space] : options.module_namespaces) out += "namespace " + module + '=' + space + '\n';
    for (const std::string& plugin : build.source.requested_plugins) out += "plugin " + plugin + '\n';
    for (const std::string& file : build.source.preprocessed.lib_cpp_files) out += "lib_cpp " + file + '\n';
    return out;
}

std::string line_origins_text(const std::vector<LineOrigin>& origins) {
    std::string out;
    const std::string* file = nullptr;
    for (const LineOrigin& origin : origins) {
        if (!file || *file != origin.file.str()) out += '\0' + origin.file.str() + '\0';
        file = &origin.file.str();
        out += std::to_string(origin.line) + '\n';
    }
    return out;
}

} // namespace

bool reuse_generated_program(BuildRecords& build) {
    build.generation_key.clear();
    // Plugin interfaces and the stack measurement read files of the tool
    // folder that the key does not name.
    if (!build.source.plugin_interfaces.empty() || compiler_options().max_stack_size != 0) return false;
    const std::string settings = generation_settings(build);
    if (settings.empty()) return false;
    const Result<fs::path> root = compiler_cache_root();
    if (!root) return false;
    const std::string origins = line_origins_text(build.source.preprocessed.line_origins);
    std::vector<std::string_view> pieces = {settings, build.source.preprocessed.text, origins};
    pieces.push_back(build.generation.native_input.scripting_api_header);
    pieces.insert(pieces.end(), build.generation.native_input.scripting_api_units.begin(),
                  build.generation.native_input.scripting_api_units.end());
    build.generation_key = generation_key(pieces);
    const fs::path entry = generated_program_entry(*root, build.generation_key);
    // An Android build compiles the texts again for its other architectures.
    std::error_code error;
    if (!build.android() && load_linked_program(linked_program_entry(entry), build.native.linked) &&
        fs::is_regular_file(entry, error)) {
        fs::last_write_time(entry, fs::file_time_type::clock::now(), error);
        build.generation.texts_pending = true;
        return true;
    }
    build.native.linked = {};
    return load_generated_program(entry, build.generation.native_input);
}

bool load_pending_texts(BuildRecords& build) {
    build.generation.texts_pending = false;
    const Result<fs::path> root = compiler_cache_root();
    return root &&
           load_generated_program(generated_program_entry(*root, build.generation_key), build.generation.native_input);
}

namespace {

// The entry of the build's texts; empty when they are not kept.
fs::path generated_entry(const BuildRecords& build) {
    if (build.generation_key.empty()) return {};
    const Result<fs::path> root = compiler_cache_root();
    return root ? generated_program_entry(*root, build.generation_key) : fs::path();
}

} // namespace

bool keep_generated_texts(const BuildRecords& build) {
    const fs::path entry = generated_entry(build);
    if (entry.empty()) return false;
    store_generated_program(entry, build.generation.native_input);
    return true;
}

void keep_linked_program(const BuildRecords& build) {
    const fs::path entry = generated_entry(build);
    if (entry.empty()) return;
    store_linked_program(linked_program_entry(entry),
                         build.android() ? Linker::LinkedProgramRecord() : build.native.linked);
}

void forget_generated_texts(const BuildRecords& build) {
    const fs::path entry = generated_entry(build);
    if (entry.empty()) return;
    std::error_code ignored;
    fs::remove(entry, ignored);
    store_linked_program(linked_program_entry(entry), {});
}

} // namespace ZOQ::Compiler
