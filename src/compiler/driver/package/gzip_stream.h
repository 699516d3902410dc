#pragma once

#include <ostream>
#include <string_view>
#include <zlib.h>

namespace ZOQ::Compiler {

// Writes one gzip member (deflate level 9, zlib's default header) to a stream
// as data arrives.
class GzipStream {
public:
    explicit GzipStream(std::ostream& out);
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    bool write(std::string_view data);
    bool finish();

private:
    bool pump(int flush);

    std::ostream& out_;
    z_stream stream_{};
    bool open_ = false;
};

} // namespace ZOQ::Compiler
