/*
 * Walks the program's declaration tree and sorts functions, classes, enums and funcdefs into the
 * host lists, each with the script path of its namespace. The walk calls itself for a namespace
 * with a longer path. Its records point at the program's own functions and classes, so the lists
 * must not outlive those. A separate helper spells a type in script syntax.
 */
#include "backend/host_declarations.h"

#include <algorithm>

namespace ZOQ::Compiler {
namespace {

void add_type_declaration(HostDeclarationLists& lists, const TypeDeclaration& type, const std::string& path) {
    if (type.kind == type_funcdef) {
        if (!type.source_text.empty()) lists.funcdefs.push_back({path, type.name, type.source_text});
        return;
    }
    if (type.kind != type_enum) return;
    if (!type.source_text.empty()) {
        lists.shared_declarations.push_back({path, type.name, type.source_text});
        return;
    }
    // Without source text the enum is rebuilt from its values, so a single value without a known
    // constant drops the whole enum. An enum E with A and B set to 0 and 5 gets the lines "A = 0,"
    // and "B = 5".
    if (!std::all_of(type.values.begin(), type.values.end(), [](const EnumValue& value) { return value.has_constant; }))
        return;
    std::string text = "enum " + type.name + " {\n";
    for (size_t i = 0; i < type.values.size(); ++i)
        text += (i ? ",\n" : "") + type.values[i].name + " = " + std::to_string(type.values[i].constant);
    lists.shared_declarations.push_back({path, type.name, text + "\n}"});
}

} // namespace

void emit_enum_declarations(HostDeclarationLists& lists, const std::vector<ProgramDeclaration>& nodes,
                            const std::string& path) {
    for (const ProgramDeclaration& node : nodes) {
        switch (node.kind) {
        case declaration_function:
            if (node.function->is_import)
                lists.imported_functions.push_back({node.function, path});
            else if (node.function->has_definition)
                lists.defined_functions.push_back({node.function, path});
            break;
        case declaration_class: {
            ClassDeclaration* record = node.class_declaration;
            if (!record->is_mixin && (!record->is_struct || record->is_interface))
                lists.classes.push_back({record, path});
            // Tested apart from the condition above, so a shared struct or mixin that is kept out
            // of classes is still recorded here when it has shared source.
            if (record->is_shared && !record->shared_source.empty()) {
                lists.shared_classes.push_back({record, path});
                lists.shared_declarations.push_back({path, record->name, record->shared_source});
            }
            break;
        }
        case declaration_type:
            add_type_declaration(lists, *node.type_declaration, path);
            break;
        case declaration_namespace:
            emit_enum_declarations(lists, node.children, path.empty() ? node.name : path + "::" + node.name);
            break;
        default:
            break;
        }
    }
}

std::string host_script_type_text(const IRTypeRef& type) {
    // The element is spelled by the same function, so its own "::" and "@" are settled before "[]"
    // is added: a handle element ::C gives "C@[]".
    std::string text = type.is_array && type.element ? host_script_type_text(*type.element) + "[]" : type.name;
    if (text.size() >= 2 && text.compare(0, 2, "::") == 0) text.erase(0, 2);
    if (type.is_const && type.is_handle && text.compare(0, 6, "const ") != 0) text = "const " + text;
    // The last character is checked so that a name already ending in "@" does not get a second
    // one.
    if (type.is_handle && (text.empty() || text.back() != '@')) text += "@";
    return text;
}

} // namespace ZOQ::Compiler
