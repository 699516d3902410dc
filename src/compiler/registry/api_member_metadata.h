#pragma once

#include "registry/api_rows.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::Compiler {

// Members of the engine API types as declaration texts, and the lookups the
// expression compiler and the bridge generator make on them.

// kind: "factory", "list_factory", "method" or "property" for reference
// types; "construct", "method" or "property" for value types. Factories are
// declared as "T@ f(...)", constructors as "void f(...)".
struct ApiMemberRow {
    std::string type; // script name without namespace
    std::string kind;
    std::string declaration;
    uint32_t access_mask = 0;
};

// A conversion between engine reference types: a parameterless opCast or
// opImplCast of `type`.
struct ApiConversionRow {
    std::string_view type;
    std::string_view declaration;
};

// A global property declaration, or (is_accessor) a global accessor name.
struct ApiGlobalPropertyRow {
    std::string_view namespace_name;
    std::string_view text;
    uint32_t access_mask;
    bool is_accessor;
};

// A type used by an API declaration; column is 1-based, 0 when not found.
struct DeclarationTypeUse {
    std::string type_text;
    std::string declaration;
    int64_t column = 0;
};

struct ApiMembers {
    std::vector<ApiMemberRow> object_members;
    std::vector<ApiMemberRow> value_members;
};

// Member rows of the given object types: value types (by the type-kind
// table, else by the row's flag) go to value_members.
ApiMembers derive_api_members(const std::vector<ApiObjectType>& types);

// Derived once from the unqualified object-type table.
const std::vector<ApiMemberRow>& api_object_members();
const std::vector<ApiMemberRow>& api_value_members();
std::span<const ApiConversionRow> api_conversion_rows();
std::span<const ApiGlobalPropertyRow> api_global_property_rows();

// The type uses of every member declaration but list factories.
std::vector<DeclarationTypeUse> api_object_member_rows();
void append_declaration_type_uses(std::vector<DeclarationTypeUse>& uses, const std::string& declaration);

bool is_api_value_type(const std::string& type);
bool api_value_type_has_member(const std::string& type, const std::string& member);
bool api_object_type_has_member(const std::string& type, const std::string& member);
bool is_api_virtual_property(const std::string& type, const std::string& member);
bool is_api_global_virtual_property(const std::string& name);
bool api_type_has_conversion(const std::string& source, const std::string& target, bool source_is_const,
                             bool target_accepts_const);

} // namespace ZOQ::Compiler
