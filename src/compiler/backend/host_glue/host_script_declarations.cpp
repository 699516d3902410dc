/*
 * Writes the script text through which modules reach the host: adapter functions that forward to a
 * numbered host call, and directive lines for engine API functions. An adapter sits in a section
 * of its own, inside its namespace blocks, and its body depends on whether a parameter is an
 * output. Directive lines start from published payloads, whose markers become C++ expressions
 * between the bytes 0x01 and 0x02, the form script_text_expression splices in.
 */
#include "backend/host_glue/host_script_declarations.h"

#include "backend/host_glue/host_names.h"
#include "frontend/ast_stmt.h"
#include "frontend/cpp_identifier.h"
#include "registry/bridge_tables.h"

namespace ZOQ::Compiler {
namespace {

std::string trim(std::string text) { return trimmed_text(text); }

bool is_output(const std::string& type) { return type.ends_with("&out") || type.ends_with("&inout"); }

// A local's type: the parameter type without "const " and "&in".
std::string local_type(std::string type) {
    // "const string &in" first becomes "string &in", then "string", a type the adapter can declare
    // and assign.
    if (type.starts_with("const ")) type = trim(type.substr(6));
    if (type.ends_with("&in")) type = trim(type.substr(0, type.size() - 3));
    return type;
}

std::string forwarded_call(const std::string& result, const std::string& call, const std::string& number,
                           const std::string& arguments) {
    // Small integers and bool travel through a 32-bit local and are converted on return. For int8
    // and number 5 with one argument: int r = 0; __zoq_host_call_result(5, r, p0); return int8(r);
    const auto narrow = [&](const char* local, const std::string& value) {
        return std::string(local) + " r = 0; " + call + "_result(" + number + ", r" + arguments + "); return " + value +
               "; ";
    };
    if (result == "void") return call + "(" + number + arguments + "); ";
    if (result == "int8" || result == "int16") return narrow("int", result + "(r)");
    if (result == "uint8" || result == "uint16") return narrow("uint", result + "(r)");
    if (result == "bool") return narrow("uint", "r != 0");
    // `arguments` brings its own leading ", " for each argument, so it can follow the number or r
    // directly and may be empty.
    return result + " r; " + call + "_result(" + number + (result.ends_with("@") ? ", @r" : ", r") + arguments +
           "); return r; ";
}

// Replaces the first `from` and returns true when there is one.
bool replace_first(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

} // namespace

std::string host_section_name(const std::string& path, const std::string& name) {
    std::string section = path.empty() ? name : path + "." + name;
    // Ends because the replacement contains no "::"; path a::b with name f gives a.b.f.
    while (replace_first(section, "::", ".")) {}
    return section;
}

std::string open_namespace_blocks(const std::string& path) {
    std::string text;
    for (size_t start = 0; !path.empty() && start <= path.size();) {
        const size_t end = std::min(path.find("::", start), path.size());
        text += "namespace " + path.substr(start, end - start) + " { ";
        start = end + 2;
    }
    return text;
}

std::string close_namespace_blocks(const std::string& path) {
    if (path.empty()) return "";
    std::string text = "}";
    // One brace per component: the first is already there, and each "::" adds another, matching
    // open_namespace_blocks.
    for (size_t at = path.find("::"); at != std::string::npos; at = path.find("::", at + 2)) text += "}";
    return text + "\n";
}

std::string host_script_declaration(const HostKindContext& context, const IrFunction& function, const std::string& path,
                                    int32_t number) {
    // A single output parameter switches the whole call to the _ref form. The other parameters are
    // then copied into locals and the locals passed, while outputs go through directly. With
    // number 3, int f(const string &in, int &out) gets the body: string l0 = p0; int r;
    // __zoq_host_call_ref_result(3, r, l0, p1); return r;
    bool reference_mode = false;
    for (const LoweredParameter& parameter : function.parameters)
        reference_mode = reference_mode || is_output(trim(parameter.declared_type));
    std::string parameters, prelude, arguments;
    for (size_t index = 0; index < function.parameters.size(); ++index) {
        const std::string type = trim(function.parameters[index].declared_type);
        const std::string i = std::to_string(index);
        const bool handle = type.ends_with("@");
        parameters += (index > 0 ? ", " : "") + type + " p" + i;
        if (!reference_mode || is_output(type)) {
            // A handle is passed with "@" unless host_kind reports host_value for its type.
            arguments += ", " + std::string(handle && host_kind(context, type) != host_value ? "@p" : "p") + i;
            continue;
        }
        prelude += local_type(type) + " l" + i + (handle ? " = @" : " = ") + "p" + i + "; ";
        arguments += ", " + std::string(handle ? "@l" : "l") + i;
    }
    const std::string result = trim(function.return_type_text);
    const bool shared = function.declaration && function.declaration->is_shared;
    return "//@zoq-section " + host_section_name(path, function.name) + "\n//@zoq-native-adapter\n" +
           open_namespace_blocks(path) + (shared ? "shared " : "") + result + " " + function.name + "(" + parameters +
           ") { " + prelude +
           forwarded_call(result, reference_mode ? "__zoq_host_call_ref" : "__zoq_host_call", std::to_string(number),
                          arguments) +
           "}" + close_namespace_blocks(path) + "\n";
}

std::string api_directive_line(const IrFunction& function, int32_t api_entry) {
    const BridgePublishedEntry entry = bridge_published_entry(function.name);
    std::string text = entry.payload;
    if (!text.empty()) {
        replace_first(text, "@@SIZE@@",
                      "\x01ZOQ_Scripting_Internal::api_value_size_text<std::decay_t<" + function.return_type +
                          ">>()\x02");
        const size_t field = text.find("@@FIELD:");
        // The 8 is the length of "@@FIELD:", so the search finds the closing marks and not the
        // opening ones. Without a closing mark or a first parameter the marker stays as it is.
        const size_t close = field == std::string::npos ? field : text.find("@@", field + 8);
        if (close != std::string::npos && !function.parameters.empty()) {
            const std::string name = to_cpp_identifier(text.substr(field + 8, close - field - 8));
            text.replace(field, close + 2 - field,
                         "\x01ZOQ_Scripting_Internal::api_field_layout<std::decay_t<" +
                             function.parameters[0].cpp_type + ">>([](auto* o) -> decltype(&o->" + name +
                             ") { return &o->" + name + "; })\x02");
        }
    }
    // No directive means no line, whatever the payload holds. Otherwise directive value with entry
    // 4 starts the line as //@zoq-value 4, followed by the payload if there is one.
    if (entry.directive.empty()) return "";
    return "//@zoq-" + entry.directive + " " + std::to_string(api_entry) + (text.empty() ? "" : " " + text) + "\n";
}

} // namespace ZOQ::Compiler
