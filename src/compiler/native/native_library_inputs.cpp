#include "native/native_library_inputs.h"

#include "base/ascii_case.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

const char* const outside_library = "lib_cpp inputs must stay inside the ZOQ lib directory";

enum class InputKind { header, source, archive, object, shared_library, unsupported };

InputKind input_kind(const fs::path& path) {
    const std::string extension = lower_ascii(path.extension().string());
    auto among = [&](std::initializer_list<const char*> list) {
        return std::any_of(list.begin(), list.end(), [&](const char* e) { return extension == e; });
    };
    if (among({".h", ".hpp", ".hh", ".hxx", ".inc", ".inl", ".ipp", ".tpp"})) return InputKind::header;
    if (among({".cpp", ".cc", ".cxx", ".c", ".c++"})) return InputKind::source;
    if (among({".a", ".lib"})) return InputKind::archive;
    if (among({".o", ".obj"})) return InputKind::object;
    if (among({".dll", ".so", ".dylib"}) || path.filename().string().find(".so.") != std::string::npos)
        return InputKind::shared_library;
    return InputKind::unsupported;
}

Result<fs::path> checked_candidate(const std::string& entry, const fs::path& library_folder) {
    const fs::path relative(entry);
    const bool bad_text = entry.find_first_of("\\:\"\n") != std::string::npos;
    const bool climbs =
        std::any_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
    if (entry.empty() || relative.has_root_directory() || relative.has_root_name() || bad_text || climbs)
        return fail(outside_library);
    const fs::path root = fs::absolute(library_folder).lexically_normal();
    const fs::path candidate = (root / relative).lexically_normal();
    const fs::path inside = candidate.lexically_relative(root);
    if (inside.empty() || inside.begin()->string() == "..") return fail(outside_library);
    if (Result<void> unlinked = refuse_symbolic_links(candidate, "lib_cpp paths must not contain symbolic links");
        !unlinked)
        return fail(unlinked.error());
    if (!fs::is_regular_file(candidate))
        return fail("unable to locate lib_cpp input '" + entry + "' in the ZOQ lib directory");
    return candidate;
}

// The header fields that tell a target's shared library.
constexpr uint16_t elf_shared_object = 3; // ET_DYN
constexpr uint16_t elf_machine_x86_64 = 62, elf_machine_aarch64 = 183;
constexpr uint16_t pe_machine_x64 = 0x8664, pe_machine_arm64 = 0xAA64;
constexpr uint16_t pe_characteristic_dll = 0x2000;
constexpr uint32_t mach_o_magic_64 = 0xFEEDFACF;
constexpr uint32_t mach_o_cpu_x86_64 = 0x01000007, mach_o_cpu_arm64 = 0x0100000C;
constexpr uint32_t mach_o_dylib = 6; // MH_DYLIB

uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const unsigned char* p) { return u16(p) | (static_cast<uint32_t>(u16(p + 2)) << 16); }

bool coff_machine(uint16_t machine) {
    // i386, ARM, ARM Thumb-2, x64, ARM64EC, ARM64
    for (uint16_t known :
         std::initializer_list<uint16_t>{0x14C, 0x1C0, 0x1C4, pe_machine_x64, 0xA641, pe_machine_arm64})
        if (machine == known) return true;
    return false;
}

// A member that starts like a COFF object must hold its whole section table.
bool coff_member_fits(const std::string& head, uint64_t member_size) {
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    uint64_t table = 0, sections = 0;
    if (head.size() >= 20 && coff_machine(u16(p)) && u16(p + 2) != 0) {
        sections = u16(p + 2);
        table = 20 + u16(p + 16);
    } else if (head.size() >= 56 && u16(p) == 0 && u16(p + 2) == 0xFFFF && u16(p + 4) > 1 && coff_machine(u16(p + 6)) &&
               u32(p + 44) != 0) {
        sections = u32(p + 44);
        table = 56;
    } else {
        return true;
    }
    // Each header's first eight bytes must be readable within the member.
    return table + (sections - 1) * 40 + 8 <= member_size;
}

} // namespace

Result<void> refuse_symbolic_links(const fs::path& path, const char* message) {
    for (fs::path at = path;; at = at.parent_path()) {
        if (fs::is_symlink(fs::symlink_status(at))) return fail(message);
        if (at.parent_path() == at || at.parent_path().empty()) return {};
    }
}

bool is_valid_archive(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic(8, '\0');
    if (!in.read(magic.data(), 8) || magic != "!<arch>\n") return false;
    const uint64_t file_size = fs::file_size(path);
    uint64_t offset = 8;
    while (offset < file_size) {
        std::string header(60, '\0');
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(header.data(), 60) || header.substr(58, 2) != "`\n") return false;
        std::string size_field = header.substr(48, 10);
        size_field.erase(size_field.find_last_not_of(' ') + 1);
        if (size_field.empty() || size_field.find_first_not_of("0123456789") != std::string::npos) return false;
        const uint64_t size = std::stoull(size_field);
        if (size > file_size - offset - 60) return false;
        const std::string name = header.substr(0, 16);
        if (name.find_first_not_of("/ ") != std::string::npos) {
            std::string head(std::min<uint64_t>(size, 4096), '\0');
            if (!in.read(head.data(), static_cast<std::streamsize>(head.size()))) return false;
            if (!coff_member_fits(head, size)) return false;
        }
        offset += 60 + size;
        offset += offset % 2;
    }
    return offset == file_size;
}

