/*
 * Runs zlib over the input in a loop, collecting the output in 64 KiB blocks and checking the size
 * limit before each block is kept.
 */
#include "android/raw_inflate.h"

#include <zlib.h>

#include <stdexcept>

namespace ZOQ::Compiler {

std::string raw_inflate(std::string_view compressed, size_t limit) {
    z_stream stream{};
    // Negative window bits tell zlib to expect no header or checksum; 15 is the largest window.
    if (inflateInit2(&stream, -15) != Z_OK) throw std::runtime_error("unable to start the inflater");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    std::string result;
    char block[65536];
    int status = Z_OK;
    size_t remaining = compressed.size();
    do {
        if (stream.avail_in == 0) {
            // avail_in is narrower than size_t on 64-bit systems, so larger input is handed over
            // in pieces of at most 1 GiB.
            stream.avail_in = static_cast<uInt>(std::min<size_t>(remaining, 1u << 30));
            remaining -= stream.avail_in;
        }
        stream.next_out = reinterpret_cast<Bytef*>(block);
        stream.avail_out = sizeof block;
        status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof block - stream.avail_out;
        if (result.size() + produced > limit)
            status = Z_MEM_ERROR;
        else
            result.append(block, produced);
    } while (status == Z_OK && (stream.avail_in > 0 || remaining > 0 || stream.avail_out == 0));
    inflateEnd(&stream);
    if (status == Z_MEM_ERROR)
        throw std::runtime_error("inflated data larger than " + std::to_string(limit) + " bytes");
    // Truncated input also ends here, because the loop runs out of bytes before zlib reports the
    // stream's end.
    if (status != Z_STREAM_END) throw std::runtime_error("corrupt deflate data");
    return result;
}

} // namespace ZOQ::Compiler
