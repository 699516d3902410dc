/*
 * Unpacks toolchain archives and installs them as folders named after their content. The archive
 * is decoded chunk by chunk, and a RecordWriter cuts the chunks into files and collects their
 * manifest entries. An installation is built in a staging folder beside the final one and put in
 * place by a rename, under a mutex named after the pack; a marker file tells a finished folder
 * from a leftover. Target components are decoded the same way but merged file by file into an
 * existing folder, whose manifest is then extended.
 */
#include "native/toolchain_pack.h"

#include "native/content_hash.h"
#include "native/folder_use.h"
#include "native/named_mutex.h"
#include "native/thread_budget.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <lzma.h>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <vector>

// Defined by the assembled pack object that the tool's executables link; absent
// (null) in programs without a pack.
extern "C" {
extern const char zoq_toolchain_pack_begin[] __attribute__((weak));
extern const char zoq_toolchain_pack_end[] __attribute__((weak));
extern const char zoq_toolchain_pack_identifier[] __attribute__((weak));
}

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

// Built on the first call and kept for the life of the process, so the reference stays valid.
// Without a linked pack both bytes and identifier are empty.
const ToolchainPack& embedded_toolchain_pack() {
    static const ToolchainPack pack = [] {
        ToolchainPack result;
        const char* begin = zoq_toolchain_pack_begin;
        const char* end = zoq_toolchain_pack_end;
        if (begin && end > begin) {
            result.bytes = std::string_view(begin, static_cast<size_t>(end - begin));
            // The packer stores the identifier beside the pack, which saves a pass
            // over its bytes in every process.
            result.identifier = zoq_toolchain_pack_identifier ? std::string(zoq_toolchain_pack_identifier, 16)
                                                              : content_hash(result.bytes);
        }
        return result;
    }();
    return pack;
}

bool has_embedded_toolchain() { return !embedded_toolchain_pack().bytes.empty(); }

namespace {

// Keeps files below the destination: joining an absolute path would replace the destination, and a
// ".." component would climb out of it. The two dots are searched for anywhere, so a plain name
// such as "a/b..c" is refused too.
bool valid_record_path(const std::string& path) {
    return !path.empty() && path.find("..") == std::string::npos && path.front() != '/';
}

// Writes decoded record bytes to files as they arrive.
class RecordWriter {
public:
    RecordWriter(const fs::path& destination, std::string& reason, std::vector<ManifestEntry>* files)
        : destination_(destination), reason_(reason), files_(files) {}

    // A state machine (path, size, content) that keeps its place between calls, because a chunk
    // may end in the middle of any of the three. On false the text is in reason_ and the caller
    // must stop feeding it.
    bool consume(const char* data, size_t size) {
        while (size > 0) {
            if (state_ == State::path) {
                const void* zero = std::memchr(data, 0, size);
                const size_t take = zero ? static_cast<const char*>(zero) - data : size;
                path_.append(data, take);
                data += take;
                size -= take;
                if (zero) {
                    ++data;
                    --size;
                    state_ = State::size;
                    size_bytes_ = 0;
                    remaining_ = 0;
                }
            } else if (state_ == State::size) {
                // Lowest byte first: 05 and seven zeros give 5, 00 01 and six zeros give 1 << 8 =
                // 256. The cast to unsigned char keeps bytes above 0x7f from being sign-extended.
                remaining_ |= static_cast<uint64_t>(static_cast<unsigned char>(*data)) << (8 * size_bytes_);
                ++data;
                --size;
                if (++size_bytes_ == 8 && !open_file()) return false;
            } else {
                // remaining_ is above zero here, since open_file finishes an empty file at once,
                // so each pass takes at least one byte. What is left of the chunk belongs to the
                // next record.
                const size_t take = remaining_ < size ? static_cast<size_t>(remaining_) : size;
                file_.write(data, static_cast<std::streamsize>(take));
                hash_.add(data, take);
                data += take;
                size -= take;
                remaining_ -= take;
                if (remaining_ == 0 && !close_file()) return false;
            }
        }
        return true;
    }

    // False only between two records, the one place where an archive may end.
    bool inside_record() const { return state_ != State::path || !path_.empty(); }

private:
    enum class State { path, size, content };

    bool open_file() {
        if (!valid_record_path(path_)) {
            reason_ = "the embedded toolchain archive contains an invalid path '" + path_ + "'";
            return false;
        }
        output_ = destination_ / path_;
        std::error_code ignored;
        fs::create_directories(output_.parent_path(), ignored);
        file_.open(output_, std::ios::binary | std::ios::trunc);
        if (!file_) {
            reason_ = "unable to write " + output_.string();
            return false;
        }
        state_ = State::content;
        hash_ = ContentHash();
        // consume closes a file after its last content byte, which an empty file never gets, so
        // that one is finished here.
        return remaining_ > 0 || close_file();
    }

    // Closing flushes the buffered bytes, and an earlier failed write leaves the stream failed, so
    // this one check covers every write to the file. The manifest entry comes after it because it
    // reads size and time from the disk.
    bool close_file() {
        file_.close();
        if (!file_) {
            reason_ = "unable to write " + output_.string();
            return false;
        }
        file_.clear();
        if (files_ && !record_file()) return false;
        path_.clear();
        state_ = State::path;
        return true;
    }