bool is_target_shared_library(const fs::path& path, const TargetInfo& target) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 64> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), 64)) return false;
    const bool arm64 = target.arch == arch_arm64;
    const unsigned char* p = head.data();
    switch (target.format) {
    case format_elf:
        return p[0] == 0x7F && p[1] == 'E' && p[2] == 'L' && p[3] == 'F' && p[4] == 2 && p[5] == 1 &&
               u16(p + 16) == elf_shared_object && u16(p + 18) == (arm64 ? elf_machine_aarch64 : elf_machine_x86_64);
    case format_pe_coff: {
        if (p[0] != 'M' || p[1] != 'Z') return false;
        const uint32_t pe = u32(p + 60);
        if (pe < 64 || fs::file_size(path) < uint64_t{pe} + 24) return false;
        std::array<unsigned char, 24> header{};
        in.seekg(pe);
        if (!in.read(reinterpret_cast<char*>(header.data()), 24)) return false;
        const unsigned char* h = header.data();
        return h[0] == 'P' && h[1] == 'E' && h[2] == 0 && h[3] == 0 &&
               u16(h + 4) == (arm64 ? pe_machine_arm64 : pe_machine_x64) && (u16(h + 22) & pe_characteristic_dll);
    }
    case format_mach_o:
        return u32(p) == mach_o_magic_64 && u32(p + 4) == (arm64 ? mach_o_cpu_arm64 : mach_o_cpu_x86_64) &&
               u32(p + 12) == mach_o_dylib;
    default:
        return false;
    }
}

Result<NativeLibraryInputs> classify_lib_cpp_inputs(const std::vector<std::string>& entries,
                                                    const fs::path& library_folder, const TargetInfo& target) {
    NativeLibraryInputs inputs;
    for (const std::string& entry : entries) {
        const Result<fs::path> checked = checked_candidate(entry, library_folder);
        if (!checked) return fail("error: " + checked.error());
        const fs::path& candidate = *checked;
        switch (input_kind(candidate)) {
        case InputKind::header:
            inputs.include_text += "#include \"" + candidate.generic_string() + "\"\n";
            break;
        case InputKind::source:
            inputs.sources.push_back(candidate);
            break;
        case InputKind::archive:
            if (!is_valid_archive(candidate))
                return fail("error: lib_cpp requires a valid static or import archive: '" + entry + "'");
            inputs.link_inputs.push_back(candidate);
            break;
        case InputKind::object:
            inputs.link_inputs.push_back(candidate);
            break;
        case InputKind::shared_library:
            if (!is_target_shared_library(candidate, target))
                return fail("error: lib_cpp native shared library is invalid or does not match " + target_name(target) +
                            ": '" + entry + "'");
            inputs.link_inputs.push_back(candidate);
            inputs.shared_libraries.push_back(candidate);
            break;
        case InputKind::unsupported:
            return fail("error: unsupported lib_cpp input '" + entry +
                        "'; use a header, C/C++ source, object, archive or shared library");
        }
    }
    if (!inputs.include_text.empty()) inputs.include_text = "#include \"api/zoq.hpp\"\n" + inputs.include_text;
    return inputs;
}

std::vector<fs::path> plugin_manifest_folders(const fs::path& tool_folder, const std::string& library_folder_name) {
    return {tool_folder / library_folder_name, tool_folder.parent_path() / "release" / library_folder_name,
            tool_folder.parent_path() / library_folder_name};
}

namespace {

// The regular files below a plugin's include folder, sorted by their names.
Result<void> include_folder_headers(const PluginManifest& manifest, std::vector<PluginApiHeader>& headers) {
    const fs::path folder = manifest.folder / manifest.include;
    if (!fs::is_directory(folder))
        return fail("error: plugin '" + manifest.name + "' declares missing include folder '" + manifest.include + "'");
    std::vector<PluginApiHeader> found;
    std::error_code walk_error;
    for (fs::recursive_directory_iterator it(folder, walk_error), end; !walk_error && it != end;
         it.increment(walk_error)) {
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status))
            return fail("error: plugin '" + manifest.name + "' include folder contains a link: " + it->path().string());
        if (fs::is_regular_file(status))
            found.push_back({it->path(), it->path().lexically_relative(folder).generic_string()});
    }
    if (walk_error)
        return fail("error: unable to read the include folder of plugin '" + manifest.name +
                    "': " + walk_error.message());
    std::sort(found.begin(), found.end(),
              [](const PluginApiHeader& a, const PluginApiHeader& b) { return a.name < b.name; });
    headers.insert(headers.end(), found.begin(), found.end());
    return {};
}

} // namespace

Result<void> check_requested_plugins(const std::vector<std::string>& plugins,
                                     const std::vector<PluginManifest>& manifests, NativeLibraryInputs& inputs) {
    if (!plugins.empty()) inputs.plugin_include_text = "#pragma once\n";
    for (const std::string& name : plugins) {
        const PluginManifest* manifest = find_plugin_manifest(manifests, name);
        if (!manifest)
            return fail("error: plugin '" + name + "' has no integrated DLL or manifest in the ZOQ lib directory");
        if (!manifest->import_library.empty())
            inputs.link_inputs.push_back(manifest->folder / manifest->import_library);
        if (manifest->header.empty()) continue;
        if (!is_sdk_header_name(manifest->header)) {
            const fs::path header = manifest->folder / manifest->header;
            if (!fs::is_regular_file(header))
                return fail("error: plugin '" + manifest->name + "' declares missing API header '" + manifest->header +
                            "'");
            inputs.plugin_headers.push_back({header, manifest->header});
            if (!manifest->include.empty())
                if (Result<void> included = include_folder_headers(*manifest, inputs.plugin_headers); !included)
                    return included;
        }
        inputs.plugin_include_text += "#include \"" + manifest->header + "\"\n";
    }
    return {};
}

} // namespace ZOQ::Compiler
