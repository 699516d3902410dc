/*
 * Fills a cache folder with the SDK's built-in texts and the plugin API headers, under a name
 * derived from those inputs, so that equal inputs share one folder. materialize_sdk builds the
 * key, returns early when the folder is complete and undamaged, and otherwise takes a named mutex,
 * looks again and writes. The writing order matters: texts, plugin headers, the plugin include
 * file, the manifest, and last the ".complete" mark by which later calls recognise a finished
 * folder. Failures come back as Result values that carry a message.
 */
#include "native/sdk_materialization.h"

#include "native/content_hash.h"
#include "native/folder_use.h"
#include "native/named_mutex.h"
#include "native/toolchain_manifest.h"
#include "registry/sdk_texts.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

const std::string& sdk_fingerprint() {
    // Computed on the first call and kept for the life of the process; a function-local static is
    // initialised once even when several threads arrive together.
    static const std::string fingerprint = [] {
        ContentHash hash;
        // The separator makes the borders between texts count: "ab" then "c" hashes differently
        // from "a" then "bc".
        const char separator = static_cast<char>(0xff);
        for (const SdkText& text : sdk_texts()) {
            hash.add(text.bytes);
            hash.add(&separator, 1);
        }
        return hash.text();
    }();
    return fingerprint;
}

namespace {

// Uses each header's name, path, size and modification time, not its bytes, so a finished folder
// is found without reading the headers. Touching a header or changing the order of the list
// therefore gives another key.
std::string plugin_hash(const std::string& include_text, const std::vector<PluginApiHeader>& headers) {
    std::string key = include_text;
    for (const PluginApiHeader& header : headers) {
        std::error_code size_error, time_error;
        const uintmax_t size = fs::file_size(header.source, size_error);
        const auto time = fs::last_write_time(header.source, time_error);
        const int64_t nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
        key += "|" + header.name + "|" + header.source.string() + "|";
        // A size or time that cannot be read is replaced by an extreme value, so a missing header
        // still yields a key; the error is reported later, when write_sdk_folder opens the header.
        key += (size_error ? std::to_string(std::numeric_limits<uint64_t>::max()) : std::to_string(size)) + "|";
        key += time_error ? std::to_string(std::numeric_limits<int64_t>::min()) : std::to_string(nanoseconds);
    }
    return content_hash(key);
}

bool is_complete(const fs::path& root) {
    return fs::is_regular_file(root / ".complete"); // raises when the status cannot be read
}

// Writes the texts, the plugin headers and "api/zoq_plugins.hpp" with a
// manifest of them, then the completion mark.
Result<void> write_sdk_folder(const fs::path& root, const std::string& plugin_include_text,
                              const std::vector<PluginApiHeader>& headers) {
    std::vector<ManifestEntry> files;
    // Writes one file and records it for the manifest. The hash comes from the bytes in memory, so
    // the manifest states what was meant to be on disk.
    auto write = [&](const std::string& path, const std::string& bytes) -> Result<void> {
        if (Result<void> written = write_sdk_file(root / path, bytes.data(), bytes.size()); !written) return written;
        Result<ManifestEntry> entry = describe_installed_file(root, path, content_hash(bytes));
        if (!entry) return fail(entry.error());
        files.push_back(std::move(*entry));
        return {};
    };
    for (const SdkText& text : sdk_texts())
        if (Result<void> written = write(text.path, std::string(text.bytes)); !written) return written;
    // The folder exists by now, because writing the texts creates it.
    mark_folder_in_use(root);
    for (const PluginApiHeader& header : headers) {
        std::ifstream in(header.source, std::ios::binary);
        if (!in)
            return fail("unable to stage plugin API header '" + header.source.string() + "': " + std::strerror(errno));
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (Result<void> written = write("api/" + header.name, bytes); !written) return written;
    }
    Result<void> written =
        write("api/zoq_plugins.hpp", plugin_include_text.empty() ? "#pragma once\n" : plugin_include_text);
    // The manifest needs the full list of files, so it follows all of them. The mark comes last: a
    // run that stops earlier leaves a folder that is_complete rejects and the next call writes
    // over.
    if (written) written = write_toolchain_manifest(root, files);
    if (written) written = write_sdk_file(root / ".complete", "complete\n", 9);
    return written;
}

} // namespace

Result<fs::path> materialize_sdk(const fs::path& cache_root, const std::string& plugin_include_text,
                                 const std::vector<PluginApiHeader>& headers) {
    std::string key = sdk_fingerprint();
    // Without plugins the folder is "sdk-<fingerprint>"; with plugin text or headers it is
    // "sdk-<fingerprint>-<plugin hash>", so both kinds can stand side by side.
    if (!plugin_include_text.empty() || !headers.empty()) key += "-" + plugin_hash(plugin_include_text, headers);
    const fs::path root = cache_root / ("sdk-" + key);
    bool damaged = false;
    if (is_complete(root)) {
        mark_folder_in_use(root);
        if (is_complete(root)) { // not pruned before it was marked
            const std::optional<std::string> file = damage_of(root);
            if (!file) return root;
            std::cerr << "the SDK folder " << root.string() << " is damaged (" << damage_text(*file)
                      << "); writing it again\n";
            damaged = true;
        }
    }
    // The name contains the key, so only callers making the same folder wait for one another.
    const Result<NamedMutex> mutex = NamedMutex::acquire(cache_root, "zoq_sdk_" + key);
    if (!mutex) return fail(mutex.error());
    // Another process may have written it, or written it again, meanwhile.
    if (is_complete(root) && !(damaged && find_damaged_file(root))) {
        mark_folder_in_use(root);
        return root;
    }
    // What was built from damaged texts (precompiled headers, objects) goes too.
    if (damaged) {
        // Renaming takes the whole folder away from its final name in one step, before the slower
        // removal. The process id keeps the names used by different processes apart.
        const fs::path aside = root.string() + ".damaged" + std::to_string(::getpid());
        std::error_code error;
        fs::rename(root, aside, error);
        fs::remove_all(aside, error);
    }
    if (Result<void> written = write_sdk_folder(root, plugin_include_text, headers); !written)
        return fail(written.error());
    return root;
}

// Creates missing parent folders and replaces an existing file. The parent of a nested name such
// as "api/sub/dir/x.h" is made here too.
Result<void> write_sdk_file(const fs::path& path, const char* bytes, size_t size) {
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    if (code) return fail("unable to create internal SDK directory: " + code.message());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail("unable to create internal SDK file: " + path.string());
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    // fclose stands first in the condition so that the file is closed even after a short write.
    // Its result counts as well, since buffered bytes may reach the disk only then.
    if (std::fclose(file) != 0 || !written) return fail("unable to write internal SDK file: " + path.string());
    return {};
}

// Compares everything after the four characters of "api/", so texts below other folders, such as
// "native/", do not match.
bool is_sdk_header_name(const std::string& name) {
    for (const SdkText& text : sdk_texts())
        if (text.path.starts_with("api/") && text.path.substr(4) == name) return true;
    return false;
}

} // namespace ZOQ::Compiler
