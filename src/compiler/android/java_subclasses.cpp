#include "android/java_subclasses.h"

#include "android/jar_archive.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

struct PrimitiveReturn {
    const char* default_value;
    const char* unboxing;
};

const std::map<std::string, PrimitiveReturn, std::less<>>& primitive_returns() {
    static const std::map<std::string, PrimitiveReturn, std::less<>> table{
        {"boolean", {"false", "((Boolean) r).booleanValue()"}},
        {"char", {"(char) 0", "((Character) r).charValue()"}},
        {"byte", {"(byte) 0", "((Number) r).byteValue()"}},
        {"short", {"(short) 0", "((Number) r).shortValue()"}},
        {"int", {"0", "((Number) r).intValue()"}},
        {"long", {"0L", "((Number) r).longValue()"}},
        {"float", {"0f", "((Number) r).floatValue()"}},
        {"double", {"0.0", "((Number) r).doubleValue()"}},
    };
    return table;
}

struct OverrideCandidate {
    JavaMethod method;
    bool calls_super = false;
};

// One line of the list being handled.
struct SubclassLine {
    std::string class_name; // as written, dotted
    std::string super_name; // as written
    std::vector<std::string> interfaces;
    std::vector<std::string> overrides;
};

struct OverrideWalk {
    OverrideWalk(ClassIndex& index, const std::vector<std::string>& names)
        : index(index), requested(names.begin(), names.end()) {}

    ClassIndex& index;
    std::set<std::string> requested;
    std::set<std::string> keys;
    std::set<std::string> found;
    std::set<const JavaClass*> walking; // guards against circular hierarchies
    std::vector<OverrideCandidate> candidates;

    void collect(const JavaClass* java_class, bool via_interface);
};

void OverrideWalk::collect(const JavaClass* java_class, bool via_interface) {
    if (!java_class || !walking.insert(java_class).second) return;
    for (const JavaMethod& method : java_class->methods) {
        if (!requested.contains(method.name) ||
            (method.access_flags & (java_private | java_static | java_final | java_bridge | java_synthetic)) ||
            (!via_interface && !(method.access_flags & (java_public | java_protected))))
            continue;
        if (!keys.insert(method.name + method.descriptor).second) continue;
        found.insert(method.name);
        candidates.push_back({method, !(method.access_flags & java_abstract) && !via_interface});
    }
    if (!via_interface && !java_class->super_name.empty()) collect(find_class(index, java_class->super_name), false);
    for (const std::string& name : java_class->interfaces) collect(find_class(index, name), true);
    walking.erase(java_class);
}

std::string slash_form(std::string name) {
    for (char& c : name)
        if (c == '.') c = '/';
    return name;
}

std::string throws_clause(const JavaMethod& method) {
    std::string text;
    for (const std::string& exception : method.exceptions)
        text += (text.empty() ? " throws " : ", ") + java_dotted_name(exception);
    return text;
}

std::vector<std::string> keyword_list(const std::string& rest, const std::string& keyword, const std::string& other) {
    const size_t at = rest.find(keyword);
    if (at == std::string::npos) return {};
    const size_t start = at + keyword.size();
    const size_t other_at = rest.find(other);
    const size_t end = other_at != std::string::npos && other_at > at ? other_at : rest.size();
    return split_list(std::string_view(rest).substr(start, end - std::min(start, end)));
}

// The line's words; an error text for a line of the wrong shape.
std::string parse_line(const std::string& line, SubclassLine& parsed) {
    std::istringstream words(line);
    std::string extends;
    words >> parsed.class_name >> extends >> parsed.super_name;
    if (parsed.class_name.empty() || extends != "extends" || parsed.super_name.empty())
        return "expected '<class> extends <superclass> [implements ...] [overrides ...]'";
    std::string rest;
    std::getline(words, rest, '\0');
    parsed.interfaces = keyword_list(rest, "implements", "overrides");
    parsed.overrides = keyword_list(rest, "overrides", "implements");
    std::vector<std::pair<const std::string*, bool>> names{{&parsed.class_name, true}, {&parsed.super_name, true}};
    for (const std::string& name : parsed.interfaces) names.push_back({&name, true});
    for (const std::string& name : parsed.overrides) names.push_back({&name, false});
    for (const auto& [name, dotted] : names)
        if (!is_java_name(*name, dotted))
            return "'" + *name + "' is not a Java " + (dotted ? "class name" : "method name");
    return {};
}

