/*
 * Reads zip-format jars that are held whole in memory and answers class lookups over an ordered
 * list of them. open_jar loads the bytes, read_jar_directory fills entries from the central
 * directory, and read_jar_entry later uses one of those records to cut out a file's data and
 * inflate it if needed. find_class asks the jars in class path order and keeps parsed classes in
 * the index, so the first jar with a matching entry decides.
 */
#include "android/jar_archive.h"

#include "android/raw_inflate.h"

#include <fstream>
#include <sstream>

namespace ZOQ::Compiler {

namespace {

uint32_t le16(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

uint32_t le32(const std::string& bytes, size_t at) { return le16(bytes, at) | le16(bytes, at + 2) << 16; }

} // namespace

bool read_jar_directory(JarArchive& jar) {
    const std::string& bytes = jar.bytes;
    if (bytes.size() < 4) return false;
    size_t end_record = bytes.size() - 4;
    // The record ends in a comment of variable length, so the search runs backwards from the last
    // four bytes to the start.
    while (le32(bytes, end_record) != 0x06054b50) {
        if (end_record == 0) return false;
        --end_record;
    }
    if (bytes.size() - end_record < 22) return false;
    const uint32_t count = le16(bytes, end_record + 10);
    size_t offset = le32(bytes, end_record + 16);
    for (uint32_t entry = 0; entry < count; ++entry) {
        // A directory cut short keeps the entries read so far and still counts as success.
        if (offset > bytes.size() || bytes.size() - offset < 46) break;
        const size_t name_length = le16(bytes, offset + 28);
        JarEntry record{static_cast<int32_t>(le16(bytes, offset + 10)), le32(bytes, offset + 20),
                        le32(bytes, offset + 42)};
        jar.entries[bytes.substr(offset + 46, name_length)] = record;
        offset += 46 + name_length + le16(bytes, offset + 30) + le16(bytes, offset + 32);
    }
    return true;
}

bool open_jar(JarArchive& jar, const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) return false;
    jar.bytes = std::move(content).str();
    return read_jar_directory(jar);
}

bool read_jar_entry(const JarArchive& jar, const std::string& name, std::string& bytes) {
    const auto found = jar.entries.find(name);
    if (found == jar.entries.end()) return false;
    const JarEntry& entry = found->second;
    const std::string& data = jar.bytes;
    if (size_t(entry.local_header_offset) + 30 > data.size()) return false;
    // The name and extra lengths come from the local header, since its extra field may differ from
    // the directory's; with lengths 9 and 4 and a header at 100, the data starts at 143.
    const size_t start = size_t(entry.local_header_offset) + 30 + le16(data, entry.local_header_offset + 26) +
                         le16(data, entry.local_header_offset + 28);
    if (start > data.size()) return false;
    const std::string_view compressed = std::string_view(data).substr(start, entry.compressed_size);
    bytes = entry.method == 0 ? std::string(compressed) : raw_inflate(compressed);
    return true;
}

std::string open_class_path(const std::vector<std::filesystem::path>& paths, ClassPath& class_path) {
    for (const auto& path : paths) {
        auto jar = std::make_unique<JarArchive>();
        if (!open_jar(*jar, path)) return "unable to read the class path " + path.string();
        class_path.push_back(std::move(jar));
    }
    return {};
}

const JavaClass* find_class(ClassIndex& index, const std::string& internal_name) {
    if (const auto found = index.classes.find(internal_name); found != index.classes.end()) return &found->second;
    if (index.missing.contains(internal_name)) return nullptr;
    std::string bytes;
    for (const auto& jar : *index.class_path) {
        if (!read_jar_entry(*jar, internal_name + ".class", bytes)) continue;
        JavaClass java_class;
        // A class file that fails to parse ends the search: later jars are not tried, and the name
        // joins missing when misses are remembered.
        if (!read_class_file(bytes, java_class)) break;
        return &index.classes.emplace(internal_name, std::move(java_class)).first->second;
    }
    if (index.remember_misses) index.missing.insert(internal_name);
    return nullptr;
}

} // namespace ZOQ::Compiler
