/*
 * Keeps linked executables in a folder so that a link with the same inputs can be answered by a
 * copy. The key is a BLAKE3 hash over the argument list, and it names two files: the executable
 * and a stamp recording that executable's size and modification time. A lookup trusts the
 * executable only while it still matches its stamp. An empty key means the link can't be cached,
 * and both lookup and store then do nothing.
 */
#include "native/link_cache.h"

#include "native/cache_store.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/Support/BLAKE3.h>
#include <llvm/Support/MemoryBuffer.h>

#include <fstream>
#include <functional>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// Compares normalised text only, so symbolic links are not resolved. The added slash keeps
// /a/cache2/x from counting as inside /a/cache.
bool inside(const fs::path& path, const fs::path& folder) {
    const std::string text = path.lexically_normal().string(), prefix = folder.lexically_normal().string() + "/";
    return text.starts_with(prefix);
}

// False when the file cannot be read.
bool add_file(llvm::BLAKE3& digest, const fs::path& path) {
    llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>> file = llvm::MemoryBuffer::getFile(path.string(), false, false);
    if (!file) return false;
    digest.update(llvm::arrayRefFromStringRef((*file)->getBuffer()));
    return true;
}

void add_text(llvm::BLAKE3& digest, llvm::StringRef text) { digest.update(llvm::arrayRefFromStringRef(text)); }

fs::path executable_file(const fs::path& folder, const std::string& key) { return folder / (key + ".bin"); }
fs::path stamp_file(const fs::path& folder, const std::string& key) { return folder / (key + ".link"); }

// The size and modification time of a file as one line of text; empty when it is not a regular file.
std::string file_stamp(const fs::path& path) {
    // symlink_status does not follow links, so a symbolic link gives an empty stamp even when it
    // points to a regular file.
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error))) return "";
    const uintmax_t size = fs::file_size(path, error);
    if (error) return "";
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error) return "";
    return std::to_string(size) + " " + std::to_string(time.time_since_epoch().count());
}

// A missing or unreadable file gives an empty line, which the lookup takes as a miss.
std::string read_line(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

// Argument order counts. An option -s is hashed as its text and a zero byte; an object file as a 1
// byte, its contents and a zero byte, leaving its path out.
std::string link_cache_key(const std::vector<std::string>& arguments, const std::vector<fs::path>& content_named) {
    llvm::BLAKE3 digest;
    const char separator = 0, content = 1;
    for (const std::string& argument : arguments) {
        std::error_code error;
        bool by_name = argument.empty() || argument[0] == '-' || !fs::is_regular_file(argument, error);
        for (const fs::path& folder : content_named) by_name = by_name || inside(fs::absolute(argument), folder);
        if (by_name) {
            add_text(digest, argument);
        } else {
            // Objects of the build folder, whose name changes from build to build, and outside inputs.
            add_text(digest, llvm::StringRef(&content, 1));
            if (!add_file(digest, argument)) return ""; // an unreadable input: link again
        }
        add_text(digest, llvm::StringRef(&separator, 1));
    }
    return llvm::toHex(digest.final(), true);
}

bool reuse_linked_output(const fs::path& folder, const std::string& key, const fs::path& output) {
    if (key.empty()) return false;
    const fs::path executable = executable_file(folder, key), stamp = stamp_file(folder, key);
    const std::string recorded = read_line(stamp);
    if (recorded.empty() || recorded != file_stamp(executable)) return false;
    std::error_code error;
    if (!fs::copy_file(executable, output, fs::copy_options::overwrite_existing, error)) return false;
    // Only the stamp file's time is renewed: touching the executable would change the time its
    // stamp records, and the next lookup would miss. A failure here is ignored, as the output is
    // already in place.
    fs::last_write_time(stamp, fs::file_time_type::clock::now(), error);
    return true;
}

void store_linked_output(const fs::path& folder, const std::string& key, const fs::path& output) {
    if (key.empty()) return;
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path executable = executable_file(folder, key);
    if (!store_cache_file(executable, [&](const fs::path& temporary) {
            std::error_code copy_error;
            return fs::copy_file(output, temporary, copy_error);
        }))
        return;
    // Taken from the stored copy, not from `output`, whose modification time may differ. Writing
    // the stamp last means an interrupted store leaves no stamp matching the new executable.
    const std::string stamp = file_stamp(executable);
    if (stamp.empty()) return;
    store_cache_file(stamp_file(folder, key), [&](const fs::path& temporary) {
        std::ofstream out(temporary, std::ios::binary);
        out << stamp << '\n';
        // Flushing first lets a failed write show up in the result.
        return static_cast<bool>(out.flush());
    });
}

} // namespace ZOQ::Compiler