    bool record_file() {
        // Two spellings of one file must share an entry: "./a//b/c.txt" and "a/b/c.txt" both
        // become "a/b/c.txt".
        const std::string path = fs::path(path_).lexically_normal().generic_string();
        Result<ManifestEntry> entry = describe_installed_file(destination_, path, hash_.text());
        if (!entry) {
            reason_ = entry.error();
            return false;
        }
        // The size before the push is the index the new entry will get. A repeated path keeps its
        // first index and has its entry replaced, as the later record has overwritten the file.
        const auto [position, added] = positions_.emplace(path, files_->size());
        if (added)
            files_->push_back(std::move(*entry));
        else
            (*files_)[position->second] = std::move(*entry);
        return true;
    }

    fs::path destination_;
    std::string& reason_;
    std::vector<ManifestEntry>* files_;
    std::unordered_map<std::string, size_t> positions_;
    ContentHash hash_;
    State state_ = State::path;
    std::string path_;
    int size_bytes_ = 0;
    // Gathers the size first, then counts down the content bytes still to come.
    uint64_t remaining_ = 0;
    fs::path output_;
    std::ofstream file_;
};

} // namespace

// Nothing is removed on failure: files written before the damaged spot stay, and the installing
// callers below delete their staging folder themselves.
Result<void> extract_toolchain_archive(std::string_view pack, const fs::path& destination,
                                       std::vector<ManifestEntry>* files) {
    if (pack.size() < toolchain_pack_magic.size() ||
        pack.substr(0, toolchain_pack_magic.size()) != toolchain_pack_magic) {
        return fail("the embedded toolchain archive has an unknown format");
    }
    // One stream, no memory limit, no flags (no concatenated streams, the
    // stream's integrity check verified); the blocks that the packer wrote in
    // parallel are decoded in parallel.
    lzma_mt options{};
    const ThreadShares decoder_shares(3);
    // The added one keeps the count above zero, which the decoder would refuse.
    options.threads = decoder_shares.count() + 1;
    options.memlimit_threading = UINT64_MAX;
    options.memlimit_stop = UINT64_MAX;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder_mt(&stream, &options) != LZMA_OK) {
        return fail("unable to initialize the toolchain archive decoder");
    }
    std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> guard(&stream, lzma_end);
    std::vector<uint8_t> buffer(1 << 20);
    stream.next_in = reinterpret_cast<const uint8_t*>(pack.data()) + toolchain_pack_magic.size();
    stream.avail_in = pack.size() - toolchain_pack_magic.size();
    std::string reason;
    RecordWriter writer(destination, reason, files);
    for (;;) {
        stream.next_out = buffer.data();
        stream.avail_out = buffer.size();
        // All input is present from the start, so LZMA_FINISH fits every call and the loop only
        // empties the output buffer. A stream that is cut short ends in a decoder error.
        const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
        if (result != LZMA_OK && result != LZMA_STREAM_END) {
            return fail("the embedded toolchain archive is damaged (decoder error " + std::to_string(result) + ")");
        }
        // Consumed before the test for the end, as the call that reports the end can also deliver
        // the last bytes.
        if (!writer.consume(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out))
            return fail(reason);
        if (result == LZMA_STREAM_END) break;
    }
    // An intact xz stream can still stop in the middle of a record, which the decoder has no way
    // to notice.
    if (writer.inside_record()) {
        return fail("the embedded toolchain archive is truncated");
    }
    return {};
}

Result<fs::path> install_toolchain(const fs::path& root) {
    return install_toolchain_pack(embedded_toolchain_pack(), root);
}

