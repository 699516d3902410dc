#include "android/java_declarations.h"

#include "android/java_type_mapping.h"

#include <set>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

const std::set<std::string>& reserved_words() {
    static const std::set<std::string> words{
        "and",       "abstract",   "auto",    "bool",      "break",  "case",      "cast",     "catch",    "class",
        "const",     "continue",   "default", "do",        "double", "else",      "enum",     "explicit", "external",
        "false",     "final",      "float",   "for",       "from",   "funcdef",   "function", "if",       "import",
        "in",        "inout",      "int",     "interface", "int8",   "int16",     "int32",    "int64",    "is",
        "mixin",     "namespace",  "not",     "null",      "or",     "out",       "override", "private",  "property",
        "protected", "return",     "shared",  "super",     "switch", "this",      "true",     "try",      "typedef",
        "uint",      "uint8",      "uint16",  "uint32",    "uint64", "void",      "while",    "xor",      "string",
        "array",     "dictionary", "any",     "ref",       "var",    "coroutine", "yield"};
    return words;
}

struct MemberCode {
    std::string parameters; // "int a0, const string&in a1"
    std::string types_key;  // "int,string,"
    std::string arguments;  // statements filling zoq_arguments
    std::string after_call; // statements copying arrays back
};

// The texts of one class's wrapper while its members are walked.
struct ClassBlock {
    ClassBlock(const std::string& internal_name, const SelectedClass& entry);
    std::string text() const;

    const SelectedClass& entry;
    bool has_super;
    std::string namespace_path; // "android::view"
    std::string short_name;     // "View"
    std::string dotted;         // "android.view.View", '$' kept
    std::set<std::string> keys; // members written here or in a superclass
    std::set<std::string> constructor_keys;
    std::string body, static_body;
};

// Writes the wrappers of the selection in emission order.
class WrapperWriter {
public:
    explicit WrapperWriter(const JavaSelection& selection) : selection_(selection) {}

    std::string write();

private:
    const JavaSelection& selection_;
    ArrayConverters converters_;
    std::map<std::string, std::set<std::string>> member_keys_;

    JavaTypeMapping map(const std::string& descriptor) {
        return map_java_type(descriptor, selection_.selected_classes, converters_);
    }
    MemberCode parameters(const std::vector<std::string>& descriptors);
    // Instance members by member_names, static ones of a _static class also by static_member_names.
    bool wanted(const std::string& name, bool is_static, const SelectedClass& entry) const {
        return is_static ? entry.static_named && selection_.named_member(name) : selection_.member_names.contains(name);
    }
    void add_constructor(const JavaMethod& method, const MemberCode& code, ClassBlock& block);
    void add_method(const JavaMethod& method, ClassBlock& block);
    void add_field(const JavaField& field, ClassBlock& block);
    std::string class_block(const std::string& internal_name, const SelectedClass& entry);
    std::string field_code(const JavaField& field, const JavaTypeMapping& m, bool is_static);
};

std::string declared_type(const JavaTypeMapping& m) {
    return m.script_type == "string" ? "const string&in" : m.script_type;
}

bool wraps_class(const JavaTypeMapping& m) {
    return m.kind == "object" && m.category != "array" && m.category != "typed";
}

MemberCode WrapperWriter::parameters(const std::vector<std::string>& descriptors) {
    MemberCode code;
    for (size_t i = 0; i < descriptors.size(); ++i) {
        const JavaTypeMapping m = map(descriptors[i]);
        const std::string name = "a" + std::to_string(i);
        code.parameters += (i ? ", " : "") + declared_type(m) + " " + name;
        code.types_key += m.script_type + ",";
        if (m.category == "typed") {
            const std::string array = "zoq_array" + std::to_string(i);
            code.arguments +=
                "\t\tjava_object@ " + array + " = zoq_java_arrays::to_" + m.converter + "(" + name + ");\n";
            code.arguments += "\t\tzoq_arguments.add_object(" + array + ");\n";
            code.after_call += "\t\tzoq_java_arrays::back_" + m.converter + "(" + array + ", " + name + ");\n";
        } else if (m.argument_adder != "add_object" || m.category == "array") {
            code.arguments += "\t\tzoq_arguments." + m.argument_adder + "(" + name + ");\n";
        } else {
            code.arguments +=
                "\t\tzoq_arguments.add_object(" + name + " is null ? java_null() : " + name + ".zoq_object);\n";
        }
    }
    return code;
}

