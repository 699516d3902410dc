// Stack measurement of a program by the reference compiler inside the
// subscripts library: its inputs (option lines, plugin list, per-file
// sections rebuilt from the line origins), the call through dlopen and the
// report read into measured function records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/diagnostic.h"
#include "base/line_origin.h"
#include "frontend/ast_node.h"
#include "registry/compiler_options.h"

namespace ZOQ::Compiler {

struct MeasuredCall {
    int32_t call_line = 0; // of the call token; 0 when the report does not give it
    int32_t call_column = 0;
    int32_t line = 0; // of the statement that makes the call
    int32_t column = 0;
    int32_t occurrence = 0;
    bool conditional = false;
    bool source_call = false; // false for a registered (system) function
    int32_t offset = 0;       // caller's words in use above its variables
    std::string callee;
};

struct MeasuredFunction {
    std::string section;
    int32_t row = 0; // 0 for a function the reference compiler generated
    int32_t column = 0;
    std::string kind; // global, method, factory, construct, destruct, behaviour
    std::string object;
    std::string declaration;
    int32_t needed = 0;
    int32_t variables = 0;
    int32_t arguments = 0;
    int32_t returned = 0;
    std::vector<MeasuredCall> calls;
    uint32_t id = 0; // position among the F lines, from 1
    bool used = false;
};

struct ScriptSection {
    std::string name;
    std::string text;
};

struct StackMeasurement;

std::string stack_option_lines(const CompilerOptions& options);
std::string stack_plugin_list(const std::vector<std::string>& requested);
// One section per source file, in the order of first occurrence, each line at
// its own line number so that positions match the source files.
std::vector<ScriptSection> rebuild_script_sections(const std::string& text, const std::vector<LineOrigin>& origins);

struct StackReport {
    std::vector<MeasuredFunction> functions;
    bool failed = false; // an E line was read
};

// Errors of E and M lines go to diagnostics.
StackReport parse_stack_report(const std::string& report, std::vector<Diagnostic>& diagnostics);

// The library folders of a tool whose executable lies in tool_folder.
std::vector<std::filesystem::path> stack_library_folders(const std::filesystem::path& tool_folder,
                                                         const std::string& library_folder_name);

// Measures the program into `out`; false with errors in diagnostics when the
// build must fail.
bool measure_program_stack(const std::string& text, const std::vector<LineOrigin>& origins,
                           const std::vector<std::string>& requested_plugins, const StatementList& program,
                           const std::vector<std::filesystem::path>& library_folders, StackMeasurement& out,
                           std::vector<Diagnostic>& diagnostics);

} // namespace ZOQ::Compiler
