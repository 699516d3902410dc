/*
 * Appends pack files to an executable, followed by a table that describes them and a footer that
 * locates the table. The data comes first, in the order given, and the position and size noted
 * while copying become the table's records. Offsets count from the start of the executable. If a
 * step fails after the file was opened, it is cut back to its former size.
 */
#include "driver/build/embedded_packs.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <vector>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

struct PackEntry {
    std::string name;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// Puts the lowest byte first whatever the host's byte order: a uint32_t of 258 becomes the bytes
// 2, 1, 0, 0.
template <typename T> void write_le(std::ostream& out, T value) {
    char bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = char((uint64_t(value) >> (8 * i)) & 0xff);
    out.write(bytes, sizeof bytes);
}

bool current_position(std::fstream& out, uint64_t& position) {
    // A stream that has already failed gives -1, so this also catches earlier writes that were not
    // tested.
    auto p = out.tellp();
    if (p < 0)
        return false;
    position = uint64_t(p);
    return true;
}

bool append_pack(std::fstream& out, const EmbeddedPack& pack, PackEntry& entry, std::string& error) {
    std::ifstream in(pack.path, std::ios::binary);
    if (!in) {
        error = "unable to open embedded pack: " + pack.path.string();
        return false;
    }
    if (!current_position(out, entry.offset)) {
        error = "unable to determine native executable pack offset";
        return false;
    }
    entry.name = pack.name;
    std::vector<char> buffer(65536);
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        // The last read usually fills only part of the buffer and fails, yet its bytes still
        // count: a pack of 70000 bytes is copied as 65536 and then 4464.
        std::streamsize count = in.gcount();
        if (count <= 0)
            continue;
        out.write(buffer.data(), count);
        entry.size += uint64_t(count);
        if (!out) {
            error = "unable to append embedded pack: " + pack.path.string();
            return false;
        }
    }
    // The loop ends on any failed read; only the end of the file shows that the whole pack was
    // copied.
    if (!in.eof()) {
        error = "unable to read embedded pack: " + pack.path.string();
        return false;
    }
    return true;
}

bool write_trailer(std::fstream& out, const std::vector<PackEntry>& entries, std::string& error) {
    uint64_t table_offset = 0, footer_offset = 0;
    if (!current_position(out, table_offset)) {
        error = "unable to determine embedded pack table offset";
        return false;
    }
    for (const PackEntry& entry : entries) {
        // The length is stored in 32 bits, so a longer name could not be recorded.
        if (entry.name.empty() || entry.name.size() > std::numeric_limits<uint32_t>::max()) {
            error = "invalid embedded pack name";
            return false;
        }
        // A record takes 20 bytes plus the name, so a pack named data needs 24.
        write_le(out, uint32_t(entry.name.size()));
        out.write(entry.name.data(), std::streamsize(entry.name.size()));
        write_le(out, entry.offset);
        write_le(out, entry.size);
    }
    if (!current_position(out, footer_offset)) {
        error = "unable to determine embedded pack footer offset";
        return false;
    }
    // The footer has a fixed size of 32 bytes, which lets a reader find it from the end of the
    // file and go from there to the table.
    out.write("VIROVID1", 8);
    write_le(out, uint32_t(1));
    write_le(out, uint32_t(entries.size()));
    write_le(out, table_offset);
    write_le(out, footer_offset - table_offset);
    // Pushes out buffered bytes so that a write error shows in the test below.
    out.flush();
    if (!out) {
        error = "unable to finalize embedded pack table";
        return false;
    }
    return true;
}

bool append_all(std::fstream& out, const std::vector<EmbeddedPack>& packs, std::string& error) {
    std::vector<PackEntry> entries(packs.size());
    for (size_t i = 0; i < packs.size(); ++i)
        if (!append_pack(out, packs[i], entries[i], error))
            return false;
    return write_trailer(out, entries, error);
}

} // namespace

bool append_embedded_packs(const fs::path& executable, const std::vector<EmbeddedPack>& packs, std::string& error) {
    if (packs.empty())
        return true;
    std::error_code size_error;
    // Taken before anything is written, because undoing a failure needs it. If the size is unknown
    // the file is not opened, and the test below reports that too.
    uintmax_t original_size = fs::file_size(executable, size_error);
    std::fstream out;
    if (!size_error)
        out.open(executable, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
    if (!out.is_open()) {
        error = "unable to open native executable for pack embedding: " + executable.string();
        return false;
    }
    bool ok = append_all(out, packs, error);
    // Closed before the cut, so that no buffered bytes reach the file afterwards.
    out.close();
    if (!ok) {
        std::error_code ignored;
        fs::resize_file(executable, original_size, ignored);
    }
    return ok;
}

} // namespace ZOQ::Compiler
