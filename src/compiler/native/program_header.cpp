/*
 * Finds the opening lines that C++ units share ahead of one include, precompiles them together
 * with the included header, and rewrites a unit so that it no longer repeats what the precompiled
 * file supplies. The text from shared_unit_start is what the other two entry points work on, one
 * as the start to precompile and the other as the prefix to blank out. A cache entry is a set of
 * sibling files named by one key, checked against their expected contents before use and built
 * under a named lock. Failures come back as an empty path or nullopt.
 */
#include "native/program_header.h"

#include "native/cache_store.h"
#include "native/embedded_compiler.h"
#include "native/generated_program_cache.h"
#include "native/named_mutex.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/Support/BLAKE3.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

std::string include_line(std::string_view header_name) { return "#include \"" + std::string(header_name) + "\"\n"; }

// The file's bytes; nothing when it cannot be read.
std::optional<std::string> file_bytes(const fs::path& path) {
    // Opening at the end makes tellg give the size; the read then starts again from the front. An
    // empty file yields an empty string, not nullopt.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    std::string bytes(size_t(in.tellg()), '\0');
    if (!in.seekg(0).read(bytes.data(), std::streamsize(bytes.size()))) return std::nullopt;
    return bytes;
}

std::string digest_text(std::string_view bytes) {
    // The 32-byte hash becomes 64 lower-case hex digits.
    return llvm::toHex(llvm::BLAKE3::hash<32>(llvm::arrayRefFromStringRef(llvm::StringRef(bytes))), true);
}

bool write_text(const fs::path& path, std::string_view text) {
    return store_cache_file(path, [&](const fs::path& temporary) {
        std::ofstream out(temporary, std::ios::binary);
        out << text;
        // Flushing here makes a failed write show in the result, rather than when the stream is
        // destroyed.
        return static_cast<bool>(out.flush());
    });
}

// The key covers the precompiled header it is chained on by its name and
// its file's size and time: one built again is another file.
std::string header_key(const ProgramHeaderInputs& inputs) {
    // Neither call throws: for a file that cannot be examined they return fixed error values,
    // which go into the key like any others.
    std::error_code error;
    const uintmax_t size = fs::file_size(inputs.sdk_header, error);
    const auto time = fs::last_write_time(inputs.sdk_header, error).time_since_epoch().count();
    // The argument count stands ahead of the arguments because their number varies: it tells where
    // they end and the start and header texts begin.
    std::vector<std::string> pieces = {"zoq program header 2",
                                       embedded_compiler_version(),
                                       inputs.driver,
                                       inputs.sdk_header.string(),
                                       std::to_string(size),
                                       std::to_string(time),
                                       std::string(inputs.header_name),
                                       std::to_string(inputs.arguments.size())};
    pieces.insert(pieces.end(), inputs.arguments.begin(), inputs.arguments.end());
    // The views point into the strings of `pieces`, which must not be changed from here on.
    std::vector<std::string_view> views(pieces.begin(), pieces.end());
    views.push_back(inputs.start);
    views.push_back(inputs.header);
    return generation_key(views);
}

// The files an entry is built from and the entry itself: the header, the
// shared start including it, the precompiled header and its digest.
struct HeaderEntry {
    fs::path header, start, compiled, digest;
    std::string start_text;
};

HeaderEntry header_entry(const fs::path& folder, const std::string& key, const ProgramHeaderInputs& inputs) {
    HeaderEntry entry{folder / (key + ".hpp"), folder / (key + ".start.hpp"), folder / (key + ".pch"),
                      folder / (key + ".sum"), ""};
    // The start includes the header by its name in the cache, not by `header_name`; both files lie
    // in one folder, so the quoted include finds it there.
    entry.start_text = std::string(inputs.start) + include_line(entry.header.filename().string());
    return entry;
}

// The digest covers only the compiled file, so both texts are compared as well. A file that cannot
// be read gives nullopt, which equals no text, and the entry counts as not intact.
bool entry_intact(const HeaderEntry& entry, const ProgramHeaderInputs& inputs) {
    const std::optional<std::string> compiled = file_bytes(entry.compiled), digest = file_bytes(entry.digest);
    return compiled && digest && *digest == digest_text(*compiled) && file_bytes(entry.header) == inputs.header &&
           file_bytes(entry.start) == entry.start_text;
}

bool build_entry(const HeaderEntry& entry, const ProgramHeaderInputs& inputs) {
    // Both texts must be in place first: the compiler is given the start, which includes the
    // header.
    if (!write_text(entry.header, inputs.header) || !write_text(entry.start, entry.start_text)) return false;
    const bool compiled = store_cache_file(entry.compiled, [&](const fs::path& temporary) {
        // The header's pending template instantiations are made once in it, not again in every unit.
        std::vector<std::string> line = inputs.arguments;
        line.insert(line.end(), {"-fpch-instantiate-templates", "-x", "c++-header", entry.start.string(), "-o",
                                 temporary.string()});
        std::string ignored;
        return run_embedded_compiler(inputs.driver, line, ignored, {}) == 0;
    });
    if (!compiled) return false;
    const std::optional<std::string> bytes = file_bytes(entry.compiled);
    // The digest is written last. A build that stops earlier leaves none that matches the new
    // compiled file, so entry_intact rejects the entry.
    return bytes && write_text(entry.digest, digest_text(*bytes));
}

} // namespace

