/*
 * Sorts classes so that, cycles aside, each follows the classes its bases and fields name by
 * value, picks out those that must wait for namespace classes, and builds registration lines. Type
 * texts are reduced to bare names, matched against the class list and gathered into one dependency
 * list per class, at the same index as the class. Both ordering functions start from these lists,
 * and the second relies on its input being ordered already, since it works in a single pass.
 */
#include "backend/class_order.h"

#include <algorithm>
#include <string_view>

namespace ZOQ::Compiler {
namespace {

// The type text without leading blanks, one "const ", trailing "&", "*" and
// blanks, and a leading "::".
std::string normalized_type(std::string text) {
    const size_t start = text.find_first_not_of(" \t");
    text.erase(0, start == std::string::npos ? text.size() : start);
    // The prefix goes first because it would hide a leading "::" from the last step: "const
    // ::Shape& " becomes "::Shape& ", then "::Shape", then "Shape".
    if (text.starts_with("const ")) text.erase(0, 6);
    while (!text.empty() && std::string_view(" &*").find(text.back()) != std::string_view::npos) text.pop_back();
    if (text.starts_with("::")) text.erase(0, 2);
    return text;
}

using Dependencies = std::vector<std::vector<std::string>>;

Dependencies class_dependencies(const std::vector<ClassDeclaration*>& classes) {
    std::unordered_set<std::string> names;
    for (const ClassDeclaration* record : classes) names.insert(record->name);
    Dependencies out(classes.size());
    for (size_t i = 0; i < classes.size(); ++i) {
        // A class's own name is left out because it could never be placed before itself, and a
        // name is listed once so that the unmet count is a count of distinct classes.
        const auto add = [&](const std::string& type) {
            std::string name = class_dependency_name(names, classes, type);
            if (!name.empty() && name != classes[i]->name &&
                std::find(out[i].begin(), out[i].end(), name) == out[i].end())
                out[i].push_back(std::move(name));
        };
        for (const std::string& base : classes[i]->bases) add(base);
        for (const ClassMember& member : classes[i]->members)
            for (const IrStatement* field : member.fields) add(field->type_text);
    }
    return out;
}

} // namespace

std::string class_dependency_name(const std::unordered_set<std::string>& names,
                                  const std::vector<ClassDeclaration*>& classes, const std::string& type) {
    const std::string text = normalized_type(type);
    if (text.empty() || text.find('<') != std::string::npos) return {};
    if (names.count(text)) return text;
    // A class with a native name may be spelled by its C++ name, yet the script name is returned,
    // since the ordering records placed classes by script name.
    for (const ClassDeclaration* record : classes)
        if (record->has_native_name && record->cpp_name == text) return record->name;
    return {};
}

std::vector<ClassDeclaration*> order_classes(const std::vector<ClassDeclaration*>& classes) {
    const Dependencies dependencies = class_dependencies(classes);
    std::vector<size_t> pending(classes.size());
    for (size_t i = 0; i < pending.size(); ++i) pending[i] = i;
    std::unordered_set<std::string> placed;
    std::vector<ClassDeclaration*> ordered;
    const auto unmet = [&](size_t i) {
        return std::count_if(dependencies[i].begin(), dependencies[i].end(),
                             [&](const std::string& name) { return !placed.count(name); });
    };
    const auto place = [&](std::vector<size_t>::iterator at) {
        ordered.push_back(classes[*at]);
        placed.insert(classes[*at]->name);
        return pending.erase(at);
    };
    // A class placed in a sweep counts at once for those after it. If A needs B, and B and C need
    // nothing, the list A, B, C gives B and C in the first sweep and A in the second.
    while (!pending.empty()) {
        bool moved = false;
        for (auto at = pending.begin(); at != pending.end();) {
            if (unmet(*at) == 0) {
                at = place(at);
                moved = true;
            } else {
                ++at;
            }
        }
        // Nothing placed means a cycle. Forcing one class out shrinks the pending list, so the
        // loop ends; on a tie min_element takes the first, which keeps list order.
        if (!moved)
            place(std::min_element(pending.begin(), pending.end(),
                                   [&](size_t left, size_t right) { return unmet(left) < unmet(right); }));
    }
    return ordered;
}

std::vector<ClassDeclaration*> classes_after_namespaces(const std::vector<ClassDeclaration*>& ordered,
                                                        const std::unordered_set<std::string>& namespaced) {
    const Dependencies dependencies = class_dependencies(ordered);
    const auto names_namespaced = [&](const std::string& type) { return namespaced.count(normalized_type(type)) > 0; };
    // Filled as the loop runs, so a dependency on a late class is noticed only when that class
    // comes earlier in the input.
    std::unordered_set<std::string> late;
    std::vector<ClassDeclaration*> out;
    for (size_t i = 0; i < ordered.size(); ++i) {
        const ClassDeclaration& record = *ordered[i];
        bool needs = std::any_of(record.bases.begin(), record.bases.end(), names_namespaced) ||
                     std::any_of(dependencies[i].begin(), dependencies[i].end(),
                                 [&](const std::string& name) { return late.count(name) > 0; });
        for (const ClassMember& member : record.members)
            for (const IrStatement* field : member.fields) needs = needs || names_namespaced(field->type_text);
        if (!needs) continue;
        late.insert(record.name);
        out.push_back(ordered[i]);
    }
    return out;
}

std::string emit_class_registrations(const std::vector<ClassDeclaration*>& classes) {
    std::string text;
    for (const ClassDeclaration* record : classes)
        text += "static const bool zoq_serializable_" + record->cpp_name +
                " = ::zoq_serialization::register_script_class<::" + record->cpp_name + ">(\"" + record->name +
                "\");\n";
    return text + "\n";
}

} // namespace ZOQ::Compiler
