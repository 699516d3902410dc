#include "driver/package/pe_imports.h"

#include "base/ascii_case.h"
#include "driver/phases/tool_processes.h"
#include "driver/package/archive_entries.h"

#include <stdexcept>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t pe_signature = 17744; // "PE\0\0"

// The little-endian value at offset; the caller checks the bounds.
uint32_t u32_at(const std::string& image, uint64_t offset) {
    const auto* p = reinterpret_cast<const uint8_t*>(image.data() + offset);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct PeImage {
    std::string bytes;
    std::string path;

    [[noreturn]] void fail(const char* message) const { throw std::runtime_error(std::string(message) + ": " + path); }

    uint32_t u32(uint64_t offset) const {
        if (offset + 4 > bytes.size()) fail("truncated native executable");
        return u32_at(bytes, offset);
    }
    uint16_t u16(uint64_t offset) const {
        if (offset + 2 > bytes.size()) fail("truncated native executable");
        return uint16_t(uint8_t(bytes[offset]) | uint8_t(bytes[offset + 1]) << 8);
    }
};

uint32_t rva_to_file_offset(const PeImage& image, uint32_t sections, uint64_t section_table, uint32_t rva) {
    for (uint32_t i = 0; i < sections; ++i) {
        uint64_t header = section_table + uint64_t(i) * 40;
        uint32_t virtual_size = image.u32(header + 8);
        uint32_t virtual_address = image.u32(header + 12);
        uint32_t raw_size = image.u32(header + 16);
        uint32_t raw_pointer = image.u32(header + 20);
        uint64_t extent = uint64_t(virtual_address) + std::max(virtual_size, raw_size);
        if (virtual_address <= rva && rva < extent) return rva - virtual_address + raw_pointer;
    }
    image.fail("invalid native executable import table");
}

} // namespace

namespace {

// Raises std::runtime_error on a malformed file.
std::vector<std::string> imports_of(const fs::path& path) {
    PeImage image;
    image.path = path.string();
    read_whole_file(path, image.bytes);
    if (image.bytes.size() < 64 || image.bytes.compare(0, 2, "MZ") != 0) image.fail("invalid native executable header");
    uint32_t pe = image.u32(60);
    if (image.u32(pe) != pe_signature) image.fail("invalid native executable signature");
    uint32_t sections = image.u16(uint64_t(pe) + 6);
    uint32_t optional_size = image.u16(uint64_t(pe) + 20);
    uint16_t magic = image.u16(uint64_t(pe) + 24);
    uint32_t import_rva = image.u32(uint64_t(pe) + 128 + (magic == 0x20B ? 16 : 0));
    std::vector<std::string> names;
    if (import_rva == 0) return names;
    uint64_t section_table = uint64_t(pe) + 24 + optional_size;
    uint64_t descriptor = rva_to_file_offset(image, sections, section_table, import_rva);
    for (;; descriptor += 20) {
        uint32_t name_rva = image.u32(descriptor + 12);
        if (name_rva == 0) break;
        uint64_t name_offset = rva_to_file_offset(image, sections, section_table, name_rva);
        size_t end = name_offset < image.bytes.size() ? image.bytes.find('\0', name_offset) : std::string::npos;
        if (end == std::string::npos) image.fail("invalid native executable import name");
        names.push_back(image.bytes.substr(name_offset, end - name_offset));
    }
    return names;
}

} // namespace

Result<std::vector<std::string>> read_pe_imports(const fs::path& path) {
    try {
        return imports_of(path);
    } catch (const std::runtime_error& failure) {
        return fail(failure.what());
    }
}

Result<void> bundle_imported_libraries(const fs::path& executable, const std::map<std::string, fs::path>& libraries,
                                       std::set<std::string>& done, const fs::path& staging_folder) {
    const Result<std::vector<std::string>> imports = read_pe_imports(executable);
    if (!imports) return fail(imports.error());
    for (const std::string& stored : *imports) {
        const std::string name = lower_ascii(stored);
        auto library = libraries.find(name);
        if (library == libraries.end() || !done.insert(name).second) continue;
        copy_file_unless_same(library->second, staging_folder, "lib" / library->second.filename());
        if (Result<void> bundled = bundle_imported_libraries(library->second, libraries, done, staging_folder);
            !bundled)
            return bundled;
    }
    return {};
}

} // namespace ZOQ::Compiler
