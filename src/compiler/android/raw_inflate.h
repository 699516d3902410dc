#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZOQ::Compiler {

// Inflates a raw deflate stream (no zlib or gzip wrapper) to its end. Throws
// std::runtime_error on corrupt or truncated data and when the result would
// exceed limit bytes.
std::string raw_inflate(std::string_view compressed, size_t limit = SIZE_MAX);

} // namespace ZOQ::Compiler
