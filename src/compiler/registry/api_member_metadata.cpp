#include "registry/api_member_metadata.h"

#include "registry/api_declaration.h"
#include "registry/api_type_kinds.h"
#include "registry/module_map_scope.h"
#include "registry/module_namespaces.h"

#include <unordered_map>
#include <unordered_set>

namespace ZOQ::Compiler {

namespace {

using MemberNameIndex = std::unordered_map<std::string, std::unordered_set<std::string>>;

std::string last_component(const std::string& name) {
    size_t separator = name.rfind("::");
    return separator == std::string::npos ? name : name.substr(separator + 2);
}

std::string parameter_list(const std::vector<ApiParameter>& parameters) {
    std::string text;
    for (const ApiParameter& parameter : parameters) {
        if (!text.empty()) text += ", ";
        text += parameter.type;
        if (!parameter.name.empty()) text += " " + parameter.name;
        if (parameter.has_default) text += " = " + parameter.default_value;
    }
    return text;
}

bool is_value_type_row(const ApiObjectType& row, const std::string& type) {
    const ApiTypeKindEntry* entry = find_api_type_kind(type);
    return entry ? entry->kind == 0 : row.value_type;
}

// The thread's module map is set aside so that the view is the process-wide
// table with its unqualified names.
TableView<ApiObjectType> unqualified_object_types() {
    ModuleMapScope unmapped;
    return object_type_table();
}

const ApiMembers& derived_members() {
    static const ApiMembers members = derive_api_members(*unqualified_object_types());
    return members;
}

// The names a row gives its type's members: a property's, a method's, and the property an accessor
// serves, unless it takes an index (such a property is named only with one).
void add_member_names(const ApiMemberRow& row, std::unordered_set<std::string>& names) {
    std::string name;
    if (row.kind == "property") {
        std::string type;
        split_parameter(row.declaration, type, name);
    } else if (row.kind == "method") {
        ApiDeclaration declaration;
        parse_api_declaration(declaration, row.declaration);
        name = declaration.name;
        const bool setter = name.starts_with("set_");
        if (name.size() > 4 && (setter || name.starts_with("get_")) &&
            declaration.parameters.size() == (setter ? 1u : 0u))
            names.insert(name.substr(4));
    }
    if (!name.empty()) names.insert(std::move(name));
}

MemberNameIndex build_member_index(const std::vector<ApiMemberRow>& rows) {
    MemberNameIndex index;
    for (const ApiMemberRow& row : rows) add_member_names(row, index[row.type]);
    return index;
}

const MemberNameIndex& object_member_index() {
    static const MemberNameIndex index = build_member_index(api_object_members());
    return index;
}

const MemberNameIndex& value_member_index() {
    static const MemberNameIndex index = build_member_index(api_value_members());
    return index;
}

bool index_holds(const MemberNameIndex& index, const std::string& type, const std::string& member) {
    auto found = index.find(type);
    return found != index.end() && found->second.contains(member);
}

bool declares_property_accessor(const std::vector<ApiMemberRow>& rows, const std::string& type,
                                const std::string& member) {
    for (const ApiMemberRow& row : rows) {
        if (row.type != type || row.kind != "method") continue;
        ApiDeclaration declaration;
        parse_api_declaration(declaration, row.declaration);
        if (declaration.is_property && (declaration.name == "get_" + member || declaration.name == "set_" + member))
            return true;
    }
    return false;
}

bool is_conversion_to(std::string_view declaration_text, const std::string& target, bool source_is_const,
                      bool target_accepts_const) {
    ApiDeclaration declaration;
    parse_api_declaration(declaration, declaration_text);
    if (!declaration.valid || !declaration.parameters.empty()) return false;
    if (declaration.name != "opCast" && declaration.name != "opImplCast") return false;
    if (source_is_const && !declaration.is_const) return false;
    std::string result(trim_blanks(declaration.return_type));
    if (result.starts_with("const ")) {
        if (!target_accepts_const) return false;
        result = trim_blanks(std::string_view(result).substr(6));
    }
    strip_suffix(result, "@");
    return result == target;
}

} // namespace

ApiMembers derive_api_members(const std::vector<ApiObjectType>& types) {
    ApiMembers members;
    for (const ApiObjectType& row : types) {
        std::string type = last_component(row.name);
        bool value = is_value_type_row(row, type);
        auto& rows = value ? members.value_members : members.object_members;
        for (const ApiFunction& method : row.methods) {
            if (method.name.starts_with("~")) continue;
            std::string parameters = "(" + parameter_list(method.parameters) + ")";
            if (method.name == type)
                rows.push_back(value ? ApiMemberRow{type, "construct", "void f" + parameters}
                                     : ApiMemberRow{type, "factory", row.name + "@ f" + parameters});
            else
                rows.push_back({type, "method",
                                method.return_type + " " + method.name + parameters +
                                    (method.kind == ApiFunction::property_accessor ? " property" : "")});
        }
        for (const ApiField& field : row.fields) rows.push_back({type, "property", field.type + " " + field.name});
    }
    return members;
}

const std::vector<ApiMemberRow>& api_object_members() { return derived_members().object_members; }

const std::vector<ApiMemberRow>& api_value_members() { return derived_members().value_members; }

void append_declaration_type_uses(std::vector<DeclarationTypeUse>& uses, const std::string& declaration) {
    size_t open = declaration.find('(');
    if (open == std::string::npos) {
        std::string type, name;
        split_parameter(declaration, type, name);
        uses.push_back({type, declaration, 1});
        return;
    }
    ApiDeclaration parsed;
    parse_api_declaration(parsed, declaration);
    uses.push_back({parsed.return_type, declaration, 1});
    size_t position = open + 1;
    for (const ApiParameter& parameter : parsed.parameters) {
        size_t found = declaration.find(parameter.type, position);
        if (found == std::string::npos) {
            uses.push_back({parameter.type, declaration, 0});
            continue;
        }
        uses.push_back({parameter.type, declaration, int64_t(found) + 1});
        position = found + parameter.type.size();
    }
}

std::vector<DeclarationTypeUse> api_object_member_rows() {
    std::vector<DeclarationTypeUse> uses;
    for (const ApiMemberRow& row : api_object_members())
        if (row.kind != "list_factory") append_declaration_type_uses(uses, row.declaration);
    for (const ApiMemberRow& row : api_value_members()) append_declaration_type_uses(uses, row.declaration);
    return uses;
}

bool is_api_value_type(const std::string& type) {
    return value_member_index().contains(last_component(unqualify_api_name(type)));
}

bool api_value_type_has_member(const std::string& type, const std::string& member) {
    return index_holds(value_member_index(), last_component(unqualify_api_name(type)), member);
}

bool api_object_type_has_member(const std::string& type, const std::string& member) {
    return index_holds(object_member_index(), last_component(type), member);
}

bool is_api_virtual_property(const std::string& type, const std::string& member) {
    std::string key = last_component(type);
    return declares_property_accessor(api_object_members(), key, member) ||
           declares_property_accessor(api_value_members(), key, member);
}

bool is_api_global_virtual_property(const std::string& name) {
    for (const ApiGlobalPropertyRow& row : api_global_property_rows()) {
        if (!row.is_accessor) continue;
        std::string qualified = qualify_api_name(std::string(row.text));
        std::string last = last_component(qualified);
        if (last.size() < 4 || !(last.starts_with("get_") || last.starts_with("set_"))) continue;
        qualified.erase(qualified.size() - last.size(), 4);
        if (!row.namespace_name.empty()) qualified = std::string(row.namespace_name) + "::" + qualified;
        if (qualified == name) return true;
    }
    return false;
}

bool api_type_has_conversion(const std::string& source, const std::string& target, bool source_is_const,
                             bool target_accepts_const) {
    if (source == target) return true;
    std::string from = unqualify_api_name(source);
    std::string to = unqualify_api_name(target);
    for (const ApiConversionRow& row : api_conversion_rows())
        if (row.type == from && is_conversion_to(row.declaration, to, source_is_const, target_accepts_const))
            return true;
    for (const ApiMemberRow& row : api_object_members())
        if (row.type == from && row.kind == "method" &&
            is_conversion_to(row.declaration, to, source_is_const, target_accepts_const))
            return true;
    return false;
}

} // namespace ZOQ::Compiler