std::string emit_java_call_body(const JavaTypeMapping& r, const std::string& receiver, const std::string& prefix,
                                const std::string& name, const std::string& descriptor, const std::string& after) {
    const std::string call =
        receiver + "." + prefix + r.kind + "(\"" + name + "\", \"" + descriptor + "\", zoq_arguments)";
    if (r.kind == "void") return "\t\t" + call + ";\n" + after;
    if (wraps_class(r))
        return "\t\tjava_object@ zoq_result = " + call + ";\n" + after +
               "\t\treturn zoq_result.is_null ? null : " + r.category + "(zoq_result);\n";
    const std::string value = r.category == "typed" ? "zoq_java_arrays::from_" + r.converter + "(" + call + ")" : call;
    if (after.empty()) return "\t\treturn " + value + ";\n";
    return "\t\t" + r.script_type + " zoq_value = " + value + ";\n" + after + "\t\treturn zoq_value;\n";
}

std::string WrapperWriter::field_code(const JavaField& field, const JavaTypeMapping& m, bool is_static) {
    const std::string receiver = is_static ? "zoq_static_class()" : "zoq_object";
    const std::string infix = is_static ? "static_" : "";
    const std::string& n = field.name;
    const std::string& f = field.descriptor;
    const std::string get = receiver + ".get_" + infix;
    const std::string set = "\t\t" + receiver + ".set_" + infix;
    std::string getter, setter;
    const char c = f[0];
    if (c == 'Z') {
        getter = "\t\treturn " + get + "integer_field(\"" + n + "\", \"Z\") != 0;\n";
        setter = set + "integer_field(\"" + n + "\", value ? 1 : 0, \"Z\");\n";
    } else if (std::string_view("BCSIJ").find(c) != std::string_view::npos) {
        getter = "\t\treturn " + m.script_type + "(" + get + "integer_field(\"" + n + "\", \"" + f + "\"));\n";
        setter = set + "integer_field(\"" + n + "\", value, \"" + f + "\");\n";
    } else if (m.category == "typed") {
        getter = "\t\treturn zoq_java_arrays::from_" + m.converter + "(" + get + "object_field(\"" + n + "\", \"" + f +
                 "\"));\n";
        setter = set + "object_field(\"" + n + "\", \"" + f + "\", zoq_java_arrays::to_" + m.converter + "(value));\n";
    } else if (c == 'D' || c == 'F') {
        getter = "\t\treturn " + m.script_type + "(" + get + "floating_field(\"" + n + "\", \"" + f + "\"));\n";
        setter = set + "floating_field(\"" + n + "\", value, \"" + f + "\");\n";
    } else if (m.script_type == "string") {
        getter = "\t\treturn " + get + "string_field(\"" + n + "\");\n";
        setter = set + "string_field(\"" + n + "\", value);\n";
    } else if (m.category == "array") {
        getter = "\t\treturn " + get + "object_field(\"" + n + "\", \"" + f + "\");\n";
        setter = set + "object_field(\"" + n + "\", \"" + f + "\", value);\n";
    } else {
        getter = "\t\tjava_object@ zoq_result = " + get + "object_field(\"" + n + "\", \"" + f +
                 "\");\n\t\treturn zoq_result.is_null ? null : " + m.category + "(zoq_result);\n";
        setter = set + "object_field(\"" + n + "\", \"" + f + "\", value is null ? java_null() : value.zoq_object);\n";
    }
    std::string text = "\t" + m.script_type + " get_" + n + "() property {\n" + getter + "\t}\n";
    if (!(field.access_flags & java_final))
        text += "\tvoid set_" + n + "(" + declared_type(m) + " value) property {\n" + setter + "\t}\n";
    return text;
}

