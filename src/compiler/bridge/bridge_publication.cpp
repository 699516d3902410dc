#include "bridge/bridge_generation.h"

#include "registry/api_declaration.h"
#include "registry/bridge_tables.h"

#include <cstdlib>

namespace ZOQ::Compiler {

namespace {

int32_t read_number(const std::string& text) { return static_cast<int32_t>(std::atoll(text.c_str())); }

void map_pooled(std::unordered_map<std::string, std::string>& map, const BridgeGeneration& g, const std::string& owner,
                int32_t code, const std::string& suffix) {
    for (const auto& [type, type_code] : g.context.pooled_types)
        if (type_code == code) map[owner] = type + suffix;
}

// Which API type each codec, pool and probe function serves.
std::unordered_map<std::string, std::string> owner_types(const BridgeGeneration& g) {
    std::unordered_map<std::string, std::string> map;
    for (const std::string& owner : g.result.line_owners) {
        if (owner.size() <= 9 || !owner.starts_with("__zoq_api_")) continue;
        std::string r = owner.substr(10);
        if (r.size() < 4) continue;
        if (r.starts_with("get_")) {
            map_pooled(map, g, owner, read_number(r.substr(4)), "");
        } else if (r.size() > 4 && r.starts_with("dec_h")) {
            map_pooled(map, g, owner, read_number(r.substr(5)), "@[]");
        } else if (r.size() > 4 && r.starts_with("dec_a")) {
            map[owner] = r.substr(5) + "[][]";
        } else if (r.starts_with("dec_")) {
            map[owner] = r.substr(4) + "[]";
        } else if (r.size() >= 7 && r.starts_with("hvalue_")) {
            int32_t index = read_number(r.substr(7));
            for (const auto& [name, held] : g.context.held_value_types)
                if (held.first == index) {
                    map[owner] = held.second;
                    break;
                }
        } else if (r.size() >= 6 && r.starts_with("vsize_")) {
            int32_t index = read_number(r.substr(6));
            if (index >= 0 && static_cast<size_t>(index) < g.value_type_list.size())
                map[owner] = g.value_type_list[index];
        }
    }
    return map;
}

} // namespace

void publish_bridge_generation(const BridgeGeneration& g) {
    BridgePublication publication;
    publication.published_names = owner_types(g);
    publication.published_entries = g.published_entries;
    publication.directive_text = g.directive_text + g.funcdef_directive_lines;
    for (const auto& [type, code] : g.context.pooled_types) publication.object_types.insert(type);
    publication.value_types = g.context.value_types;
    std::unordered_set<std::string> owners(g.result.line_owners.begin(), g.result.line_owners.end());
    for (const auto& [owner, type] : publication.published_names)
        if (owner.size() >= 14 && owner.starts_with("__zoq_api_dec_") &&
            owners.count("__zoq_api_enc_" + owner.substr(14)))
            publication.array_types.insert(normalize_api_type(type));
    for (const std::string& value_type : publication.value_types)
        publication.array_types.insert(normalize_api_type(value_type + "[]"));
    publish_bridge_tables(std::move(publication));
}

} // namespace ZOQ::Compiler
