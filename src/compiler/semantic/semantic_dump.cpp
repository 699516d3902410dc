/*
 * Turns the result of an analysis into plain text, mostly one line per record, that can be
 * compared with a stored dump. For a script, each plugin header is first parsed, analysed and
 * turned into an interface; the script is then parsed and analysed over the interfaces that
 * succeeded. Diagnostics of the front end and of the plugins are written as they arise, ahead of
 * the model's own records and diagnostics. One failure flag runs through all the steps and is
 * joined with the errors of the final model.
 */
#include "semantic/semantic_dump.h"

#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "frontend/preprocessor.h"
#include <set>

#include "frontend/ast.h"
#include "semantic/analyse_program.h"
#include "semantic/analysis_context.h"
#include "semantic/compilation_model.h"
#include "semantic/engine_registration.h"
#include "semantic/plugin_interface.h"
#include "semantic/script_type_name.h"

namespace ZOQ::Compiler {
namespace {

// Dropping the folder keeps the text the same wherever the sources lie.
std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A diagnostic in a section shows both positions, as in "diagnostic main.zoq:12:3: message [part
// at 2:3]"; without a section the bracket is left out.
std::string diagnostic_line(const char* kind, const Diagnostic& diagnostic) {
    std::string out = std::string(kind) + " " + file_name(diagnostic.file) + ":" + std::to_string(diagnostic.line) +
                      ":" + std::to_string(diagnostic.column) + ": " + diagnostic.message;
    if (!diagnostic.section.empty())
        out += " [" + diagnostic.section + " at " + std::to_string(diagnostic.section_line) + ":" +
               std::to_string(diagnostic.section_column) + "]";
    return out + "\n";
}

// Each flag brings its own leading blank, so calls can follow one another and unset flags leave no
// gap.
void append_flag(std::string& out, bool set, const char* name) {
    if (set) out += std::string(" ") + name;
}

// The first flag that is set decides, so the order of the tests matters for a record with several;
// `interface_kind` separates struct from class only when none of them is set.
std::string type_kind(const ClassInfo& record) {
    if (record.is_interface) return "interface";
    if (record.is_enum) return "enum";
    if (record.is_typedef) return "typedef";
    if (record.is_funcdef) return "funcdef";
    if (record.is_mixin) return "mixin";
    return record.interface_kind ? "struct" : "class";
}

// A parameter with a default shows the script's text and its C++ form, as in "int count = 1 [cpp
// 1]"; an unnamed one is just its type.
std::string parameter_list(const std::vector<ParameterInfo>& parameters) {
    std::string out;
    for (const ParameterInfo& parameter : parameters) {
        if (!out.empty()) out += ", ";
        out += script_type_name(parameter.type);
        if (!parameter.name.empty()) out += " " + parameter.name;
        if (parameter.has_default)
            out += " = " + parameter.default_script_text + " [cpp " + parameter.default_cpp_text + "]";
    }
    return out;
}

// Preprocesses, lexes and parses a file for the analysis `context` (a plugin interface's methods
// without bodies); its diagnostics go to `out`.
StatementList parse_file(const std::filesystem::path& path, std::string& out, bool& failed, AnalysisContext& context,
                         bool method_prototypes) {
    PreprocessorContext preprocessor({path.parent_path()});
    const PreprocessResult preprocessed = preprocess_script(preprocessor, path, {});
    // The lexer and the parser are given addresses inside `preprocessed`, which is declared before
    // them and so outlives both.
    Lexer lexer(preprocessed.text, path.string(), &preprocessed.line_origins);
    Parser parser(lexer.tokenize(), &preprocessed.text);
    // The parser has to know about bodiless methods before it starts on the program.
    if (method_prototypes) parser.declare_method_prototypes();
    StatementList program = parser.parse_program();
    // Handed over after the parse and before the caller's analysis, which gets this same context.
    context.array_type_uses = parser.array_type_uses();
    // Diagnostics come out by stage (preprocessor, lexer, parser), not sorted by line.
    for (const auto* list : {&preprocessed.diagnostics, &lexer.errors(), &parser.errors()})
        for (const Diagnostic& diagnostic : *list) out += diagnostic_line("front end", diagnostic);
    // Earlier failures are kept, so one flag can serve several files. A diagnostic that is no
    // error is printed without setting it.
    failed = failed || has_preprocess_errors(preprocessed) || lexer.has_errors() || parser.has_errors();
    return program;
}

void dump_type(std::string& out, const ClassInfo& record) {
    out += type_kind(record) + " " + record.name;
    append_flag(out, record.is_shared, "shared");
    append_flag(out, record.implicit_handle, "implicit_handle");
    // The first base follows " : " and later ones ", ", so a type with bases A and B reads "class
    // T : A, B".
    for (size_t i = 0; i < record.bases.size(); ++i) out += (i == 0 ? " : " : ", ") + record.bases[i];
    if (!record.source_type_name.empty()) out += " source_type " + record.source_type_name;
    // The return type is the stored text, while the parameters are spelled from their resolved
    // types.
    if (record.is_funcdef) out += " (" + record.return_type_text + " (" + parameter_list(record.parameters) + "))";
    out += "\n";
    for (const FieldInfo& field : record.fields)
        out += "  field " + field.access + " " + script_type_name(field.type) + " " + field.qualified_name +
               (field.has_initializer ? " initialised" : "") + "\n";
    for (const EnumValueInfo& value : record.enum_values)
        out += "  value " + value.qualified_name + " = " + std::to_string(value.value) + "\n";
}

void dump_function(std::string& out, const FunctionInfo& record) {
    out += "function " + script_type_name(record.return_type) + " " + record.name + "(" +
           parameter_list(record.parameters) + ")";
    append_flag(out, record.is_const, "const");
    append_flag(out, record.has_body, "body");
    append_flag(out, record.is_virtual, "virtual");
    append_flag(out, record.is_abstract, "abstract");
    append_flag(out, record.is_constructor, "constructor");
    append_flag(out, record.is_destructor, "destructor");
    append_flag(out, record.is_property_accessor, "accessor");
    append_flag(out, record.is_override, "override");
    append_flag(out, record.is_final, "final");
    if (!record.access.empty()) out += " " + record.access;
    // Marks every record that has no declaration node.
    if (!record.declaration_node) out += " implicit";
    out += " -> " + record.cpp_name + "\n";
}

} // namespace

std::string dump_declarations(const CompilationModel& model) {
    // Everything after the engine registration, which every model starts with.
    const CompilationModel& engine = engine_registration();
    std::string out;
    // The set sorts the names and drops repeats; types, functions and globals below keep the
    // model's order instead.
    std::set<std::string> namespaces(model.namespace_names.begin(), model.namespace_names.end());
    for (const std::string& name : namespaces) out += "namespace " + name + "\n";
    // Skipping by count relies on the engine's records being the first ones in the model, so new
    // records have to be appended behind them. The function and global loops rest on the same
    // rule.
    for (size_t i = engine.classes.size(); i < model.classes.size(); ++i) {
        if (!model.classes[i].plugin_name.empty()) out += "plugin " + model.classes[i].plugin_name + " ";
        dump_type(out, model.classes[i]);
    }
    for (size_t i = engine.functions.size(); i < model.functions.size(); ++i) {
        if (!model.functions[i].plugin_name.empty()) out += "plugin " + model.functions[i].plugin_name + " ";
        dump_function(out, model.functions[i]);
    }
    for (size_t i = engine.globals.size(); i < model.globals.size(); ++i) {
        const GlobalInfo& record = model.globals[i];
        out += "global " + script_type_name(record.type) + " " + record.name +
               (record.has_initializer ? " initialised" : "") + (record.is_api ? " api" : "") + "\n";
    }
    if (model.has_main) out += "main declared\n";
    // The keys are pointers to expressions, read here for their positions, so the parsed program
    // must still exist when a model with expression results is dumped.
    for (const auto& [expression, result] : model.expression_results)
        out += "expression " + std::to_string(expression->line) + ":" + std::to_string(expression->column) + " " +
               (result.has_type ? script_type_name(result.type) : std::string("untyped")) + " " + result.symbol + "\n";
    for (const Diagnostic& diagnostic : model.diagnostics) out += diagnostic_line("diagnostic", diagnostic);
    return out;
}

std::string dump_script_declarations(const std::filesystem::path& script,
                                     const std::vector<std::filesystem::path>& plugin_headers, bool* had_errors) {
    std::string out;
    bool failed = false;
    std::vector<PluginInterface> plugins;
    for (const std::filesystem::path& header : plugin_headers) {
        std::string header_out;
        AnalysisContext context(header.string());
        StatementList program = parse_file(header, header_out, failed, context, true);
        CompilationModel model = analyse_plugin_interfaces(context, program);
        for (const Diagnostic& diagnostic : model.diagnostics) header_out += diagnostic_line("plugin", diagnostic);
        // Added before the check for failure, so the diagnostics of a rejected header still
        // appear.
        out += header_out;
        // The interface is marked only when the model has no errors, and it takes the file's stem
        // as its name: "audio.zoq" becomes "audio". A header that fails either step is left out,
        // and the remaining headers and the script are still processed.
        if (has_errors(model) || !mark_plugin_interface(model, header.stem().string(), {}).ok()) {
            failed = true;
            continue;
        }
        // Moves the model away, so its diagnostics had to be written before this.
        plugins.push_back(take_plugin_interface(std::move(model)));
    }
    AnalysisContext context(script.string());
    // Kept in a local until the return, because the dump reads expressions that the model points
    // to.
    StatementList program = parse_file(script, out, failed, context, false);
    const CompilationModel model = merge_plugin_interface(context, program, plugins);
    // Errors of the front end and of the plugins do not show in the script's model, so both
    // sources count.
    if (had_errors) *had_errors = failed || has_errors(model);
    return out + dump_declarations(model);
}

} // namespace ZOQ::Compiler
