#pragma once

// Jars held in memory whole, and the class lookups of one generator run.

#include "android/class_file.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

struct JarEntry {
    int32_t method = 0;
    uint32_t compressed_size = 0;
    uint32_t local_header_offset = 0;
};

struct JarArchive {
    std::string bytes;
    std::map<std::string, JarEntry> entries;
};

using ClassPath = std::vector<std::unique_ptr<JarArchive>>;

// False when the file cannot be read or has no end-of-central-directory record.
bool open_jar(JarArchive& jar, const std::filesystem::path& path);
// The same over bytes already in jar.bytes (a jar inside an Android library).
bool read_jar_directory(JarArchive& jar);

// False when the entry is absent or its local header lies outside the file.
// Throws on corrupt deflate data.
bool read_jar_entry(const JarArchive& jar, const std::string& name, std::string& bytes);

// Opens every path in order; the failure names the first path that fails.
std::string open_class_path(const std::vector<std::filesystem::path>& paths, ClassPath& class_path);

// Lookups by internal name; records stay at their address while the index
// lives. With remember_misses, a class that no jar holds is not searched again.
struct ClassIndex {
    std::map<std::string, JavaClass> classes;
    std::set<std::string> missing;
    const ClassPath* class_path = nullptr;
    bool remember_misses = false;
};

const JavaClass* find_class(ClassIndex& index, const std::string& internal_name);

} // namespace ZOQ::Compiler
