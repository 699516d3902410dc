/*
 * Appends data packs to a finished executable so that a reader can find them from the end of the
 * file. The pack contents come first, then a table with the name, offset and size of each, then a
 * fixed-size footer that says where the table is. append_embedded_packs opens the file and undoes
 * a failed attempt, while append_all runs the copying and then the trailer, which needs the
 * offsets noted during copying.
 */
#include "driver/phases/embedded_packs.h"

#include "base/file_failure.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <vector>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// The offset counts from the start of the whole file, not from the end of the original program.
struct PackEntry {
    std::string name;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// Writes the lowest byte first whatever the host's byte order: a 32-bit 258 becomes 2, 1, 0, 0.
template <typename T>
void write_le(std::ostream& out, T value) {
    char bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = char((uint64_t(value) >> (8 * i)) & 0xff);
    out.write(bytes, sizeof bytes);
}

bool current_position(std::fstream& out, uint64_t& position) {
    auto p = out.tellp();
    if (p < 0) return false;
    position = uint64_t(p);
    return true;
}

Result<void> append_pack(std::fstream& out, const EmbeddedPack& pack, PackEntry& entry) {
    std::ifstream in(pack.path, std::ios::binary);
    if (!in) return fail(file_failure("unable to open embedded pack", pack.path));
    if (!current_position(out, entry.offset)) return fail("unable to determine native executable pack offset");
    entry.name = pack.name;
    std::vector<char> buffer(65536);
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        std::streamsize count = in.gcount();
        // An empty pack, or one whose size is a multiple of the buffer, ends with a read of 0
        // bytes; the loop condition then stops.
        if (count <= 0) continue;
        out.write(buffer.data(), count);
        entry.size += uint64_t(count);
        if (!out) return fail(file_failure("unable to append embedded pack", pack.path));
    }
    // A read that meets the end of the file sets eof. A loop that stopped without it hit a read
    // error.
    if (!in.eof()) return fail(file_failure("unable to read embedded pack", pack.path));
    return {};
}

Result<void> write_trailer(std::fstream& out, const std::vector<PackEntry>& entries) {
    uint64_t table_offset = 0, footer_offset = 0;
    if (!current_position(out, table_offset)) return fail("unable to determine embedded pack table offset");
    for (const PackEntry& entry : entries) {
        if (entry.name.empty() || entry.name.size() > std::numeric_limits<uint32_t>::max())
            return fail("invalid embedded pack name");
        write_le(out, uint32_t(entry.name.size()));
        out.write(entry.name.data(), std::streamsize(entry.name.size()));
        write_le(out, entry.offset);
        write_le(out, entry.size);
    }
    if (!current_position(out, footer_offset)) return fail("unable to determine embedded pack footer offset");
    // The footer takes 8 + 4 + 4 + 8 + 8 = 32 bytes, which must stay equal to
    // embedded_footer_size.
    out.write("VIROVID1", 8);
    write_le(out, uint32_t(1));
    write_le(out, uint32_t(entries.size()));
    write_le(out, table_offset);
    write_le(out, footer_offset - table_offset);
    // Flushed before the check, so that a failed write of buffered bytes is noticed while the file
    // can still be cut back.
    out.flush();
    if (!out) return fail("unable to finalize embedded pack table");
    return {};
}

Result<void> append_all(std::fstream& out, const std::vector<EmbeddedPack>& packs) {
    std::vector<PackEntry> entries(packs.size());
    for (size_t i = 0; i < packs.size(); ++i)
        if (Result<void> appended = append_pack(out, packs[i], entries[i]); !appended) return appended;
    return write_trailer(out, entries);
}

} // namespace

Result<void> append_embedded_packs(const fs::path& executable, const std::vector<EmbeddedPack>& packs) {
    if (packs.empty()) return {};
    std::error_code size_error;
    // Taken before anything is written, as the size to return to on failure. If it can't be read,
    // the file is not opened at all.
    uintmax_t original_size = fs::file_size(executable, size_error);
    std::fstream out;
    if (!size_error) out.open(executable, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
    if (!out.is_open()) return fail(file_failure("unable to open the program for pack embedding:", executable));
    Result<void> appended = append_all(out, packs);
    // Closed before the cut, or buffered bytes could still be written after it.
    out.close();
    if (!appended) {
        std::error_code ignored;
        fs::resize_file(executable, original_size, ignored);
    }
    return appended;
}

} // namespace ZOQ::Compiler
