/*
 * Writes toolchain packs: the plain magic, then all records as one xz stream. Entries are turned
 * into records and pushed through an XzWriter, which compresses them piece by piece into the
 * output stream, so large source files are never held in memory whole. The first failure leaves
 * its text in an error string shared by the helpers and stops the writing. Records can also be
 * built in a string and compressed in one call.
 */
#include "native/toolchain_pack_writer.h"

#include "native/toolchain_pack.h"

#include <fstream>
#include <lzma.h>
#include <memory>
#include <sstream>

namespace ZOQ::Compiler {

namespace {

// Lowest byte first, whatever the byte order of the machine: 258 is 0x0102 and becomes 02 01 and
// six zeros.
std::string size_field(uint64_t size) {
    std::string field(8, '\0');
    for (int i = 0; i < 8; ++i) field[i] = static_cast<char>((size >> (8 * i)) & 0xff);
    return field;
}

class XzWriter {
public:
    // error is kept by reference and must outlive the writer. With several threads the encoder
    // cuts the stream into blocks, which the reader can then decode in parallel.
    XzWriter(std::ostream& out, uint32_t threads, std::string& error) : out_(out), error_(error) {
        lzma_ret result;
        if (threads > 1) {
            lzma_mt options{};
            options.threads = threads;
            options.preset = 6;
            options.check = LZMA_CHECK_CRC64;
            result = lzma_stream_encoder_mt(&stream_, &options);
        } else {
            result = lzma_easy_encoder(&stream_, 6, LZMA_CHECK_CRC64);
        }
        ok_ = result == LZMA_OK;
        if (!ok_) error_ = "unable to start the xz encoder (" + std::to_string(result) + ")";
    }
    ~XzWriter() { lzma_end(&stream_); }

    bool ok() const { return ok_; }

    bool write(const char* data, size_t size) { return run(data, size, LZMA_RUN); }
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    bool finish() { return run(nullptr, 0, LZMA_FINISH); }

private:
    // Once a call has failed, ok_ stays false and later calls return at once, which keeps the
    // first error text.
    bool run(const char* data, size_t size, lzma_action action) {
        stream_.next_in = reinterpret_cast<const uint8_t*>(data);
        stream_.avail_in = size;
        while (ok_) {
            stream_.next_out = buffer_;
            stream_.avail_out = sizeof buffer_;
            const lzma_ret result = lzma_code(&stream_, action);
            // Written before the result is examined, because the call that ends the stream also
            // delivers its last bytes.
            out_.write(reinterpret_cast<const char*>(buffer_), sizeof buffer_ - stream_.avail_out);
            if (result == LZMA_STREAM_END) break;
            if (result != LZMA_OK) {
                error_ = "xz encoder error " + std::to_string(result);
                // LZMA_RUN is done when the input is used up; output the encoder still holds comes
                // with a later call. LZMA_FINISH goes on until the stream ends.
                ok_ = false;
            } else if (action == LZMA_RUN && stream_.avail_in == 0) {
                break;
            }
        }
        if (ok_ && !out_) {
            error_ = "unable to write the pack";
            ok_ = false;
        }
        return ok_;
    }

    std::ostream& out_;
    std::string& error_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    uint8_t buffer_[1 << 16];
    bool ok_ = false;
};

bool write_entry(XzWriter& xz, const PackEntry& entry, std::string& error) {
    if (entry.source.empty())
        return xz.write(entry.path + '\0' + size_field(entry.content.size())) && xz.write(entry.content);
    std::error_code code;
    // The size precedes the content in a record, so it is measured first and exactly that many
    // bytes follow. A file that shrinks meanwhile is an error; bytes added to it are left out.
    const uint64_t size = std::filesystem::file_size(entry.source, code);
    std::ifstream in(entry.source, std::ios::binary);
    if (code || !in) {
        error = "unable to read " + entry.source.string();
        return false;
    }
    if (!xz.write(entry.path + '\0' + size_field(size))) return false;
    std::vector<char> chunk(1 << 20);
    uint64_t left = size;
    while (left > 0) {
        // A file of 3145731 bytes is read as three chunks of 1048576 and one of 3.
        in.read(chunk.data(), static_cast<std::streamsize>(std::min<uint64_t>(left, chunk.size())));
        if (in.gcount() <= 0) {
            error = "unable to read " + entry.source.string();
            return false;
        }
        if (!xz.write(chunk.data(), static_cast<size_t>(in.gcount()))) return false;
        left -= static_cast<uint64_t>(in.gcount());
    }
    return true;
}

} // namespace

void append_pack_record(std::string& records, const std::string& path, const std::string& content) {
    records += path;
    records += '\0';
    records += size_field(content.size());
    records += content;
}

Result<void> write_toolchain_pack(const std::vector<PackEntry>& entries, std::ostream& out, uint32_t threads) {
    out.write(toolchain_pack_magic.data(), static_cast<std::streamsize>(toolchain_pack_magic.size()));
    std::string error;
    XzWriter xz(out, threads, error);
    if (!xz.ok()) return fail(error);
    for (const PackEntry& entry : entries)
        if (!write_entry(xz, entry, error)) return fail(error);
    // Needed even after the last record: it flushes what the encoder holds and writes the end of
    // the stream.
    if (!xz.finish()) return fail(error);
    return {};
}

// Compresses the records as given without looking at their form, so incomplete ones pass through
// too.
std::string pack_records(const std::string& records) {
    std::ostringstream out;
    out << toolchain_pack_magic;
    std::string error;
    XzWriter xz(out, 1, error);
    xz.write(records);
    xz.finish();
    return out.str();
}

} // namespace ZOQ::Compiler