std::string source_text(const fs::path& subclass_file, const SubclassLine& line, const std::string& simple_name,
                        const std::string& package, const JavaClass& super_class,
                        const std::vector<const JavaClass*>& interfaces,
                        const std::vector<OverrideCandidate>& candidates) {
    std::string text = "// Generated by the ZOQ compiler from " + subclass_file.filename().string() +
                       " (build.android_subclasses). Do not edit.\n";
    if (!package.empty()) text += "package " + package + ";\n\n";
    text += "public class " + simple_name + " extends " + java_dotted_name(super_class.name);
    // Nested interfaces in source form ('$' as '.'), as javac needs them.
    for (size_t i = 0; i < interfaces.size(); ++i)
        text += (i == 0 ? " implements " : ", ") + java_dotted_name(interfaces[i]->name);
    text += " {\n";
    for (const JavaMethod& method : super_class.methods) {
        if (method.name != "<init>" || !(method.access_flags & (java_public | java_protected)) ||
            (method.access_flags & java_synthetic))
            continue;
        const MethodSignature signature = parse_method_descriptor(method.descriptor);
        text += "\tpublic " + simple_name + "(" + format_parameter_list(signature.parameters, true) + ")" +
                throws_clause(method) + " { super(" + format_parameter_list(signature.parameters, false) + "); }\n";
    }
    for (const OverrideCandidate& candidate : candidates) {
        const JavaMethod& method = candidate.method;
        const MethodSignature signature = parse_method_descriptor(method.descriptor);
        const std::string arguments = format_parameter_list(signature.parameters, false);
        const std::string super_call = "super." + method.name + "(" + arguments + ")";
        text += "\t@Override\n\t" + std::string(method.access_flags & java_protected ? "protected" : "public") + " " +
                signature.return_type + " " + method.name + "(" + format_parameter_list(signature.parameters, true) +
                ")" + throws_clause(method) + " {\n";
        text += "\t\tfinal Object r = com.davirovod.ZOQSubclass.dispatch(\"" + line.class_name + "\", this, \"" +
                method.name + "\", new Object[] {" + arguments + "});\n";
        const auto primitive = primitive_returns().find(signature.return_type);
        if (signature.return_type == "void") {
            if (candidate.calls_super) text += "\t\tif (r == com.davirovod.ZOQSubclass.SUPER) " + super_call + ";\n";
        } else {
            const std::string fallback = candidate.calls_super                    ? super_call
                                         : primitive != primitive_returns().end() ? primitive->second.default_value
                                                                                  : "null";
            text += "\t\tif (r == com.davirovod.ZOQSubclass.SUPER) return " + fallback + ";\n";
            if (primitive != primitive_returns().end())
                text += "\t\treturn r == null ? " + std::string(primitive->second.default_value) + " : " +
                        primitive->second.unboxing + ";\n";
            else
                text += "\t\treturn (" + signature.return_type + ") r;\n";
        }
        text += "\t}\n";
    }
    return text + "}\n";
}

// Handles one non-empty line; an error text (without the line prefix) on failure.
std::string generate_line(ClassIndex& index, const fs::path& subclass_file, const std::string& text,
                          const fs::path& output_folder, std::vector<fs::path>& written_files) {
    SubclassLine line;
    if (std::string error = parse_line(text, line); !error.empty()) return error;
    const JavaClass* super_class = find_class(index, slash_form(line.super_name));
    if (!super_class) return "the superclass " + line.super_name + " is not in android.jar or the libraries";
    if (super_class->access_flags & (java_final | java_interface))
        return line.super_name + " is final or an interface (list interfaces after implements)";
    std::vector<const JavaClass*> interfaces;
    for (const std::string& name : line.interfaces) {
        const JavaClass* found = find_class(index, slash_form(name));
        if (!found) return "the interface " + slash_form(name) + " is not in android.jar or the libraries";
        interfaces.push_back(found);
    }
    OverrideWalk walk(index, line.overrides);
    walk.collect(super_class, false);
    for (const JavaClass* interface : interfaces) walk.collect(interface, true);
    for (const std::string& name : line.overrides)
        if (!walk.found.contains(name)) return "no overridable method " + name + " in " + line.super_name;

    const size_t dot = line.class_name.rfind('.');
    const std::string package = dot == std::string::npos ? "" : line.class_name.substr(0, dot);
    const std::string simple_name = dot == std::string::npos ? line.class_name : line.class_name.substr(dot + 1);
    const fs::path folder = package.empty() ? output_folder : output_folder / slash_form(package);
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const fs::path path = folder / (simple_name + ".java");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << source_text(subclass_file, line, simple_name, package, *super_class, interfaces, walk.candidates);
    file.close();
    if (!file) return "unable to write " + path.string();
    written_files.push_back(path);
    return {};
}

} // namespace

std::string trim_blanks(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return {};
    return std::string(text.substr(start, text.find_last_not_of(" \t\r") - start + 1));
}

std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        if (std::string item = trim_blanks(text.substr(start, end - start)); !item.empty())
            items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

std::string format_parameter_list(const std::vector<std::string>& types, bool with_types) {
    std::string text;
    for (size_t i = 0; i < types.size(); ++i)
        text += (i ? ", " : "") + (with_types ? types[i] + " " : "") + "a" + std::to_string(i);
    return text;
}

bool is_java_name(std::string_view text, bool dotted) {
    bool at_start = true;
    for (char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (dotted && c == '.' && !at_start) {
            at_start = true;
            continue;
        }
        if (!(letter || (digit && !at_start))) return false;
        at_start = false;
    }
    return !at_start;
}

namespace {

Result<void> subclasses_for(const fs::path& subclass_file, const std::vector<fs::path>& class_path,
                            const fs::path& output_folder, std::vector<fs::path>& written_files) {
    ClassPath jars;
    if (std::string error = open_class_path(class_path, jars); !error.empty()) return fail(error);
    std::ifstream file(subclass_file, std::ios::binary);
    if (!file) return fail("unable to read build.android_subclasses: " + subclass_file.string());
    ClassIndex index{{}, {}, &jars};
    std::string text;
    for (int32_t number = 1; std::getline(file, text); ++number) {
        const std::string line = trim_blanks(text);
        if (line.empty() || line[0] == '#') continue;
        if (std::string error = generate_line(index, subclass_file, line, output_folder, written_files); !error.empty())
            return fail(subclass_file.string() + ":" + std::to_string(number) + ": " + error);
    }
    return {};
}

} // namespace

Result<void> generate_subclasses(const fs::path& subclass_file, const std::vector<fs::path>& class_path,
                                 const fs::path& output_folder, std::vector<fs::path>& written_files) {
    try {
        return subclasses_for(subclass_file, class_path, output_folder, written_files);
    } catch (const std::exception& error) {
        return fail("unable to read the Java classes of the class path: " + std::string(error.what()));
    }
}

} // namespace ZOQ::Compiler
