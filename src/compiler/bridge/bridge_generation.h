#pragma once

#include "bridge/bridge_output.h"
#include "bridge/bridge_type_class.h"
#include "registry/api_rows.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

namespace ZOQ::Compiler {

// What the program's script modules can reach: access groups (-1 all) and
// the type texts of the program's own declarations.
struct BridgeRequest {
    int32_t access_mask = -1;
    std::vector<std::string> type_texts;
};

// The working state of one generation; every phase appends to `result`.
struct BridgeGeneration {
    BridgeRequest request;
    std::unordered_set<std::string> excluded;
    std::unordered_set<std::string> needed_type_names;
    BridgeTypeContext context;
    BridgeResult result;
    PublishedEntryMap published_entries;
    TableView<ApiObjectType> object_types;
    std::unordered_set<std::string> handle_object_types;
    std::unordered_set<std::string> copyable_object_types;
    std::vector<std::string> value_type_list;
    std::vector<std::pair<std::string, std::string>> release_list; // type code, drop function
    std::vector<const ApiObjectType*> pooled_type_list;            // null: a code left unused
    std::string directive_text;
    std::string funcdef_directive_lines;

    bool is_excluded(const std::string& name) const { return excluded.count(name) != 0; }
    bool any_excluded(std::initializer_list<std::string> names) const;
    bool reaches(uint32_t access_mask) const;
    void emit(const std::string& owner, const std::string& code, const std::string& kind = {},
              const std::string& entry = {});
};

struct BuiltinFuncdef {
    const char* declaration;
    uint32_t access_mask;
};

// The engine's callback funcdefs that the bridge may carry.
const std::vector<BuiltinFuncdef>& builtin_funcdef_table();

// Phases, in the order the generator runs them.
void emit_primitive_array_codecs(BridgeGeneration& generation);
void emit_value_type_glue(BridgeGeneration& generation);
void emit_object_type_pools(BridgeGeneration& generation);
void find_supported_callbacks(BridgeGeneration& generation);
void emit_value_member_wrappers(BridgeGeneration& generation);
void emit_object_member_wrappers(BridgeGeneration& generation);
void emit_global_wrappers(BridgeGeneration& generation);
void publish_bridge_generation(const BridgeGeneration& generation);

} // namespace ZOQ::Compiler
