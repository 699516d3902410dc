// The build step of programs that request "subscripts": the script glue
// through which their run-time modules reach the engine API, checked by the
// front end and the native compiler (the native verdict cached), compiled as
// the runtime scripting API library and appended to the program.
#include "driver/phases/script_module_bridge.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <unordered_set>

#include "backend/cpp_backend.h"
#include "backend/main_unit.h"
#include "bridge/bridge_exclusions.h"
#include "bridge/subscript_usage.h"
#include "driver/cli/application_services.h"
#include "driver/cli/scripting_options.h"
#include "driver/phases/build_phases.h"
#include "driver/phases/diagnostics_report.h"
#include "driver/phases/front_end.h"
#include "native/compiler_cache.h"
#include "native/content_hash.h"
#include "native/native_build.h"
#include "native/sdk_materialization.h"
#include "semantic/analyse_program.h"
#include "semantic/plugin_interface.h"

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// Each attempt takes the whole glue through the front end, the back end and the native compiler,
// so the number of rounds is bounded.
constexpr int max_native_attempts = 8;

// A script text taken through the front end and the back end; the records
// stay alive for the generated text.
struct GeneratedScript {
    FrontEndResult front_end;
    DeclarationIndex index;
    GeneratedProgram generated;
    // Set only after the back end has run. A front-end failure leaves it false, which lets
    // build_scripting_api_library tell the two kinds of failure apart.
    bool generation_failed = false;
    bool ok() const { return front_end.ok() && !generation_failed; }
};

void generate_script(const std::string& text, const std::string& file, const BackendRequest& settings,
                     GeneratedScript& out) {
    out.front_end = run_front_end({text, file, nullptr, /*internal_from=*/0}, analyse_program);
    if (!out.front_end.ok()) return;
    out.index = build_declaration_index(out.front_end.program, out.front_end.model);
    CppMainUnit emitter(program_declaration_writers());
    // The caller's settings are copied, so that one request can serve several attempts. The copy
    // holds addresses inside out, which must therefore stay in place until generate_program
    // returns.
    BackendRequest request = settings;
    request.program = &out.front_end.program;
    request.model = &out.front_end.model;
    request.index = &out.index;
    request.emitter = &emitter;
    out.generated = CppBackend().generate_program(request);
    out.generation_failed = !out.generated.ok;
}

// Gives both shapes of generated program the same form: a program made as one text becomes a
// single unit with an empty header. The texts are moved out of generated.
void take_texts(GeneratedProgram& generated, std::string& header, std::vector<std::string>& units) {
    if (generated.unit_texts.empty()) {
        header.clear();
        units = {std::move(generated.main_text)};
        return;
    }
    header = std::move(generated.header_text);
    units = std::move(generated.unit_texts);
}

// The usage of the program's run-time modules, or "everything" when the
// program does not analyse or brings native C++ of its own.
BridgeRequest scan_usage(const BuildSettings& settings, const SourceRecords& source) {
    if (!source.preprocessed.lib_cpp_files.empty()) return {};
    // This front-end run serves the scan alone; its tree and model are dropped on return and the
    // source records stay as they were.
    const FrontEndResult script =
        run_front_end({source.preprocessed.text, settings.script_path, &source.preprocessed.line_origins},
                      [&source](AnalysisContext& context, StatementList& program) {
                          return merge_plugin_interface(context, program, source.plugin_interfaces);
                      });
    return script.ok() ? scan_subscript_usage(script.model) : BridgeRequest{};
}

// Adds the owners of the failing lines that are new; true when one was added.
bool exclude_lines(const std::vector<int32_t>& lines, const BridgeResult& glue, std::vector<std::string>& excluded,
                   std::vector<std::string>& added) {
    bool any = false;
    for (int32_t line : lines) {
        if (line < 1 || size_t(line) > glue.line_owners.size()) continue;
        const std::string& owner = glue.line_owners[size_t(line) - 1];
        // Several errors may fall in one declaration, which is excluded once. If no line brings a
        // new owner the result is false, and that ends the caller's rounds, since the same glue
        // would fail again.
        if (contains_name(excluded, owner)) continue;
        // excluded is what the next glue is generated without; added holds only the names found by
        // the native check, which are the ones written to the cache.
        excluded.push_back(owner);
        added.push_back(owner);
        any = true;
    }
    return any;
}

