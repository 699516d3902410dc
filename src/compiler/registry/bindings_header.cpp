#include "registry/bindings_header.h"

#include <algorithm>
#include <array>
#include <optional>
#include <regex>
#include <set>

namespace ZOQ::Compiler {

namespace {

bool is_runtime_native(const std::string& name, const std::unordered_set<std::string>& sdk_names) {
    return name.starts_with("zoq_") && !name.starts_with("zoq_bind_sdk_") && !name.starts_with("zoq_vusk_") &&
           !sdk_names.contains(name);
}

std::string without_blanks(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
    return text;
}

bool is_primitive(const std::string& type) {
    static const std::array<std::string_view, 14> names = {"bool",   "int8",  "uint8",  "int16",  "uint16",
                                                           "int",    "int32", "uint",   "uint32", "int64",
                                                           "uint64", "float", "double", "size_t"};
    return std::find(names.begin(), names.end(), type) != names.end();
}

// C library functions that the SDK's standard headers declare with a script
// function's own signature: their script rows need SDK code of their own.
bool is_c_library_name(const std::string& name) { return name == "exit"; }

// How one parameter crosses the C boundary.
enum class Passing { value, reference, text };

struct ForwardedParameter {
    std::string cpp_type;
    Passing passing;
};

std::optional<ForwardedParameter> forwarded_parameter(const std::string& script_type) {
    const std::string type = without_blanks(script_type);
    if (is_primitive(type)) return ForwardedParameter{type, Passing::value};
    for (std::string_view suffix : {"&out", "&inout", "&"})
        if (type.ends_with(suffix) && is_primitive(type.substr(0, type.size() - suffix.size())))
            return ForwardedParameter{type.substr(0, type.size() - suffix.size()) + "&", Passing::reference};
    if (type == "string" || type == "conststring&in" || type == "conststring&" || type == "conststring")
        return ForwardedParameter{"const string&", Passing::text};
    return std::nullopt;
}

bool is_simple_default(const ForwardedParameter& parameter, const std::string& text) {
    static const std::regex number("-?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?[fFuU]?|true|false");
    static const std::regex literal("\"[^\"\\\\]*\"");
    if (parameter.passing == Passing::value) return std::regex_match(text, number);
    return parameter.passing == Passing::text && std::regex_match(text, literal);
}

// The inline forwarder of one global function row, or nothing when one of its
// types does not cross the C boundary yet.
std::optional<std::string> forwarder(const ApiFunction& row, std::set<std::string>& signatures) {
    const std::string result = without_blanks(row.return_type);
    if (row.variadic || (result != "void" && result != "string" && !is_primitive(result))) return std::nullopt;
    std::vector<ForwardedParameter> parameters;
    for (const ApiParameter& parameter : row.parameters) {
        std::optional<ForwardedParameter> forwarded = forwarded_parameter(parameter.type);
        if (!forwarded) return std::nullopt;
        parameters.push_back(*forwarded);
    }
    std::string signature = row.name;
    for (const ForwardedParameter& parameter : parameters) signature += "," + parameter.cpp_type;
    if (!signatures.insert(signature).second) return std::nullopt;

    // Defaults only on the longest suffix of parameters whose defaults are plain literals.
    size_t first_default = parameters.size();
    while (first_default > 0 && row.parameters[first_default - 1].has_default &&
           is_simple_default(parameters[first_default - 1], row.parameters[first_default - 1].default_value))
        --first_default;

    std::string head, setup, arguments;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string name = "a" + std::to_string(i);
        head += (i ? ", " : "") + parameters[i].cpp_type + " " + name;
        if (i >= first_default) head += " = " + row.parameters[i].default_value;
        if (parameters[i].passing == Passing::text) {
            setup += "    zoq_bind_text t" + std::to_string(i) + " = zoq_bind_in(" + name + ");\n";
            arguments += (i ? ", &t" : "&t") + std::to_string(i);
        } else {
            arguments += (i ? ", &" : "&") + name;
        }
    }
    const std::string count = std::to_string(parameters.size());
    std::string text = "inline " + (result == "string" ? std::string("string") : result) + " " + row.name + "(" + head +
                       ") {\n" + setup;
    text +=
        parameters.empty() ? "    void* const* zoq_args = nullptr;\n" : "    void* zoq_args[] = {" + arguments + "};\n";
    if (result == "void")
        return text + "    zoq_bind_call(" + row.native_name + "(" + count + ", zoq_args, nullptr), \"" + row.name +
               "\");\n}\n";
    const std::string type = result == "string" ? "zoq_bind_text_result" : result;
    text += "    " + type + " zoq_result{};\n    zoq_bind_call(" + row.native_name + "(" + count +
            ", zoq_args, &zoq_result), \"" + row.name + "\");\n";
    return text +
           (result == "string" ? "    return zoq_bind_take_text(zoq_result);\n}\n" : "    return zoq_result;\n}\n");
}

const char* const header_prologue =
    R"(// ZOQ SDK: the engine API over the runtime's C interface. Generated from the script API
// registry when the tool is built; do not edit.
//
// Every entry point takes the argument count, the argument addresses and the result's address,
// and returns 0, 1 when this runtime lacks the service, or -1 with the message of
// zoq_runtime_last_error(). Text crosses as
// zoq_bind_text; text results are allocated by the runtime and released with zoq_runtime_free().
#pragma once

extern "C" {
const char* zoq_runtime_last_error(void);
)";

const char* const header_helpers = R"(}

inline void zoq_bind_call(int status, const char* script_name) {
    if (status == 1) zoq_raise(std::string(script_name) + " is not available in this runtime");
    if (status != 0) zoq_raise(zoq_runtime_last_error());
}
inline zoq_bind_text zoq_bind_in(const string& text) { return {text.str().data(), text.str().size()}; }
inline string zoq_bind_take_text(zoq_bind_text_result& text) {
    string result(text.data ? text.data : "", text.size);
    zoq_runtime_free(text.data);
    return result;
}

)";

} // namespace

