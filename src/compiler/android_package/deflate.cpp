/*
 * Turns an in-memory string into one complete raw deflate stream, and computes CRC-32 checksums,
 * using zlib for both.
 */
#include "android_package/deflate.h"

#include <stdexcept>
#include <zlib.h>

namespace ZOQ::Compiler {

std::string deflate_raw(const std::string& data) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("unable to start deflate");
    // deflateBound gives the worst-case size, so one Z_FINISH call has room to complete and out is
    // only ever shrunk afterwards.
    std::string out(deflateBound(&stream, uLong(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Releases zlib's state before the status check, because the throw below would otherwise leak
    // it.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

uint32_t crc32_of(const std::string& data) {
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

} // namespace ZOQ::Compiler