// Native checks of the glue: every script line the compiler blames leaves
// its declaration out. True when the last check passed.
bool check_glue_natively(const BuildSettings& settings, const TargetInfo& target, const SourceRecords& source,
                         const BridgeRequest& usage, BridgeResult& glue, std::vector<std::string>& excluded,
                         std::vector<std::string>& added) {
    // Only the file name is kept, because native_error_lines compares file names without their
    // folders.
    const std::string script_file = fs::path(settings.script_path).filename().string();
    BackendRequest check;
    check.auto_chdir = true;
    for (int attempt = 0; attempt < max_native_attempts; ++attempt) {
        GeneratedScript script;
        generate_script(bridge_check_text(glue), settings.script_path, check, script);
        if (!script.ok()) return false;
        Linker::GeneratedProgram input;
        input.name = "scripting_api";
        input.main_text = std::move(script.generated.main_text);
        input.header_text = std::move(script.generated.header_text);
        input.units = std::move(script.generated.unit_texts);
        const Result<std::string> checked =
            Linker::select_cache_directory(input, source.console, source.requested_plugins, target, {});
        if (checked) return true;
        // The reported lines belong to the glue just compiled, so their owners are looked up
        // before the glue is generated anew and its lines shift.
        if (!exclude_lines(native_error_lines(checked.error(), script_file), glue, excluded, added)) return false;
        glue = generate_subscript_bridge(excluded, usage);
    }
    // The glue left by the last round has lost further declarations but was not compiled again, so
    // it does not count as checked.
    return false;
}

// Writes one name per line to a temporary file and renames it, so that a reader does not meet a
// half-written list. An empty list still makes a file, which later reads as "nothing to exclude"
// rather than as a missing verdict.
void write_cached_exclusions(const fs::path& path, const std::vector<std::string>& names) {
    const fs::path temporary = path.string() + ".0.tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const std::string& name : names) out << name << '\n';
        if (!out.flush()) return;
    }
    std::error_code failed;
    fs::rename(temporary, path, failed);
    if (failed) fs::remove(temporary, failed);
}

bool build_scripting_api_library(const BuildSettings& settings, const TargetInfo& target, const std::string& glue,
                                 GenerationResult& generation) {
    CompilerOptions saved;
    // The library is generated under reset options, not the program's; these are put back before
    // either return below.
    save_and_reset_compiler_options(saved);
    BackendRequest library;
    library.auto_chdir = true;
    library.release = settings.release;
    library.scripting_api = true;
    ContentHash seed;
    // The seed depends on the SDK, the release setting and the target, so equal inputs give equal
    // literals; the cast keeps its low 32 bits.
    seed.add(sdk_fingerprint() + (settings.release ? "-release-" : "-debug-") + target_name(target));
    library.literal_seed = uint32_t(seed.value());
    GeneratedScript script;
    generate_script(glue, "zoq_scripting_api.zoq", library, script);
    restore_compiler_options(saved);
    if (script.ok()) {
        take_texts(script.generated, generation.native_input.scripting_api_header,
                   generation.native_input.scripting_api_units);
        return true;
    }
    if (script.generation_failed) // its diagnostics before the closing line
        report_diagnostics(settings.config, script.generated.diagnostics);
    // Indexed by the front end's stage number, so the order must follow that enumeration.
    const char* names[] = {"", "lexing", "parsing", "semantic analysis"};
    report_compilation_error(std::string("error: the runtime scripting API library failed in ") +
                             (script.generation_failed ? "C++ generation" : names[int(script.front_end.stage)]));
    return false;
}

} // namespace

// Collects the script lines that the compiler output blames. "main.zoq:12:5: error: x" gives 12,
// and the notes after it are ignored. An error located in another file lets its notes count until
// one names the script, which finds the script line behind a failure inside a header.
std::vector<int32_t> native_error_lines(const std::string& output, const std::string& script_file) {
    std::vector<int32_t> lines;
    bool taking_notes = false;
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t marker = std::string::npos;
        bool note = false;
        for (const char* kind : {": error: ", ": fatal error: ", ": note: "}) {
            const size_t at = line.find(kind);
            // The earliest marker decides the kind, so a message that quotes ": note: " further on
            // remains an error. A marker not found is npos and never smaller.
            if (at < marker) {
                marker = at;
                note = std::string(kind) == ": note: ";
            }
        }
        if (marker == std::string::npos) continue;
        if (note && !taking_notes) continue;
        taking_notes = true;
        const std::string location = line.substr(0, marker);
        // The colons are sought from the right, so one inside the path does no harm. In
        // "main.zoq:12:5" they stand at 11 and 8, which leaves "12" between them; a location
        // without a column is skipped.
        const size_t last = location.rfind(':');
        const size_t before =
            last == 0 || last == std::string::npos ? std::string::npos : location.rfind(':', last - 1);
        if (before == std::string::npos) continue;
        if (fs::path(location.substr(0, before)).filename().string() != script_file) continue;
        taking_notes = false;
        const std::string number = location.substr(before + 1, last - before - 1);
        // Ten digits at most keep stoll within range; a value such as 9999999999 is then dropped
        // by the INT32_MAX test.
        if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long long value = std::stoll(number);
        if (value <= INT32_MAX) lines.push_back(int32_t(value));
    }
    return lines;
}

