/*
 * Generates the C++ text through which run-time scripts reach the compiled program: tables of
 * function entries, converters, and a script with matching declarations. Declarations are
 * collected first, then numbered, then assembled in one of two forms, the user program's or the
 * engine API's. The first form calls functions that the second defines, and both count through the
 * same list, so that a number in the script is the position of its entry in the joined table. The
 * order program, API, source classes must therefore be the same in the numbering and in the
 * generated calls.
 */
#include "backend/host_glue/host_module.h"

#include <algorithm>

#include "backend/cpp_string_literal.h"
#include "backend/host_glue/host_kinds.h"
#include "backend/host_glue/host_names.h"
#include "backend/host_glue/host_script_declarations.h"
#include "backend/host_glue/source_entries.h"
#include "frontend/ast_stmt.h"
#include "frontend/cpp_identifier.h"
#include "registry/enum_directives.h"

namespace ZOQ::Compiler {
namespace {

const std::string api_prefix = "__zoq_api_";

// Only top-level functions qualify; one with the same prefix inside a namespace counts as a
// program function.
bool is_api_function(const PathRecord<IrFunction>& entry) {
    return entry.path.empty() && entry.record->name.size() >= api_prefix.size() &&
           entry.record->name.starts_with(api_prefix);
}

std::string trim(std::string text) { return trimmed_text(text); }

// The name starts with "::" so that the generated code finds the function from any scope. A
// function called main becomes zoq_main whatever its path.
std::string call_name(const IrFunction& function, const std::string& path) {
    if (function.name == "main") return "::zoq_main";
    if (path.empty() && !function.cpp_name.empty()) return "::" + function.cpp_name;
    return cpp_namespace_prefix(path) + to_cpp_identifier(function.name);
}

bool supported(const HostKindContext& kinds, const IrFunction& function) {
    const std::string result = trim(function.return_type_text);
    if (result != "void" && host_kind(kinds, result) == host_not_callable) return false;
    for (const LoweredParameter& parameter : function.parameters)
        if (host_kind(kinds, trim(parameter.declared_type)) == host_not_callable) return false;
    return true;
}

std::string host_function_entry(const IrFunction& function, const std::string& path, const std::string& call,
                                bool program, GenerationContext& context) {
    const auto literal = [&](const std::string& text) { return cpp_string_literal(text, context); };
    std::string types;
    for (size_t index = 0; index < function.parameters.size(); ++index)
        types += (index > 0 ? ", " : "") + function.parameters[index].cpp_type;
    // The static_cast to the exact pointer type picks one function when the C++ name is
    // overloaded.
    std::string entry = std::string("        ZOQ_Scripting_Internal::make_host_function<") +
                        (program ? "true" : "false") + ">(static_cast<" + function.return_type + " (*)(" + types +
                        ")>(&" + call + "), " + literal(function.name) + ", " + literal(path) + ", ";
    // These become positional arguments, so their order matters. The flags are qualified, names
    // and defaults. Leaving out the return type, f(int a = 1) in m gives m::f(int a = 1), m::f(int
    // = 1), f(int a = 1), f(int = 1) and m::f(int).
    for (const auto& [qualified, names, defaults] :
         {std::tuple{true, true, true}, std::tuple{true, false, true}, std::tuple{false, true, true},
          std::tuple{false, false, true}, std::tuple{true, false, false}})
        entry += literal(host_declaration_text(function, path, qualified, names, defaults)) + ", ";
    const FuncDeclStmt* declaration = function.declaration;
    // Without a body the entry gets 0, 0 and an empty file name, and analysis is not read.
    const bool body = declaration && declaration->body;
    entry += literal(function.file) + ", " + std::to_string(function.line) + ", " + std::to_string(function.column) +
             ", " + std::to_string(body ? declaration->analysis->body_line : 0) + ", " +
             std::to_string(body ? declaration->analysis->body_column : 0) + ", " +
             literal(body ? declaration->analysis->body_source_file.str() : std::string()) + "),\n";
    return entry;
}

// What the collecting stage gathers for the assembly.
struct HostGlueParts {
    HostDeclarationLists lists;
    std::string program_entries, api_entries;
    // The declarations carry final numbers, while the API directives count from 0 and have the
    // base added at run time.
    std::string host_declarations, api_directives;
    SourceEntries source;
    ApiFunctionMap api_functions;
    // Number of the first API function, or the number after the last program function when there
    // is no API function.
    int32_t script_base = 0;
    uint64_t program_function_count = 0;
};

// Numbers the exposed functions. With two program and three API functions, the program gets 0 and
// 1, script_base is 2, the API takes 2 to 4 and the source classes start at 5. Both forms run this
// count, but each writes entries only for its own side.
void number_functions(HostGlueParts& parts, bool scripting_api, GenerationContext& context) {
    HostKindContext kinds;
    for (const PathRecord<ClassDeclaration>& shared : parts.lists.shared_classes) {
        // Scripts may name a shared class bare or with its path, so both spellings are entered.
        kinds.shared_class_names.insert(shared.record->name);
        if (!shared.path.empty()) kinds.shared_class_names.insert(shared.path + "::" + shared.record->name);
    }
    // A copy is reordered, so the collected list stays as it was. The partition must be stable:
    // functions keep their order within each half, and both forms arrive at the same numbers.
    std::vector<PathRecord<IrFunction>> exposed = parts.lists.defined_functions;
    std::stable_partition(exposed.begin(), exposed.end(),
                          [](const PathRecord<IrFunction>& entry) { return !is_api_function(entry); });
    parts.program_function_count = uint64_t(
        std::count_if(exposed.begin(), exposed.end(), [](const auto& entry) { return !is_api_function(entry); }));
    int32_t number = 0, api_entry = 0;
    bool base_set = false;
    for (const PathRecord<IrFunction>& entry : exposed) {
        const IrFunction& function = *entry.record;
        // Left out before counting, so these functions use no number and leave no gap.
        if (auto_or_optional(function)) continue;
        const bool api = is_api_function(entry);
        if (api && !base_set) {
            parts.script_base = number;
            base_set = true;
        }
        if (api != scripting_api) { // passed over: its number is used up
            if (api) ++api_entry;
            ++number;
            continue;
        }
        const std::string call = call_name(function, entry.path);
        (api ? parts.api_entries : parts.program_entries) +=
            host_function_entry(function, entry.path, call, !api, context);
        if (api) {
            parts.api_functions[function.name] = {call, function.return_type,
                                                  function.parameters.empty() ? "" : function.parameters[0].cpp_type};
            parts.api_directives += api_directive_line(function, api_entry++);
        } else if (supported(kinds, function)) {
            // A function with a type that cannot cross keeps its entry and number but gets no
            // script declaration.
            parts.host_declarations += host_script_declaration(kinds, function, entry.path, number);
        }
        ++number;
    }
    if (!base_set) parts.script_base = number;
    // Source classes belong to the user form. They go on from the number after the API functions,
    // as their tables are joined last.
    if (scripting_api) return;
    for (const PathRecord<ClassDeclaration>& shared : parts.lists.shared_classes)
        write_source_class(*shared.record, shared.path, number, parts.source, context);
}

const char* const function_vector = "std::vector<ZOQ_Scripting_Internal::host_function>";
const char* const converter_vector = "std::vector<ZOQ_Scripting_Internal::host_value_converter>";
const char* const dictionary_vector = "std::vector<ZOQ_Scripting_Internal::host_dictionary_value>";

std::string appended_block(const std::string& indent, const std::string& entries) {
    if (entries.empty()) return "";
    return indent + "list.insert(list.end(), {\n" + entries + indent + "});\n";
}

// The generated function builds its objects once, on its first call, as function statics made with
// new and not deleted. The pointers in the returned module, script->c_str() among them, therefore
// stay valid.
std::string user_form(const HostGlueParts& parts, GenerationContext& context) {
    std::string text = "\n#ifdef ZOQ_DYNAMIC_SCRIPTING\n"
                       "// The compiled program as the \"zoq_program\" module (src/api/zoq_scripting.hpp).\n";
    text += std::string("void zoq_api_host_functions(") + function_vector + "& functions);\n" +
            "std::string zoq_api_host_script(std::size_t base);\n" + "void zoq_api_host_converters(" +
            converter_vector + "& list);\n" + "void zoq_api_host_dictionary_values(" + dictionary_vector + "& list);\n";
    // One counter serves both calls below, as they share a name prefix and a restart would repeat
    // table names.
    uint64_t counter = 0;
    std::vector<std::string> program_tables, source_tables;
    text += emit_host_function_tables(counter, parts.program_entries, "zoq_host_functions_", program_tables);
    text += emit_host_function_tables(counter, parts.source.entries, "zoq_host_functions_", source_tables);
    text += "extern \"C\" const void* zoq_host_module_data() {\n";
    text += std::string("    static const auto* functions = new const ") + function_vector + "([] {\n        " +
            function_vector + " list;\n";
    for (const std::string& name : program_tables) text += "        " + name + "(list);\n";
    text += "        zoq_api_host_functions(list);\n";
    for (const std::string& name : source_tables) text += "        " + name + "(list);\n";
    text += "        return list;\n    }());\n";
    text += "    static const auto* builders = new const std::vector<ZOQ_Scripting_Internal::host_object_builder>{\n" +
            handle_builders(parts.lists.shared_classes, context) + "    };\n";
    // The API part receives script_base, by which it shifts its own directives; the other numbers
    // in the script are already final.
    text += "    static const auto* script = new const std::string(" +
            script_text_expression(host_option_lines(), context) + " + zoq_api_host_script(" +
            std::to_string(parts.script_base) + ") + " +
            script_text_expression(host_declaration_sections(parts.lists, false) + parts.host_declarations +
                                       parts.source.directives,
                                   context) +
            ");\n";
    text += std::string("    static const auto* converters = new const ") + converter_vector + "([] {\n        " +
            converter_vector +
            " list;\n        zoq_api_host_converters(list);\n"
            "        list.push_back(ZOQ_Scripting_Internal::ref_converter());\n" +
            appended_block("        ", source_object_converters(parts.lists.classes, context)) +
            "        return list;\n    }());\n";
    const DictionaryEntries dictionary =
        program_dictionary_entries(parts.lists.classes, parts.source.constructor_arrays, context);
    text += std::string("    static const auto* dictionary_values = new const ") + dictionary_vector +
            "([] {\n        " + dictionary_vector + " list{\n" + dictionary.arrays +
            "        };\n        zoq_api_host_dictionary_values(list);\n" +
            appended_block("        ", dictionary.objects) + "        return list;\n    }());\n";
    text += "    static const ZOQ_Scripting_Internal::host_module module{functions, builders, script->c_str(), " +
            std::to_string(parts.program_function_count) + ", converters, dictionary_values};\n";
    return text + "    return &module;\n}\n#endif\n";
}

// Each line must hold a word, a number and an optional rest. The number ends at the second blank,
// or at the line end when the next blank lies in a later line. Base 10 turns "x 4 y" into "x 14
// y". The extra eighth in the reserve leaves room for longer numbers.
const char* const renumbered_script_body =
    "    script.reserve(script.size() + lines->size() + lines->size() / 8);\n"
    "    for (std::size_t start = 0; start < lines->size();) {\n"
    "        std::size_t end = lines->find('\\n', start);\n"
    "        if (end == std::string::npos) end = lines->size();\n"
    "        const std::size_t number = lines->find(' ', start);\n"
    "        const std::size_t rest = lines->find(' ', number + 1);\n"
    "        const std::size_t stop = rest == std::string::npos || rest > end ? end : rest;\n"
    "        script.append(*lines, start, number + 1 - start);\n"
    "        script += std::to_string(base + std::stoull(lines->substr(number + 1, stop - number - 1)));\n"
    "        script.append(*lines, stop, end - stop);\n"
    "        script += '\\n';\n"
    "        start = end + 1;\n"
    "    }\n"
    "    return script;\n"
    "}\n";

// The tables form a piece of their own, in the layout that split_host_function_tables reads. The
// #ifdef opened in the first piece is closed in the last, so the pieces must be joined in order or
// wrapped separately.
HostModuleText scripting_api_form(const HostGlueParts& parts, GenerationContext& context) {
    HostModuleText module;
    module.before_tables = "\n#ifdef ZOQ_DYNAMIC_SCRIPTING\n"
                           "// The engine API part of the \"zoq_program\" module (src/api/zoq_scripting.hpp).\n";
    uint64_t counter = 0;
    std::vector<std::string> tables;
    module.tables = emit_host_function_tables(counter, parts.api_entries, "zoq_api_host_functions_", tables);
    std::string& text = module.after_tables;
    text += std::string("void zoq_api_host_functions(") + function_vector + "& functions) {\n";
    for (const std::string& name : tables) text += "    " + name + "(functions);\n";
    text += "}\nstd::string zoq_api_host_script(std::size_t base) {\n";
    // With no directives the generated function returns at once, and the enum directives are not
    // sent either.
    text += std::string("    if (") + (parts.api_directives.empty() ? "true" : "false") + ") return std::string();\n";
    text += "    static const auto* lines = new const std::string(" +
            script_text_expression(parts.api_directives, context) + ");\n";
    // The enum directives start the script and keep their text, since the loop reads from lines
    // and only appends to script.
    text += "    std::string script = " + script_text_expression(emit_enum_directives(), context) + ";\n";
    text += renumbered_script_body;
    text += std::string("void zoq_api_host_converters(") + converter_vector + "& list) {\n" +
            appended_block("    ", api_converter_entries(parts.api_functions)) + "}\n";
    text += std::string("void zoq_api_host_dictionary_values(") + dictionary_vector + "& list) {\n" +
            appended_block("    ", api_dictionary_entries(parts.api_functions, context)) + "}\n";
    text += "#endif\n";
    return module;
}

} // namespace

HostModuleText generate_host_module_text(const std::vector<ProgramDeclaration>& declarations, bool scripting_api,
                                         GenerationContext& context) {
    HostGlueParts parts;
    // The steps cannot be swapped: numbering reads the collected lists, and both forms read the
    // numbers. The user form fills just the first piece.
    emit_enum_declarations(parts.lists, declarations, "");
    number_functions(parts, scripting_api, context);
    return scripting_api ? scripting_api_form(parts, context) : HostModuleText{user_form(parts, context), "", ""};
}

std::string generate_host_module(const std::vector<ProgramDeclaration>& declarations, bool scripting_api,
                                 GenerationContext& context) {
    HostModuleText module = generate_host_module_text(declarations, scripting_api, context);
    return module.before_tables + module.tables + module.after_tables;
}

// Makes the tables callable from other source files: "static" is dropped, each definition gets its
// own #ifdef, and each has a matching declaration. It relies on the layout of
// emit_host_function_tables, where a table ends in a brace line directly before the next "static
// void ".
SplitHostTables split_host_function_tables(const std::string& tables) {
    static const std::string opening = "static void ";
    SplitHostTables split;
    for (size_t start = tables.find(opening); start != std::string::npos;) {
        const size_t next = tables.find("}\n" + opening, start);
        const size_t end = next == std::string::npos ? tables.size() : next + 2;
        const std::string definition = tables.substr(start + opening.size(), end - start - opening.size());
        split.declarations += "void " + definition.substr(0, definition.find(" {\n")) + ";\n";
        split.definitions.push_back("#ifdef ZOQ_DYNAMIC_SCRIPTING\nvoid " + definition + "#endif\n");
        start = next == std::string::npos ? next : end;
    }
    return split;
}

// Text between the characters 1 and 2 is C++ code and is inserted as it is; the rest becomes
// string literals. Thus a, then f() between the marks, then b gives std::string() +
// std::string("a") + f() + std::string("b"). The leading std::string() keeps the expression valid
// for empty text.
std::string script_text_expression(const std::string& text, GenerationContext& context) {
    std::string expression = "std::string()";
    size_t position = 0;
    while (position < text.size()) {
        const size_t open = text.find('\x01', position);
        const size_t close = open == std::string::npos ? open : text.find('\x02', open + 1);
        // A mark that is not closed ends the search, and the rest is written as a literal, mark
        // included.
        if (close == std::string::npos) break;
        if (open > position)
            expression += " + std::string(" + cpp_string_literal(text.substr(position, open - position), context) + ")";
        expression += " + " + text.substr(open + 1, close - open - 1);
        position = close + 1;
    }
    if (position < text.size())
        expression += " + std::string(" + cpp_string_literal(text.substr(position), context) + ")";
    return expression;
}

// Cuts the entries into tables of at most 64 in their given order: 130 entries give 64, 64 and 2.
// An entry must stay on one line, since each line becomes one push_back. The caller gets the table
// names in calling order, and counter goes on across calls.
std::string emit_host_function_tables(uint64_t& counter, const std::string& entries, const std::string& prefix,
                                      std::vector<std::string>& names) {
    constexpr int group_size = 64;
    std::string text;
    int open = 0;
    for (size_t start = 0; start < entries.size();) {
        size_t end = entries.find('\n', start);
        if (end == std::string::npos) end = entries.size();
        std::string line = entries.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == ' ' || line.back() == ',')) line.pop_back();
        // For an empty line the search gives npos, which min turns into the line's size, 0.
        line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
        if (line.empty()) continue;
        if (open == 0) {
            names.push_back(prefix + std::to_string(counter++));
            text +=
                "static void " + names.back() + "(std::vector<ZOQ_Scripting_Internal::host_function>& functions) {\n";
        }
        text += "    functions.push_back(" + line + ");\n";
        if (++open == group_size) {
            text += "}\n";
            open = 0;
        }
    }
    if (open > 0) text += "}\n";
    return text;
}

} // namespace ZOQ::Compiler