ClassBlock::ClassBlock(const std::string& internal_name, const SelectedClass& entry)
    : entry(entry), has_super(!entry.java_class->super_name.empty()) {
    const std::string script_name = java_script_name(internal_name);
    const size_t separator = script_name.rfind("::");
    namespace_path = separator == std::string::npos ? "" : script_name.substr(0, separator);
    short_name = separator == std::string::npos ? script_name : script_name.substr(separator + 2);
    dotted = internal_name;
    for (char& c : dotted)
        if (c == '/') c = '.';
    body = has_super ? "\t" + short_name + "(java_object@ zoq_wrapped) { super(zoq_wrapped); }\n"
                     : "\tjava_object@ zoq_object;\n\t" + short_name +
                           "(java_object@ zoq_wrapped) { @zoq_object = zoq_wrapped; }\n";
}

std::string ClassBlock::text() const {
    std::string opening, closing;
    for (size_t start = 0; !namespace_path.empty();) {
        const size_t end = namespace_path.find("::", start);
        opening += "namespace " + namespace_path.substr(start, end - start) + " { ";
        closing += "}";
        if (end == std::string::npos) break;
        start = end + 2;
    }
    std::string text = opening + "\nclass " + short_name;
    if (has_super) text += " : " + java_script_name(entry.java_class->super_name);
    text += " {\n" + body + "}\n";
    if (entry.static_named)
        text += "namespace " + short_name + "_static {\n\tjava_object@ zoq_class;\n" +
                "\tjava_object@ zoq_static_class() { if (zoq_class is null) @zoq_class = java_find_class(\"" + dotted +
                "\"); return zoq_class; }\n" + static_body + "}\n";
    return text + closing + "\n";
}

void WrapperWriter::add_constructor(const JavaMethod& method, const MemberCode& code, ClassBlock& block) {
    if (!block.entry.instance_named || (block.entry.java_class->access_flags & (java_interface | java_abstract)) ||
        code.types_key == "java_object@," || !block.constructor_keys.insert(code.types_key).second)
        return;
    block.body += "\t" + block.short_name + "(" + code.parameters + ") {\n\t\tjava_arguments zoq_arguments;\n" +
                  code.arguments +
                  (block.has_super ? "\t\tsuper(java_new_object(\"" : "\t\t@zoq_object = java_new_object(\"") +
                  block.dotted + "\", \"" + method.descriptor +
                  (block.has_super ? "\", zoq_arguments));\n" : "\", zoq_arguments);\n") + code.after_call + "\t}\n";
}

void WrapperWriter::add_method(const JavaMethod& method, ClassBlock& block) {
    std::vector<std::string> parameter_descriptors;
    std::string return_descriptor;
    if (!is_public_member(method.access_flags) ||
        !split_method_descriptor(method.descriptor, parameter_descriptors, return_descriptor))
        return;
    const MemberCode code = parameters(parameter_descriptors);
    if (method.name == "<init>") return add_constructor(method, code, block);
    const JavaTypeMapping r = map(return_descriptor);
    const bool is_static = method.access_flags & java_static;
    if (!is_script_identifier(method.name) || !wanted(method.name, is_static, block.entry) ||
        !block.keys.insert((is_static ? "static " : "") + method.name + "(" + code.types_key).second)
        return;
    const std::string script_member = method.name + (reserved_words().contains(method.name) ? "_" : "");
    (is_static ? block.static_body : block.body) +=
        "\t" + r.script_type + " " + script_member + "(" + code.parameters +
        ") {\n\t\tjava_arguments zoq_arguments;\n" + code.arguments +
        emit_java_call_body(r, is_static ? "zoq_static_class()" : "zoq_object", is_static ? "call_static_" : "call_",
                            method.name, method.descriptor, code.after_call) +
        "\t}\n";
}