namespace {

// Where the line that includes the header begins; npos without one.
size_t include_at(std::string_view unit, const std::string& include) {
    // The search below needs a line break before the include, so one at the very beginning is
    // checked separately. In "int a;\n" followed by the include, the break is found at 6 and the
    // result is 7.
    if (unit.starts_with(include)) return 0;
    const size_t at = unit.find("\n" + include);
    return at == std::string_view::npos ? at : at + 1;
}

bool literal_accessor(std::string_view line) {
    const std::string_view head = "const char* ", tail = "();";
    // A line made of head and tail alone has no name; rejecting it here also keeps name.front()
    // below valid.
    if (!line.starts_with(head) || !line.ends_with(tail) || line.size() == head.size() + tail.size()) return false;
    const std::string_view name = line.substr(head.size(), line.size() - head.size() - tail.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; }) &&
           !std::isdigit(uint8_t(name.front()));
}

std::string line_breaks(std::string_view text) {
    return std::string(size_t(std::count(text.begin(), text.end(), '\n')), '\n');
}

// The length of the unit's leading line directive, which names its own
// inspection copy in builds that keep the C++: the unit's alone.
size_t own_directive(std::string_view unit) {
    const size_t end = unit.find('\n');
    return unit.starts_with("#line ") && end != std::string_view::npos ? end + 1 : 0;
}

} // namespace

std::optional<std::string> shared_unit_start(const std::vector<std::string_view>& units,
                                             const std::string& header_name) {
    const std::string include = include_line(header_name);
    std::optional<std::string_view> shared;
    for (std::string_view unit : units) {
        // Directives that name different files would otherwise end the common prefix in the first
        // line.
        unit.remove_prefix(own_directive(unit));
        const size_t at = include_at(unit, include);
        if (at == std::string_view::npos) continue;
        const std::string_view start = unit.substr(0, at);
        if (!shared) shared = start;
        size_t same = 0;
        while (same < shared->size() && same < start.size() && (*shared)[same] == start[same]) same++;
        // The common prefix is cut back to whole lines: "a\nbx\n" and "a\nby\n" agree on "a\nb",
        // which leaves "a\n". Without any line break, rfind gives npos, and adding 1 wraps to 0:
        // the shared start is then empty, which still differs from nullopt.
        shared = shared->substr(0, shared->substr(0, same).rfind('\n') + 1);
    }
    if (!shared) return std::nullopt;
    return std::string(*shared);
}

std::optional<std::string> on_program_header(std::string_view unit, std::string_view shared_start,
                                             const std::string& header_name) {
    const std::string include = include_line(header_name);
    const std::string_view directive = unit.substr(0, own_directive(unit));
    unit.remove_prefix(directive.size());
    const size_t at = include_at(unit, include);
    // An include found inside the shared start would make the length of `own` below wrap around.
    if (!unit.starts_with(shared_start) || at == std::string_view::npos || at < shared_start.size())
        return std::nullopt;
    const std::string_view own = unit.substr(shared_start.size(), at - shared_start.size());
    for (size_t line = 0; line < own.size();) {
        const size_t end = own.find('\n', line);
        // The include begins a line, so a non-empty `own` ends in a line break and `end` is always
        // found. A blank line is no accessor either and makes the unit unsuitable.
        if (!literal_accessor(own.substr(line, end - line))) return std::nullopt;
        line = end + 1;
    }
    // With three shared lines and one accessor, the result is three empty lines, the accessor, an
    // empty line for the include, and then the rest, still beginning on the sixth line after any
    // directive.
    return std::string(directive) + line_breaks(shared_start) + std::string(own) + line_breaks(include) +
           std::string(unit.substr(at + include.size()));
}

fs::path precompiled_program_header(const fs::path& folder, const ProgramHeaderInputs& inputs) {
    if (inputs.sdk_header.empty()) return {};
    const std::string key = header_key(inputs);
    const HeaderEntry entry = header_entry(folder, key, inputs);
    // An intact entry is returned without taking the lock.
    if (entry_intact(entry, inputs)) {
        std::error_code error; // the most recently used entries stay in the cache
        fs::last_write_time(entry.digest, fs::file_time_type::clock::now(), error);
        return entry.compiled;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    // A lock for each first two digits of the key: builds of other headers
    // seldom wait, and the locks do not grow with the entries.
    const Result<NamedMutex> lock = NamedMutex::acquire(folder, "zoq_program_header_" + key.substr(0, 2));
    if (!lock) return {};
    // Another process may have finished the entry while this one waited for the lock, so it is
    // checked again before building.
    if (entry_intact(entry, inputs) || build_entry(entry, inputs)) return entry.compiled;
    return {};
}

} // namespace ZOQ::Compiler
