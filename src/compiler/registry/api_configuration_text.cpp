#include "registry/api_configuration_text.h"

#include "registry/api_member_metadata.h"
#include "registry/api_rows.h"
#include "registry/api_string_methods.h"
#include "registry/api_type_kinds.h"

#include <map>
#include <set>
#include <vector>

namespace ZOQ::Compiler {

namespace {

// The script engine's numbers for what the text registers.
constexpr unsigned object_reference = 1, object_value = 2, object_pod = 8, object_no_count = 1u << 18,
                   object_align8 = 1u << 19, object_align16 = 1u << 30;
constexpr int behaviour_construct = 0, behaviour_factory = 3;

bool is_primitive_name(std::string_view name) {
    static constexpr std::string_view names[] = {"void",  "bool",   "int8", "int16",  "int",    "int32", "int64",
                                                 "uint8", "uint16", "uint", "uint32", "uint64", "float", "double"};
    for (std::string_view primitive : names)
        if (name == primitive) return true;
    return false;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

// Splits "a::b::name" into the namespace "a::b" and "name".
std::pair<std::string, std::string> split_name(const std::string& qualified) {
    const size_t last = qualified.rfind("::");
    if (last == std::string::npos) return {"", qualified};
    return {qualified.substr(0, last), qualified.substr(last + 2)};
}

std::string declaration(const ApiFunction& function, const std::string& name) {
    std::string text = function.return_type + " " + name + "(";
    for (size_t n = 0; n < function.parameters.size(); n++) {
        const ApiParameter& parameter = function.parameters[n];
        text += (n ? ", " : "") + parameter.type + (parameter.name.empty() ? "" : " " + parameter.name) +
                (parameter.has_default ? " = " + parameter.default_value : "");
    }
    text += ")";
    if (function.kind == ApiFunction::property_accessor) text += " property";
    return text;
}

class Writer {
public:
    // An entry in namespace `space`.
    void entry(const std::string& space, const std::string& line) {
        if (space != space_) text += "namespace " + quoted(space_ = space) + "\n";
        text += line + "\n";
    }

    std::string text = "ep 1 1\naccess ffffffff\n"; // the API takes unsafe references (string&)

private:
    std::string space_;
};

std::map<std::string, std::string> type_namespaces() {
    std::map<std::string, std::string> spaces;
    for (const ApiTypeKindEntry& entry : api_type_kinds())
        spaces[std::string(entry.name)] = std::string(entry.namespace_name);
    return spaces;
}

std::string qualified_type(const std::map<std::string, std::string>& spaces, const std::string& type) {
    const auto found = spaces.find(type);
    return found == spaces.end() || found->second.empty() ? type : found->second + "::" + type;
}

void member_rows(Writer& out, const std::vector<ApiMemberRow>& rows, const std::map<std::string, std::string>& spaces,
                 bool value) {
    for (const ApiMemberRow& row : rows) {
        const std::string type = quoted(qualified_type(spaces, row.type));
        if (row.kind == "construct" || row.kind == "factory")
            out.entry("",
                      "objbeh " + type + " " +
                          std::to_string(row.kind == "construct" && value ? behaviour_construct : behaviour_factory) +
                          " " + quoted(row.declaration));
        else if (row.kind == "method")
            out.entry("", "objmthd " + type + " " + quoted(row.declaration));
        else if (row.kind == "property")
            out.entry("", "objprop " + type + " " + quoted(row.declaration) + " 0 0");
    }
}

} // namespace

std::string api_configuration_text() {
    Writer out;
    for (const ApiEnum& type : *api_enums()) {
        const auto [space, name] = split_name(type.name);
        out.entry(space, "enum " + name);
        for (const ApiEnumValue& value : type.values)
            out.entry(space,
                      "enumval " + name + " " + split_name(value.name).second + " " + std::to_string(value.value));
    }
    const std::map<std::string, std::string> spaces = type_namespaces();
    for (const ApiTypeKindEntry& entry : api_type_kinds()) {
        if (is_primitive_name(entry.name)) continue; // the kinds table lists them too
        const unsigned flags = entry.kind == 0 ? object_value | object_pod : object_reference | object_no_count;
        out.entry(std::string(entry.namespace_name),
                  "objtype " + quoted(std::string(entry.name)) + " " + std::to_string(flags));
    }
    // Types of the object-type table that the kinds table does not list.
    std::vector<const ApiObjectType*> interfaces;
    for (const ApiObjectType& type : *object_type_table()) {
        const auto [space, name] = split_name(type.name);
        if (spaces.count(name)) continue;
        if (type.is_interface) {
            out.entry(space, "intf " + name);
            interfaces.push_back(&type);
            continue;
        }
        const unsigned flags = type.value_type ? object_value | object_pod : object_reference | object_no_count;
        out.entry(space, "objtype " + quoted(name) + " " + std::to_string(flags));
    }
    for (const ApiObjectType* type : interfaces)
        for (const ApiFunction& method : type->methods)
            out.entry(split_name(type->name).first,
                      "intfmthd " + split_name(type->name).second + " " + quoted(declaration(method, method.name)));
    for (const ApiFunction& funcdef : *api_funcdefs()) {
        const auto [space, name] = split_name(funcdef.name);
        out.entry(space, "funcdef " + quoted(declaration(funcdef, name)));
    }
    for (const ApiStringMethod& method : api_string_methods())
        out.entry("", "objmthd \"string\" " + quoted(method.declaration));
    member_rows(out, api_value_members(), spaces, true);
    member_rows(out, api_object_members(), spaces, false);
    for (const ApiFunction& function : *qualified_global_function_table()) {
        if (function.variadic) continue; // the print family: the add-ons' own forms
        const auto [space, name] = split_name(function.name);
        out.entry(space, "func " + quoted(declaration(function, name)));
    }
    for (const ApiConstant& property : *api_global_properties()) {
        const auto [space, name] = split_name(property.name);
        out.entry(space, "prop " + quoted(property.declaration_type + " " + name));
    }
    return out.text;
}

std::string api_layout_program_text() {
    std::string text = "// Generated from the registry tables: the value types' layouts as the SDK defines them.\n"
                       "#include \"api/zoq.hpp\"\n#include <cstdio>\n\n"
                       "// The flags: a value type without behaviours, with its alignment.\n"
                       "template <class T>\nvoid layout(const char* name) {\n"
                       "    const unsigned long flags = " +
                       std::to_string(object_value | object_pod) + "ul | (alignof(T) == 8 ? " +
                       std::to_string(object_align8) + "ul : 0) | (alignof(T) >= 16 ? " +
                       std::to_string(object_align16) +
                       "ul : 0);\n"
                       "    std::printf(\"zoqsize \\\"%s\\\" %zu %lu\\n\", name, sizeof(T), flags);\n}\n\n"
                       "int main() {\n";
    // The classes of the bindings header and the SDK's own value types.
    std::set<std::string> classes{"string", "ref"};
    for (const ApiObjectType& type : *object_type_table()) classes.insert(type.name);
    for (const ApiTypeKindEntry& entry : api_type_kinds()) {
        const std::string name = std::string(entry.name);
        const std::string qualified =
            entry.namespace_name.empty() ? name : std::string(entry.namespace_name) + "::" + name;
        if (entry.kind == 0 && (classes.count(name) || classes.count(qualified)))
            text += "    layout<::" + qualified + ">(\"" + qualified + "\");\n";
    }
    return text + "}\n";
}

} // namespace ZOQ::Compiler