namespace {

bool is_file(const fs::path& path) {
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

// Staging folders of earlier attempts at the same installation (their
// processes were killed or failed); only called while holding its mutex.
void remove_stale_staging(const fs::path& folder) {
    // The folder name holds the identifier, so staging folders of other packs are left alone. The
    // "-old" folders moved aside by install_toolchain_pack match as well.
    const std::string prefix = folder.filename().string() + ".partial";
    std::error_code error;
    for (fs::directory_iterator it(folder.parent_path(), error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with(prefix)) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

} // namespace

// A marked, intact folder is returned without taking the mutex. Otherwise the state is looked at
// again under the mutex, and the pack is unpacked beside the folder and swapped in.
Result<fs::path> install_toolchain_pack(const ToolchainPack& pack, const fs::path& root) {
    if (pack.bytes.empty()) return fail("this executable does not carry the native toolchain");
    const fs::path folder = root / ("toolchain-" + pack.identifier);
    const fs::path marker = folder / ".complete";
    bool damaged = false;
    if (is_file(marker)) {
        mark_folder_in_use(folder);
        if (is_file(marker)) { // not pruned before it was marked
            const std::optional<std::string> file = damage_of(folder);
            if (!file) return folder;
            std::cerr << "the installed toolchain " << folder.string() << " is damaged (" << damage_text(*file)
                      << "); installing it again\n";
            // A damaged folder still has its marker, so this flag makes the test under the mutex
            // look at the files too.
            damaged = true;
        }
    }

    std::error_code error;
    fs::create_directories(root, error);
    if (error) return fail("unable to create " + root.string() + ": " + error.message());
    const Result<NamedMutex> mutex = NamedMutex::acquire(root, "zoq_toolchain_" + pack.identifier);
    if (!mutex) return fail(mutex.error());
    // Another process may have installed it, or installed it again, meanwhile.
    if (is_file(marker) && !(damaged && find_damaged_file(folder))) {
        mark_folder_in_use(folder);
        return folder;
    }

    remove_stale_staging(folder);
    // A sibling of the final folder, which lets the rename below work as a plain move within one
    // parent folder.
    const fs::path staging = folder.string() + ".partial" + std::to_string(::getpid());
    std::vector<ManifestEntry> files;
    if (Result<void> extracted = extract_toolchain_archive(pack.bytes, staging, &files); !extracted) {
        fs::remove_all(staging, error);
        return fail(extracted.error());
    }
    if (Result<void> written = write_toolchain_manifest(staging, files); !written) {
        fs::remove_all(staging, error);
        return fail(written.error());
    }
    // Written after files and manifest but before the rename, so a folder that appears under the
    // final name already carries its marker.
    std::ofstream(staging / ".complete", std::ios::binary);
    mark_folder_in_use(staging); // the mark stays with the folder when it is renamed
    // A folder left in the way is moved aside first, so that processes still
    // using it find a complete folder at every moment.
    const fs::path aside = folder.string() + ".partial" + std::to_string(::getpid()) + "-old";
    // On a first installation there is nothing to move and this rename fails, as expected. The
    // next one sets error anew, so only its own outcome is tested.
    fs::rename(folder, aside, error);
    fs::rename(staging, folder, error);
    if (error) return fail("unable to install the toolchain in " + folder.string() + ": " + error.message());
    fs::remove_all(aside, error);
    return folder;
}

namespace {

// Whatever can't be compared, such as a missing b or a failed read, counts as different. Sizes
// come first to spare reading files that cannot match.
bool same_content(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (!fs::is_regular_file(b, error) || fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    std::vector<char> x(1 << 16), y(1 << 16);
    while (left && right) {
        left.read(x.data(), static_cast<std::streamsize>(x.size()));
        right.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (left.gcount() != right.gcount() || std::memcmp(x.data(), y.data(), left.gcount()) != 0) return false;
    }
    return left.eof() && right.eof();
}

} // namespace

Result<std::string> extract_target_component(const fs::path& toolchain, const fs::path& file) {
    std::error_code error;
    // symlink_status looks at the link itself, not its target. A missing file is no link and gets
    // the read error below.
    if (fs::is_symlink(fs::symlink_status(file, error)))
        return fail("the target component " + file.string() + " is a link");
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("unable to read the target component " + file.string());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string id = content_hash(bytes);
    // Name and content both count: "android-arm64.zoqtarget" gives ".component-android-arm64-"
    // plus its hash, so new content under the old name is merged again.
    const fs::path marker = toolchain / (".component-" + file.stem().string() + "-" + id);
    if (is_file(marker)) return id;

    const Result<NamedMutex> mutex = NamedMutex::acquire(toolchain.parent_path(), "zoq_component_" + id);
    if (!mutex) return fail(mutex.error());
    if (is_file(marker)) return id;
    const fs::path staging = toolchain.string() + ".component" + std::to_string(::getpid());
    // A folder left by an earlier process with the same id would mix its files with the new ones.
    fs::remove_all(staging, error);
    std::vector<ManifestEntry> files;
    if (Result<void> extracted = extract_toolchain_archive(bytes, staging, &files); !extracted) {
        fs::remove_all(staging, error);
        return fail(extracted.error());
    }
    std::vector<ManifestEntry> copied;
    for (const ManifestEntry& file : files) {
        const fs::path destination = toolchain / file.path;
        // An equal file is left alone and so keeps the modification time that its manifest line
        // records.
        if (same_content(staging / file.path, destination)) continue;
        // Replaced, not written over: processes may be reading the old file.
        const fs::path temporary = destination.string() + ".new" + std::to_string(::getpid());
        fs::create_directories(destination.parent_path());
        fs::copy_file(staging / file.path, temporary, fs::copy_options::overwrite_existing);
        fs::rename(temporary, destination);
        // Size and time are read at the final place, because the entry from staging has the time
        // of the other copy. The hash is carried over, the bytes being the same.
        Result<ManifestEntry> entry = describe_installed_file(toolchain, file.path, file.hash);
        if (!entry) return fail(entry.error());
        copied.push_back(std::move(*entry));
    }
    fs::remove_all(staging, error);
    if (!copied.empty())
        if (Result<void> appended = append_toolchain_manifest(toolchain, copied); !appended)
            return fail(appended.error());
    // Comes after the files and their manifest lines, so its presence says that the whole merge is
    // done.
    std::ofstream(marker, std::ios::binary);
    return id;
}

} // namespace ZOQ::Compiler
