#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace ZOQ::Compiler {

// What the script-module bridge generator last published for the host glue.
// Every read and write holds one process-wide mutex; readers get copies.

struct BridgePublishedEntry {
    std::string directive; // written after "//@zoq-"; empty: no directive
    std::string payload;   // may hold "@@SIZE@@" and "@@FIELD:<name>@@"
};

struct BridgePublication {
    std::unordered_map<std::string, std::string> published_names; // function -> served type text
    std::unordered_map<std::string, BridgePublishedEntry> published_entries;
    std::string directive_text; // whole lines, each ending in "\n"
    std::unordered_set<std::string> object_types;
    std::unordered_set<std::string> value_types;
    std::unordered_set<std::string> array_types; // normalize_api_type forms ending in "[]"
};

// Replaces everything published before.
void publish_bridge_tables(BridgePublication publication);

// "array", "object", "value", or empty when the bridge does not pass the type.
std::string bridge_type_info(std::string_view type);

std::string bridge_published_name(const std::string& name);
BridgePublishedEntry bridge_published_entry(const std::string& name);
std::string bridge_directive_text();

} // namespace ZOQ::Compiler
