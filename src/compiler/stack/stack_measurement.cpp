/*
 * Measures the stack use of a script program by running it through a shared library loaded at run
 * time. The combined text is first split back into its source files, so that reported positions
 * are those of the sources. The library answers with one text report, which is parsed into
 * functions and their calls, matched to the syntax tree, checked, and written out as tables.
 * Failures to load or call the library are reported through the diagnostics list together with a
 * false result.
 */
#include "stack/stack_measurement.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "stack/stack_profile_tables.h"

namespace ZOQ::Compiler {

namespace {

using MeasureEntry = const char* (*)(const char*, const char*, const char* const*, const char* const*, int);

// A report without this line, newline included, is refused.
const char capability_line[] = "P\tCALL_POSITIONS\t1\n";

void add_error(std::vector<Diagnostic>& diagnostics, std::string message, std::string file = {}, int32_t line = 0,
               int32_t column = 0) {
    Diagnostic diagnostic;
    diagnostic.severity = Diagnostic::error;
    diagnostic.file = std::move(file);
    diagnostic.line = line;
    diagnostic.column = column;
    diagnostic.message = std::move(message);
    diagnostics.push_back(std::move(diagnostic));
}

// Gives one piece more than there are separators, empty ones included: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty piece. parse_stack_report relies on this when it reads
// f[0] unchecked.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        pieces.push_back(text.substr(start, end - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

// Text that does not start with a number gives 0, with no error.
int32_t number(const std::string& text) { return int32_t(std::strtol(text.c_str(), nullptr, 10)); }

// The first folder whose file exists and loads wins, so the order of the folders matters. The
// caller must dlclose the result.
void* open_library(const std::vector<std::filesystem::path>& folders) {
    for (const std::filesystem::path& folder : folders) {
        std::filesystem::path path = folder / "subscripts" / "libsubscripts.so";
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        // RTLD_NOW binds the library's functions at once, so one with unresolved symbols fails
        // here and the next folder is tried, instead of failing during the call.
        if (void* library = dlopen(path.c_str(), RTLD_NOW)) return library;
    }
    return nullptr;
}

// The report of the library's entry point, or an error message.
bool call_library(const std::vector<std::filesystem::path>& folders, const std::vector<ScriptSection>& sections,
                  const std::string& options, const std::string& plugins, std::string& report,
                  std::vector<Diagnostic>& diagnostics) {
    void* library = open_library(folders);
    if (!library) {
        add_error(diagnostics, "scripting.max_stack_size needs subscripts/libsubscripts.so in the ZOQ lib_linux "
                               "directory to measure the program");
        return false;
    }
    // MeasureEntry must match the library's function exactly, as the compiler cannot check this
    // cast.
    auto entry = reinterpret_cast<MeasureEntry>(dlsym(library, "zoq_scripting_measure_stack"));
    if (!entry) {
        dlclose(library);
        add_error(diagnostics, "the ZOQ lib_linux directory's libsubscripts.so cannot measure program stacks");
        return false;
    }
    // Both arrays borrow their pointers from the sections, which must stay unchanged until the
    // entry point returns.
    std::vector<const char*> names, texts;
    for (const ScriptSection& section : sections) {
        names.push_back(section.name.c_str());
        texts.push_back(section.text.c_str());
    }
    const char* result = entry(options.c_str(), plugins.c_str(), names.data(), texts.data(), int(sections.size()));
    // The text is copied before dlclose, which may unmap the memory it lies in. A null result
    // becomes an empty report, which the capability test below refuses.
    report = result ? result : "";
    dlclose(library);
    if (report.find(capability_line) == std::string::npos) {
        add_error(diagnostics, "the ZOQ lib_linux directory's libsubscripts.so cannot measure exact source call "
                               "positions");
        return false;
    }
    return true;
}

} // namespace

std::string stack_option_lines(const CompilerOptions& options) {
    std::string lines;
    for (const EngineProperty& property : options.engine_properties)
        lines += "//@zoq-option " + property.name + " " + std::to_string(property.value) + "\n";
    return lines;
}

// Three plugins are always listed. Of the requested names only git2, in any letter case, adds an
// entry: {"Git2", "foo"} gives "vusk_curl,vusk_sqlite,unicode,git2vusk".
std::string stack_plugin_list(const std::vector<std::string>& requested) {
    std::string list = "vusk_curl,vusk_sqlite,unicode";
    for (std::string name : requested) {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (name == "git2") list += ",git2vusk";
    }
    return list;
}

// origins[j] tells the file and line that text line j came from; sections keep the order in which
// their files first appear. Gaps are filled with empty lines so that line numbers hold: origins
// a:1, b:1, a:3 give file a three lines, the second empty. If two text lines claim the same source
// line, the later one replaces the earlier.
std::vector<ScriptSection> rebuild_script_sections(const std::string& text, const std::vector<LineOrigin>& origins) {
    std::vector<ScriptSection> sections;
    std::map<std::string, size_t> index;
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> text_lines = split(text, '\n');
    for (size_t j = 0; j < origins.size() && j < text_lines.size(); j++) {
        const std::string& file = origins[j].file.str();
        auto [found, added] = index.try_emplace(file, sections.size());
        if (added) {
            sections.push_back({file, {}});
            lines.emplace_back();
        }
        int32_t number = origins[j].line;
        // A text line without a source line is dropped, though its file has a section by now.
        if (number < 1) continue;
        std::vector<std::string>& file_lines = lines[found->second];
        if (file_lines.size() < size_t(number)) file_lines.resize(size_t(number));
        std::string& line = text_lines[j];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        file_lines[size_t(number) - 1] = std::move(line);
    }
    for (size_t n = 0; n < sections.size(); n++)
        for (const std::string& line : lines[n]) sections[n].text += line + "\n";
    return sections;
}

// Each line holds tab-separated fields, the tag first. Unknown tags and records with too few
// fields are skipped without a message, the capability line among them. A "C" line belongs to the
// nearest "F" line before it, so the order of lines matters.
StackReport parse_stack_report(const std::string& report, std::vector<Diagnostic>& diagnostics) {
    StackReport result;
    for (const std::string& line : split(report, '\n')) {
        std::vector<std::string> f = split(line, '\t');
        const std::string& tag = f[0];
        if (tag == "E") {
            add_error(diagnostics, "scripting.max_stack_size: " + (f.size() > 1 ? f[1] : std::string()));
            result.failed = true;
        } else if (tag == "M" && f.size() >= 6) {
            // Warnings fail the measurement too; the prefix tells where they came from.
            add_error(diagnostics, "scripting.max_stack_size: " + f[5], f[1], number(f[2]), number(f[3]));
        } else if (tag == "F" && f.size() >= 10) {
            // Functions are numbered from 1 in the order of the report. The eleventh field is
            // optional and counts as 0 when absent.
            MeasuredFunction function{f[1],         number(f[2]),
                                      number(f[3]), f[4],
                                      f[5],         f[6],
                                      number(f[7]), number(f[8]),
                                      number(f[9]), f.size() > 10 ? number(f[10]) : 0,
                                      {},           uint32_t(result.functions.size() + 1),
                                      false};
            result.functions.push_back(std::move(function));
        } else if (tag == "C" && f.size() >= 8 && !result.functions.empty()) {
            MeasuredCall call;
            // A shorter record leaves call_line and call_column at their defaults.
            if (f.size() >= 10) {
                call.call_line = number(f[8]);
                call.call_column = number(f[9]);
            }
            call.line = number(f[1]);
            call.column = number(f[2]);
            call.occurrence = number(f[3]);
            call.conditional = f[4] == "1";
            call.source_call = f[5] == "1";
            call.offset = number(f[6]);
            call.callee = f[7];
            result.functions.back().calls.push_back(std::move(call));
        }
    }
    return result;
}

// The order is the search order. For "/opt/zoq/bin" and "lib_linux" it is
// "/opt/zoq/bin/lib_linux", "/opt/zoq/release/lib_linux", "/opt/zoq/lib_linux". A trailing slash
// on tool_folder would make its parent the folder itself.
std::vector<std::filesystem::path> stack_library_folders(const std::filesystem::path& tool_folder,
                                                         const std::string& library_folder_name) {
    std::filesystem::path parent = tool_folder.parent_path();
    return {tool_folder / library_folder_name, parent / "release" / library_folder_name, parent / library_folder_name};
}

// The steps share parsed.functions and run in a fixed order: mapping to the program, checking,
// then writing the tables. On false, `out` may be partly filled, as the profiles are handed over
// before the check; out.tables is set only on success.
bool measure_program_stack(const std::string& text, const std::vector<LineOrigin>& origins,
                           const std::vector<std::string>& requested_plugins, const StatementList& program,
                           const std::vector<std::filesystem::path>& library_folders, StackMeasurement& out,
                           std::vector<Diagnostic>& diagnostics) {
    std::string report;
    if (!call_library(library_folders, rebuild_script_sections(text, origins), stack_option_lines(compiler_options()),
                      stack_plugin_list(requested_plugins), report, diagnostics))
        return false;
    StackReport parsed = parse_stack_report(report, diagnostics);
    if (parsed.failed || !map_measured_functions(program, parsed.functions, out.profiles, diagnostics)) return false;
    if (!check_stack_profiles(parsed.functions, out.anonymous, diagnostics)) return false;
    out.tables = write_stack_profile_tables(parsed.functions);
    return true;
}

} // namespace ZOQ::Compiler
