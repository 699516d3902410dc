/*
 * Finds which Java classes a program's text refers to and puts them in an order where superclasses
 * come first. A regex scan gathers `::`-qualified names and identifiers after a dot; the qualified
 * names are then resolved against the class index to give the starting classes. A worklist adds
 * superclasses and the classes in the signatures of members the text appears to use, until nothing
 * new turns up. All stages share one JavaSelection, so scanning must come before selecting, and
 * closing before ordering. Matching is by name, not by type, so the result can hold more classes
 * than the program really needs.
 */
#include "android/java_selection.h"

#include <regex>

namespace ZOQ::Compiler {

namespace {

// An internal name whose components are identifiers ('$' allowed inside).
bool is_writable_class_name(const std::string& name) {
    size_t start = 0;
    while (true) {
        const size_t end = std::min(name.find('/', start), name.size());
        std::string component = name.substr(start, end - start);
        // '$' becomes '_' in the copy only, so Map$Entry is tested as Map_Entry. An empty
        // component, as in "a//b" or after a trailing slash, fails the identifier test.
        for (char& c : component)
            if (c == '$') c = '_';
        if (!is_script_identifier(component)) return false;
        if (end == name.size()) return true;
        start = end + 1;
    }
}

struct Selector {
    Selector(ClassIndex& index, JavaSelection& selection) : index(index), selection(selection) {}

    ClassIndex& index;
    JavaSelection& selection;
    std::vector<std::string> selection_order;

    // Returns null for a class that is not found, or when its own name or its superclass's name is
    // not writable. Selecting a name again returns the existing entry with its flags kept and does
    // not queue it twice.
    SelectedClass* select(const std::string& name) {
        const JavaClass* java_class = find_class(index, name);
        if (!java_class || !is_writable_class_name(name) ||
            (!java_class->super_name.empty() && !is_writable_class_name(java_class->super_name)))
            return nullptr;
        auto [entry, created] = selection.selected_classes.try_emplace(name);
        if (created) {
            entry->second.java_class = java_class;
            selection_order.push_back(name);
        }
        return &entry->second;
    }

    void collect_descriptor_classes(const std::string& descriptor) {
        for (size_t start = descriptor.find('L'); start != std::string::npos;) {
            const size_t end = descriptor.find(';', start);
            if (end == std::string::npos) break;
            const std::string name = descriptor.substr(start + 1, end - start - 1);
            if (name != "java/lang/String") select(name);
            // Searching on from the ';' keeps a capital L inside a class name, as in
            // java/util/List, from being taken for the start of another type.
            start = descriptor.find('L', end);
        }
    }

