#include "driver/package/gzip_stream.h"

namespace ZOQ::Compiler {

GzipStream::GzipStream(std::ostream& out) : out_(out) {
    open_ = deflateInit2(&stream_, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipStream::~GzipStream() {
    if (open_) deflateEnd(&stream_);
}

bool GzipStream::pump(int flush) {
    char buffer[65536];
    int status;
    do {
        stream_.next_out = reinterpret_cast<Bytef*>(buffer);
        stream_.avail_out = sizeof buffer;
        status = deflate(&stream_, flush);
        if (status == Z_STREAM_ERROR) return false;
        out_.write(buffer, std::streamsize(sizeof buffer - stream_.avail_out));
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    return bool(out_);
}

bool GzipStream::write(std::string_view data) {
    if (!open_) return false;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.avail_in = uInt(data.size());
    return pump(Z_NO_FLUSH);
}

bool GzipStream::finish() {
    if (!open_) return false;
    stream_.avail_in = 0;
    bool ok = pump(Z_FINISH);
    deflateEnd(&stream_);
    open_ = false;
    return ok;
}

} // namespace ZOQ::Compiler
