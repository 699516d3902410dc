/*
 * Stores generated program texts and link records as framed lists of pieces and reads them back.
 * The first piece names the format, and a loader checks it and the number of pieces before it
 * writes to the caller's object, so a refused entry leaves that object alone. Each store function
 * must write the pieces in the order its loader expects. The link record lies beside the program
 * entry under the same key.
 */
#include "native/generated_program_cache.h"

#include "native/cache_store.h"

#include <charconv>
#include <fstream>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view entry_format = "zoq generated program 1";
constexpr std::string_view record_format = "zoq program link 1";

bool read_entry(const fs::path& entry, std::string& bytes) {
    // Opening at the end lets tellg give the size, and the read then starts over from the front. A
    // short read makes the result false.
    std::ifstream in(entry, std::ios::binary | std::ios::ate);
    if (!in) return false;
    bytes.assign(size_t(in.tellg()), '\0');
    return static_cast<bool>(in.seekg(0).read(bytes.data(), std::streamsize(bytes.size())));
}

} // namespace

std::string generation_key(const std::vector<std::string_view>& pieces) { return framed_digest(pieces); }

fs::path generated_program_entry(const fs::path& cache_root, const std::string& key) {
    return cache_root / "program-texts" / (key + ".txt");
}

// An entry: the format, the main text, the header, the scripting API
// header, the number of units, the units, then the scripting API units.
bool load_generated_program(const fs::path& entry, Linker::GeneratedProgram& program) {
    std::string bytes;
    if (!read_entry(entry, bytes)) return false;
    const std::optional<std::vector<std::string_view>> pieces = read_framed_entry(bytes);
    size_t units = 0;
    if (!pieces || pieces->size() < 5 || (*pieces)[0] != entry_format) return false;
    const std::string_view count = (*pieces)[4];
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), units);
    // The count must be a whole number with nothing behind it and no larger than the pieces left
    // after the first five. With seven pieces and a count of 1, piece 5 is the unit and piece 6 a
    // scripting API unit.
    if (error != std::errc() || end != count.data() + count.size() || units > pieces->size() - 5) return false;
    program.main_text = (*pieces)[1];
    program.header_text = (*pieces)[2];
    program.scripting_api_header = (*pieces)[3];
    program.units.assign(pieces->begin() + 5, pieces->begin() + 5 + std::ptrdiff_t(units));
    program.scripting_api_units.assign(pieces->begin() + 5 + std::ptrdiff_t(units), pieces->end());
    std::error_code ignored;
    fs::last_write_time(entry, fs::file_time_type::clock::now(), ignored);
    return true;
}

void store_generated_program(const fs::path& entry, const Linker::GeneratedProgram& program) {
    // The pieces are views, so this text has to live until the entry is stored.
    const std::string units = std::to_string(program.units.size());
    std::vector<std::string_view> pieces = {entry_format, program.main_text, program.header_text,
                                            program.scripting_api_header, units};
    pieces.insert(pieces.end(), program.units.begin(), program.units.end());
    pieces.insert(pieces.end(), program.scripting_api_units.begin(), program.scripting_api_units.end());
    store_framed_entry(entry, pieces);
}

fs::path linked_program_entry(const fs::path& entry) { return fs::path(entry).replace_extension(".link"); }

// A record: its format, the configuration, the link key, the object keys.
bool load_linked_program(const fs::path& entry, Linker::LinkedProgramRecord& record) {
    std::string bytes;
    if (!read_entry(entry, bytes)) return false;
    const std::optional<std::vector<std::string_view>> pieces = read_framed_entry(bytes);
    // Three pieces are a record without object keys. An empty configuration is refused, as it
    // stands for no record when storing.
    if (!pieces || pieces->size() < 3 || (*pieces)[0] != record_format || (*pieces)[1].empty()) return false;
    record.configuration = (*pieces)[1];
    record.link_key = (*pieces)[2];
    record.object_keys.assign(pieces->begin() + 3, pieces->end());
    return true;
}

void store_linked_program(const fs::path& entry, const Linker::LinkedProgramRecord& record) {
    std::error_code ignored;
    if (record.configuration.empty()) {
        fs::remove(entry, ignored);
        return;
    }
    std::vector<std::string_view> pieces = {record_format, record.configuration, record.link_key};
    pieces.insert(pieces.end(), record.object_keys.begin(), record.object_keys.end());
    store_framed_entry(entry, pieces);
}

} // namespace ZOQ::Compiler
