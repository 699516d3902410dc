#include "registry/bridge_tables.h"

#include "registry/api_declaration.h"

#include <mutex>

namespace ZOQ::Compiler {

namespace {

std::mutex bridge_mutex;
BridgePublication bridge_tables;

} // namespace

void publish_bridge_tables(BridgePublication publication) {
    std::lock_guard lock(bridge_mutex);
    bridge_tables = std::move(publication);
}

std::string bridge_type_info(std::string_view type) {
    std::string t(trim_blanks(type));
    if (t.starts_with("const ")) t = trim_blanks(std::string_view(t).substr(6));
    if (!strip_suffix(t, "&in")) strip_suffix(t, "& in");
    bool handle = strip_suffix(t, "@");
    std::string element;
    if (strip_suffix(t, "[]"))
        element = t;
    else if (t.size() >= 6 && t.starts_with("array<") && t.ends_with(">"))
        element = trim_blanks(std::string_view(t).substr(6, t.size() - 7));

    std::lock_guard lock(bridge_mutex);
    if (!element.empty()) return bridge_tables.array_types.contains(normalize_api_type(element) + "[]") ? "array" : "";
    if (handle) return bridge_tables.object_types.contains(t) ? "object" : "";
    return bridge_tables.value_types.contains(t) ? "value" : "";
}

std::string bridge_published_name(const std::string& name) {
    std::lock_guard lock(bridge_mutex);
    auto found = bridge_tables.published_names.find(name);
    return found == bridge_tables.published_names.end() ? std::string() : found->second;
}

BridgePublishedEntry bridge_published_entry(const std::string& name) {
    std::lock_guard lock(bridge_mutex);
    auto found = bridge_tables.published_entries.find(name);
    return found == bridge_tables.published_entries.end() ? BridgePublishedEntry() : found->second;
}

std::string bridge_directive_text() {
    std::lock_guard lock(bridge_mutex);
    return bridge_tables.directive_text;
}

} // namespace ZOQ::Compiler
