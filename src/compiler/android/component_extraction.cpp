#include "android/component_extraction.h"

#include "android/raw_inflate.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace ZOQ::Compiler::AndroidComponents {

namespace fs = std::filesystem;

namespace {

uint32_t le16(std::string_view bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}
uint32_t le32(std::string_view bytes, size_t at) { return le16(bytes, at) | le16(bytes, at + 2) << 16; }

// Reads count bytes at offset; false when the file is shorter.
bool read_at(std::ifstream& file, uint64_t offset, size_t count, std::string& bytes) {
    bytes.resize(count);
    file.clear();
    file.seekg(std::streamoff(offset));
    return file.read(bytes.data(), std::streamsize(count)) && size_t(file.gcount()) == count;
}

std::string field_text(const char* field, size_t size) {
    size_t length = 0;
    while (length < size && field[length] != '\0') ++length;
    return std::string(field, length);
}

uint64_t octal_field(const char* field, size_t size, const fs::path& archive) {
    const std::string text = field_text(field, size);
    size_t start = text.find_first_not_of(' ');
    uint64_t value = 0;
    size_t digits = 0;
    for (size_t i = start == std::string::npos ? text.size() : start; i < text.size() && text[i] != ' ';
         ++i, ++digits) {
        if (text[i] < '0' || text[i] > '7' || value >> 60)
            throw std::runtime_error(archive.string() + " holds a header field that is no octal number");
        value = value * 8 + uint64_t(text[i] - '0');
    }
    if (digits == 0) throw std::runtime_error(archive.string() + " holds a header field that is no octal number");
    return value;
}

} // namespace

std::string check_archive_path(std::string_view original) {
    std::string name(original);
    for (char& c : name)
        if (c == '\\') c = '/';
    const size_t slash = name.find('/');
    if (slash == std::string::npos || slash == 0) return {};
    std::string rest = name.substr(slash + 1);
    if (rest.empty() || rest[0] == '/' || rest.find(':') != std::string::npos) return {};
    for (size_t start = 0; start <= rest.size();) {
        const size_t end = std::min(rest.find('/', start), rest.size());
        if (rest.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    return rest;
}

void write_extracted_file(const fs::path& folder, const std::string& relative_path, std::string_view bytes,
                          uint32_t mode) {
    const fs::path path = folder / relative_path;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.close();
    if (!file) throw std::runtime_error("unable to write " + path.string());
    if (mode & 0111) fs::permissions(path, fs::perms((mode | 0644) & 0777), fs::perm_options::replace);
}

Result<void> extract_zip(const fs::path& archive, const fs::path& staging) {
    std::ifstream file(archive, std::ios::binary | std::ios::ate);
    if (!file) return fail("unable to read " + archive.string());
    const uint64_t size = uint64_t(file.tellg());
    std::string tail;
    const size_t tail_size = size_t(std::min<uint64_t>(size, 70000));
    if (!read_at(file, size - tail_size, tail_size, tail)) return fail("unable to read " + archive.string());
    const size_t last = tail_size >= 22 ? tail_size - 22 : 0;
    size_t end_record = std::string::npos;
    for (size_t at = last + 1; at-- > 0;)
        if (tail_size - at >= 22 && le32(tail, at) == 0x06054b50) {
            end_record = at;
            break;
        }
    if (end_record == std::string::npos) return fail(archive.string() + " is not a zip archive");
    const uint32_t count = le16(tail, end_record + 10);
    const uint32_t directory_size = le32(tail, end_record + 12);
    const uint32_t directory_offset = le32(tail, end_record + 16);
    const std::string damaged = archive.string() + " has a damaged directory";
    std::string directory;
    if (uint64_t(directory_offset) + directory_size > size ||
        !read_at(file, directory_offset, directory_size, directory))
        return fail(damaged);
    if (count == 0) return {};
    size_t at = 0;
    for (uint32_t entry = 0; directory.size() - at >= 46 && le32(directory, at) == 0x02014b50;) {
        const uint32_t method = le16(directory, at + 10);
        const uint32_t compressed_size = le32(directory, at + 20);
        const size_t name_length = le16(directory, at + 28);
        const size_t extra_length = le16(directory, at + 30);
        const size_t comment_length = le16(directory, at + 32);
        const uint32_t mode = le32(directory, at + 38) >> 16;
        const uint32_t local_offset = le32(directory, at + 42);
        if (directory.size() - at - 46 < name_length + extra_length + comment_length) return fail(damaged);
        const std::string name = directory.substr(at + 46, name_length);
        const std::string path = check_archive_path(name);
        if (!path.empty() && name.back() != '/') {
            if (method != 0 && method != 8) return fail(archive.string() + " uses an unsupported compression");
            std::string header, data;
            if (!read_at(file, local_offset, 30, header)) return fail(damaged);
            const uint64_t data_offset = uint64_t(local_offset) + 30 + le16(header, 26) + le16(header, 28);
            if (compressed_size > max_extracted_entry || data_offset + compressed_size > size ||
                !read_at(file, data_offset, compressed_size, data))
                return fail(damaged);
            write_extracted_file(staging, path, method == 8 ? raw_inflate(data, max_extracted_entry) : data, mode);
        }
        at += 46 + name_length + extra_length + comment_length;
        if (++entry == count) return {};
    }
    return fail(damaged);
}

Result<void> extract_tar_gz(const fs::path& archive, const fs::path& staging) {
    gzFile input = gzopen(archive.c_str(), "rb");
    if (!input) return fail("unable to read " + archive.string());
    struct Closer {
        gzFile input;
        ~Closer() { gzclose(input); }
    } closer{input};
    auto read = [&](char* bytes, size_t count) {
        size_t done = 0;
        while (done < count) {
            const int got = gzread(input, bytes + done, unsigned(std::min<size_t>(count - done, 1u << 30)));
            int code = Z_OK;
            const char* message = gzerror(input, &code);
            if (got < 0 || (code != Z_OK && code != Z_STREAM_END))
                throw std::runtime_error(std::string("corrupt gzip data: ") + message);
            if (got == 0) break;
            done += size_t(got);
        }
        return done;
    };
    std::string long_name;
    char header[512];
    while (read(header, 512) == 512 && header[0] != '\0') {
        std::string name = field_text(header, 100);
        const std::string prefix = field_text(header + 345, 155);
        if (!prefix.empty()) name = prefix + "/" + name;
        if (!long_name.empty()) name = std::move(long_name), long_name.clear();
        const uint64_t size = octal_field(header + 124, 12, archive);
        const uint32_t mode = uint32_t(octal_field(header + 100, 8, archive) & 07777);
        if (size > max_extracted_entry)
            return fail(archive.string() + " holds an entry larger than " + std::to_string(max_extracted_entry) +
                        " bytes");
        std::string content(size_t(size), '\0');
        if (read(content.data(), content.size()) < content.size()) return fail(archive.string() + " is truncated");
        if (size % 512 != 0) {
            char padding[512];
            read(padding, 512 - size % 512);
        }
        const char type = header[156];
        if (type == '0' || type == '\0') {
            if (const std::string path = check_archive_path(name); !path.empty())
                write_extracted_file(staging, path, content, mode);
        } else if (type == 'L') {
            long_name = field_text(content.data(), content.size());
        }
    }
    return {};
}

} // namespace ZOQ::Compiler::AndroidComponents