// Gives no value when the file is missing, unreadable or names an unknown declaration, while an
// empty list is a valid verdict.
std::optional<std::vector<std::string>> read_cached_exclusions(const fs::path& path,
                                                               const std::vector<std::string>& owners,
                                                               const OwnersWithout& owners_without) {
    std::error_code failed;
    if (!fs::is_regular_file(path, failed)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Grows as names are read: excluding one declaration can bring others into the glue, so the
    // names must be read in the order they were written.
    std::unordered_set<std::string> known(owners.begin(), owners.end());
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        // A later check's name may belong to the glue without the names before it.
        if (!known.count(line))
            for (const std::string& owner : owners_without(names)) known.insert(owner);
        if (!known.count(line)) return std::nullopt; // not a declaration of this glue
        names.push_back(line);
    }
    // getline stops at the end of the file and on a read error alike; only bad() tells a cut-off
    // list from a whole one.
    if (in.bad()) return std::nullopt;
    return names;
}

// Glue, target and console setting all enter the key, so changing one of them leads to another
// cache entry.
std::string scripting_api_cache_key(const std::string& glue, const TargetInfo& target, bool console) {
    return content_hash(glue + "\n" + target_name(target) + (console ? "\nconsole" : "\nwindow"));
}

bool build_script_module_bridge(const BuildSettings& settings, const TargetInfo& target, SourceRecords& source,
                                GenerationResult& generation) {
    // Other programs get no glue, and glue_offset keeps its -1.
    if (!contains_name(source.requested_plugins, "subscripts")) return true;
    const BridgeRequest usage = scan_usage(settings, source);
    CheckedBridgeGlue checked = exclude_unanalysable_glue(usage, settings.script_path);
    std::vector<std::string>& excluded = checked.excluded_names;
    BridgeResult& glue = checked.glue;
    // The key is made from the glue before any native exclusion, since that is the text the next
    // build will have when it looks for the entry.
    const Result<fs::path> cache = scripting_api_cache_name(scripting_api_cache_key(glue.text, target, source.console));
    std::optional<std::vector<std::string>> cached;
    if (cache && fs::exists(*cache)) {
        cached = read_cached_exclusions(*cache, glue.line_owners, [&](const std::vector<std::string>& names) {
            std::vector<std::string> without = excluded;
            without.insert(without.end(), names.begin(), names.end());
            return generate_subscript_bridge(without, usage).line_owners;
        });
        if (!cached)
            std::fprintf(stderr,
                         "warning: the cached script-module exclusions %s are unreadable; checking the glue again\n",
                         cache->string().c_str());
    }
    if (cached) {
        // The file holds only the native check's names, so they are added to those the front end
        // already excluded.
        excluded.insert(excluded.end(), cached->begin(), cached->end());
        glue = generate_subscript_bridge(excluded, usage);
    } else {
        std::vector<std::string> added;
        // Only a passed check is cached. After a failed one the build goes on with the glue as it
        // was left, and the next build checks again.
        if (check_glue_natively(settings, target, source, usage, glue, excluded, added) && cache)
            write_cached_exclusions(*cache, added);
    }
    // The library is made from the same final glue that is appended below, so the two agree on the
    // declarations.
    if (!build_scripting_api_library(settings, target, glue.text, generation)) return false;
    std::string& text = source.preprocessed.text;
    text += "\n";
    // Taken after the newline, so it is the index of the glue's first character: a text of 10
    // characters gives 11.
    source.glue_offset = int64_t(text.size());
    text += glue.text;
    return true;
}

} // namespace ZOQ::Compiler