std::vector<RuntimeEntry> runtime_entries(const std::vector<ApiFunction>& functions,
                                          const std::vector<ApiObjectType>& types,
                                          const std::unordered_set<std::string>& sdk_names) {
    std::vector<RuntimeEntry> entries;
    std::unordered_set<std::string> seen;
    auto add = [&](const ApiFunction& row, const std::string& script_name) {
        if (is_runtime_native(row.native_name, sdk_names) && seen.insert(row.native_name).second)
            entries.push_back({row.native_name, script_name});
    };
    for (const ApiFunction& row : functions) add(row, row.name);
    for (const ApiObjectType& type : types)
        for (const ApiFunction& row : type.methods) add(row, type.name + "::" + row.name);
    return entries;
}

std::string bindings_header_text(const std::vector<RuntimeEntry>& entries, const std::vector<ApiFunction>& functions,
                                 const std::unordered_set<std::string>& sdk_names) {
    std::string text = header_prologue;
    std::unordered_set<std::string> runtime_names;
    for (const RuntimeEntry& entry : entries) {
        text += "    int " + entry.native_name + "(size_t count, void* const* args, void* result);\n";
        runtime_names.insert(entry.native_name);
    }
    text += header_helpers;
    std::set<std::string> signatures;
    for (const ApiFunction& row : functions)
        if (runtime_names.contains(row.native_name) && !sdk_names.contains(row.name) && !is_c_library_name(row.name))
            if (std::optional<std::string> function = forwarder(row, signatures)) text += *function;
    return text;
}

std::string runtime_stubs_text(const std::vector<RuntimeEntry>& entries,
                               const std::unordered_set<std::string>& implemented) {
    std::string text = "/* The engine API entry points this runtime does not implement. Generated from the script\n"
                       "   API registry when the tool is built; do not edit. */\n#include \"zoq_runtime.h\"\n\n";
    for (const RuntimeEntry& entry : entries)
        if (!implemented.contains(entry.native_name))
            text += "ZOQ_RUNTIME_STUB(" + entry.native_name + ", \"" + entry.script_name + "\")\n";
    return text;
}

void collect_runtime_entry_definitions(std::string_view source, std::unordered_set<std::string>& names) {
    static constexpr std::string_view marker = "\nZOQ_RUNTIME_ENTRY(";
    for (size_t at = source.find(marker); at != std::string_view::npos; at = source.find(marker, at + 1)) {
        const size_t begin = at + marker.size();
        const size_t end = source.find(')', begin);
        if (end != std::string_view::npos) names.emplace(source.substr(begin, end - begin));
    }
}

} // namespace ZOQ::Compiler