void WrapperWriter::add_field(const JavaField& field, ClassBlock& block) {
    const bool is_static = field.access_flags & java_static;
    if (!is_public_member(field.access_flags) || !is_script_identifier(field.name) ||
        !is_field_descriptor(field.descriptor) || !wanted(field.name, is_static, block.entry))
        return;
    const JavaTypeMapping m = map(field.descriptor);
    if (block.keys.insert((is_static ? "static field " : "field ") + field.name).second)
        (is_static ? block.static_body : block.body) += field_code(field, m, is_static);
}

std::string WrapperWriter::class_block(const std::string& internal_name, const SelectedClass& entry) {
    ClassBlock block(internal_name, entry);
    if (const auto inherited = member_keys_.find(entry.java_class->super_name);
        block.has_super && inherited != member_keys_.end())
        block.keys = inherited->second;
    for (const JavaMethod& method : entry.java_class->methods) add_method(method, block);
    for (const JavaField& field : entry.java_class->fields) add_field(field, block);
    member_keys_[internal_name] = block.keys;
    return block.text();
}

std::string WrapperWriter::write() {
    std::string text =
        "// Generated by the ZOQ compiler from android.jar and the program's libraries: the Java classes and\n"
        "// members this program names (layer 3 of the Android layer). Do not edit.\n";
    for (const std::string& name : selection_.emission_order)
        text += class_block(name, selection_.selected_classes.at(name));
    if (!converters_.empty()) text += "namespace zoq_java_arrays {\n" + array_converter_functions(converters_) + "}\n";
    return text;
}

// Opens the class path; an Android library contributes its classes.jar.
std::string open_binding_class_path(const std::vector<fs::path>& paths, ClassPath& class_path) {
    for (const fs::path& path : paths) {
        std::string extension = path.extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto jar = std::make_unique<JarArchive>();
        if (extension != ".aar") {
            if (!open_jar(*jar, path)) return "unable to read the class path " + path.string();
            class_path.push_back(std::move(jar));
            continue;
        }
        JarArchive library;
        if (open_jar(library, path) && read_jar_entry(library, "classes.jar", jar->bytes) && read_jar_directory(*jar))
            class_path.push_back(std::move(jar));
    }
    return {};
}

} // namespace

std::string java_script_name(const std::string& internal_name) {
    std::string name;
    for (char c : internal_name) name += c == '/' ? std::string("::") : c == '$' ? std::string("_") : std::string(1, c);
    return name;
}

namespace {

Result<std::string> declarations_for(const std::string& program_text, const std::vector<fs::path>& class_path) {
    JavaSelection selection = scan_java_names(program_text);
    ClassPath jars;
    if (std::string error = open_binding_class_path(class_path, jars); !error.empty()) return fail(error);
    if (jars.empty()) {
        for (const auto& components : selection.qualified_names)
            if (is_root_package(components[0]))
                return fail("the program names Java classes, whose declarations need the Android components "
                            "(android.jar); install them with zoq --android-components");
        return std::string();
    }
    std::set<std::string> jar_packages;
    for (const auto& jar : jars)
        for (const auto& [name, entry] : jar->entries)
            if (name.size() > 6 && name.find('/') != std::string::npos && name.ends_with(".class"))
                jar_packages.insert(name.substr(0, name.find('/')));
    ClassIndex index{{}, {}, &jars, true};
    select_java_classes(selection, index, jar_packages);
    if (selection.selected_classes.empty()) return std::string();
    return WrapperWriter(selection).write();
}

} // namespace

Result<std::string> generate_java_declarations(const std::string& program_text,
                                               const std::vector<fs::path>& class_path) {
    try {
        return declarations_for(program_text, class_path);
    } catch (const std::exception& error) {
        return fail("unable to read the Java classes of the class path: " + std::string(error.what()));
    }
}

} // namespace ZOQ::Compiler