    bool resolve_prefix(const std::vector<std::string>& components, size_t count);
    void close();
};

// Tries the first count components as one class, the last being the class name and the others its
// package. For java::lang::Math_static::abs, count 4 finds no class; count 3 strips "_static",
// selects java/lang/Math and records abs as a static member name.
bool Selector::resolve_prefix(const std::vector<std::string>& components, size_t count) {
    std::string last = components[count - 1];
    // The length of at least 8 leaves one character or more once the 7 of "_static" are removed.
    const bool static_form = last.size() >= 8 && last.ends_with("_static");
    if (static_form) last.resize(last.size() - 7);
    std::string package;
    for (size_t i = 0; i + 1 < count; ++i) package += components[i] + "/";
    std::vector<size_t> underscores;
    // Only the first six underscores are varied, which limits a name to 64 lookups; later ones
    // stay as written.
    for (size_t i = 0; i < last.size() && underscores.size() < 6; ++i)
        if (last[i] == '_') underscores.push_back(i);
    // Bit j of variant turns underscore j into '$'. Map_Entry is tried as written first, then as
    // Map$Entry, so a class with a real underscore wins.
    for (uint32_t variant = 0; variant < (1u << underscores.size()); ++variant) {
        std::string name = last;
        for (size_t j = 0; j < underscores.size(); ++j)
            if (variant & (1u << j)) name[underscores[j]] = '$';
        SelectedClass* selected = select(package + name);
        if (!selected) continue;
        (static_form ? selected->static_named : selected->instance_named) = true;
        if (static_form && count < components.size()) selection.static_member_names.insert(components[count]);
        return true;
    }
    return false;
}

void Selector::close() {
    // select() appends to selection_order during this loop, so the size is read afresh each round
    // and indexing is used, since iterators could be invalidated by growth.
    for (size_t at = 0; at < selection_order.size(); ++at) {
        const SelectedClass entry = selection.selected_classes.at(selection_order[at]);
        const JavaClass& java_class = *entry.java_class;
        if (!java_class.super_name.empty()) select(java_class.super_name);
        for (const JavaMethod& method : java_class.methods) {
            if (!is_public_member(method.access_flags)) continue;
            bool used = false;
            // Classes reached only through the closure have neither named flag set, so their
            // constructors and static members pull in nothing further.
            if (method.name == "<init>")
                used = entry.instance_named && !(java_class.access_flags & (java_interface | java_abstract));
            else if (method.access_flags & java_static)
                used = entry.static_named && selection.named_member(method.name);
            else
                used = selection.member_names.contains(method.name);
            if (used) collect_descriptor_classes(method.descriptor);
        }
        for (const JavaField& field : java_class.fields) {
            if (!is_public_member(field.access_flags)) continue;
            if ((field.access_flags & java_static) ? entry.static_named && selection.named_member(field.name)
                                                   : selection.member_names.contains(field.name))
                collect_descriptor_classes(field.descriptor);
        }
    }
}

void order_for_emission(JavaSelection& selection) {
    std::set<std::string> visited;
    // A name is marked visited before its superclass is followed, which ends the recursion on a
    // circular hierarchy. The name is appended after that call, so java/lang/Object precedes
    // android/app/Activity despite the map's alphabetical order.
    auto visit = [&](auto& self, const std::string& name) -> void {
        if (!visited.insert(name).second) return;
        const std::string& super_name = selection.selected_classes.at(name).java_class->super_name;
        if (selection.selected_classes.contains(super_name)) self(self, super_name);
        selection.emission_order.push_back(name);
    };
    for (const auto& [name, entry] : selection.selected_classes) visit(visit, name);
}

const std::set<std::string>& root_packages() {
    static const std::set<std::string> roots{"android", "androidx", "java", "javax", "dalvik", "kotlin", "kotlinx"};
    return roots;
}

// Step over one field type at position; false when it is malformed.
bool skip_field_type(const std::string& descriptor, size_t& position) {
    while (position < descriptor.size() && descriptor[position] == '[') ++position;
    if (position >= descriptor.size()) return false;
    const char c = descriptor[position++];
    if (c == 'L') {
        const size_t end = descriptor.find(';', position);
        // With no forbidden character, find_first_of gives npos, which is never below end. "L;" is
        // rejected for its empty name.
        if (end == std::string::npos || end == position || descriptor.find_first_of("()[\"\\\n", position) < end)
            return false;
        position = end + 1;
        return true;
    }
    return std::string_view("BCDFIJSZ").find(c) != std::string_view::npos;
}

} // namespace

bool is_public_member(int32_t access_flags) {
    return (access_flags & java_public) && !(access_flags & (java_bridge | java_synthetic));
}

bool is_script_identifier(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

bool is_field_descriptor(const std::string& descriptor) {
    size_t position = 0;
    return skip_field_type(descriptor, position) && position == descriptor.size();
}

// "(I[J)V" gives parameters "I" and "[J" and return "V". On failure, parameters may be partly
// filled, so use the outputs only when this returns true.
bool split_method_descriptor(const std::string& descriptor, std::vector<std::string>& parameters,
                             std::string& return_descriptor) {
    parameters.clear();
    if (descriptor.empty() || descriptor[0] != '(') return false;
    size_t position = 1;
    while (position < descriptor.size() && descriptor[position] != ')') {
        const size_t start = position;
        if (!skip_field_type(descriptor, position)) return false;
        parameters.push_back(descriptor.substr(start, position - start));
    }
    if (position >= descriptor.size()) return false;
    return_descriptor = descriptor.substr(position + 1);
    return return_descriptor == "V" || is_field_descriptor(return_descriptor);
}

JavaSelection scan_java_names(const std::string& program_text) {
    static const std::regex qualified(R"(\b([A-Za-z_][A-Za-z0-9_]*(?:[ \t]*::[ \t]*[A-Za-z_][A-Za-z0-9_]*)+))");
    static const std::regex member(R"(\.[ \t]*([A-Za-z_][A-Za-z0-9_]*))");
    JavaSelection selection;
    for (std::sregex_iterator match(program_text.begin(), program_text.end(), member), end; match != end; ++match)
        selection.member_names.insert((*match)[1].str());
    for (std::sregex_iterator match(program_text.begin(), program_text.end(), qualified), end; match != end; ++match) {
        std::string name = (*match)[1].str();
        std::erase_if(name, [](char c) { return c == ' ' || c == '\t'; });
        std::vector<std::string>& components = selection.qualified_names.emplace_back();
        for (size_t start = 0;;) {
            const size_t separator = name.find("::", start);
            // For the last component separator is npos, and the huge count makes substr take the
            // rest.
            components.push_back(name.substr(start, separator - start));
            if (separator == std::string::npos) break;
            start = separator + 2;
        }
    }
    return selection;
}

bool is_root_package(const std::string& name) { return root_packages().contains(name); }

void select_java_classes(JavaSelection& selection, ClassIndex& index, const std::set<std::string>& jar_packages) {
    Selector selector(index, selection);
    for (const std::vector<std::string>& components : selection.qualified_names) {
        if (!jar_packages.contains(components[0]) && !is_root_package(components[0])) continue;
        // Longest prefix first, so trailing member names drop off until a class matches. Stopping
        // at 2 means a single component is never tried as a class.
        for (size_t count = components.size(); count >= 2; --count)
            if (selector.resolve_prefix(components, count)) break;
    }
    // Must precede the selection of java/lang/Object, which would otherwise leave the result
    // non-empty for a program that names no Java class.
    if (selection.selected_classes.empty()) return;
    selector.select("java/lang/Object");
    selector.close();
    order_for_emission(selection);
}

} // namespace ZOQ::Compiler
