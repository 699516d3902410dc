/*
 * Encodes an element tree as Android binary XML: a document header, the string pool, the resource
 * map and the node chunks. Nodes refer to strings by pool index and may add new strings while they
 * are encoded, so they go to a buffer first and the pool is serialized after them. The names of
 * attributes with resource ids take their pool positions before anything else is interned.
 */
#include "android_package/binary_xml.h"

#include "android_package/little_endian.h"
#include "android_package/string_pool.h"

#include <algorithm>
#include <functional>
#include <set>

namespace ZOQ::Compiler::Android {

namespace {

// Stands for an absent reference, such as no comment, no namespace or no raw string.
constexpr uint32_t no_index = 0xffffffff;

void append_xml_node_header(std::string& bytes, uint16_t type, uint32_t chunk_size) {
    append_chunk_header(bytes, type, 16, chunk_size);
    append_u32_le(bytes, 1);        // line number
    append_u32_le(bytes, no_index); // comment
}

// Depth first over the whole tree, so that the resource ids are known before the first string
// enters the pool.
void for_each_attribute(const XmlElement& element, const std::function<void(const XmlAttribute&)>& visit) {
    for (const XmlAttribute& attribute : element.attributes) visit(attribute);
    for (const XmlElement& child : element.children) for_each_attribute(child, visit);
}

} // namespace

std::string binary_xml(const XmlElement& root) {
    // Attributes with resource ids take the first pool positions, one per id
    // in ascending order, matching the resource map.
    std::set<uint32_t> ids;
    std::map<uint32_t, std::string> names_by_id;
    for_each_attribute(root, [&](const XmlAttribute& attribute) {
        if (attribute.resource_id) {
            ids.insert(attribute.resource_id);
            // When attributes share an id, the name visited last is kept, and their nodes all
            // point to that one pool string.
            names_by_id[attribute.resource_id] = attribute.name;
        }
    });
    StringPool pool;
    std::map<uint32_t, uint32_t> pool_index_of_id;
    std::string resource_map;
    for (uint32_t id : ids) {
        const std::string& name = names_by_id[id];
        pool_index_of_id[id] = uint32_t(pool.strings.size());
        // Filled by hand so that each id gets a position of its own even if two ids share a name;
        // `emplace` then keeps the first index for later lookups. Ids 0x20 and 0x10 get positions
        // 1 and 0, and the map lists 0x10 before 0x20.
        pool.index.emplace(name, uint32_t(pool.strings.size()));
        pool.strings.push_back(name);
        append_u32_le(resource_map, id);
    }
    uint32_t uri = intern_string(pool, android_namespace_uri);
    uint32_t prefix = intern_string(pool, "android");

    std::string nodes;
    auto append_namespace_node = [&](uint16_t type) {
        append_xml_node_header(nodes, type, 24);
        append_u32_le(nodes, prefix);
        append_u32_le(nodes, uri);
    };
    std::function<void(const XmlElement&)> encode_xml_element = [&](const XmlElement& element) {
        std::vector<XmlAttribute> sorted = element.attributes;
        // Android matches attributes by walking ascending resource ids. Those without an id go
        // last in their given order: ids 0, 7, 0, 3 become 3, 7, 0, 0.
        std::stable_sort(sorted.begin(), sorted.end(), [](const XmlAttribute& a, const XmlAttribute& b) {
            if (!a.resource_id || !b.resource_id) return a.resource_id && !b.resource_id;
            return a.resource_id < b.resource_id;
        });
        uint32_t name = intern_string(pool, element.name);
        // 36 is the 16-byte node header plus 20 bytes of fields before the first attribute, and
        // each attribute takes 20 more: two attributes make 76.
        append_xml_node_header(nodes, 0x0102, uint32_t(36 + 20 * sorted.size()));
        append_u32_le(nodes, no_index);
        append_u32_le(nodes, name);
        append_u16_le(nodes, 20);
        append_u16_le(nodes, 20);
        append_u16_le(nodes, uint16_t(sorted.size()));
        append_u16_le(nodes, 0);
        append_u16_le(nodes, 0);
        append_u16_le(nodes, 0);
        for (const XmlAttribute& attribute : sorted) {
            append_u32_le(nodes, attribute.android_namespace ? uri : no_index);
            append_u32_le(nodes, attribute.resource_id ? pool_index_of_id[attribute.resource_id]
                                                       : intern_string(pool, attribute.name));
            bool is_string = attribute.value_type == value_string;
            // A string value is written twice, as the raw string and as the typed data; other
            // types have no raw string and carry their data alone.
            uint32_t string_index = is_string ? intern_string(pool, attribute.string_value) : no_index;
            append_u32_le(nodes, string_index);
            // Size of the typed value itself: 2 bytes of size, a zero byte, the type byte and 4
            // bytes of data.
            append_u16_le(nodes, 8);
            nodes.push_back('\0');
            nodes.push_back(char(attribute.value_type));
            append_u32_le(nodes, is_string ? string_index : attribute.data);
        }
        for (const XmlElement& child : element.children) encode_xml_element(child);
        append_xml_node_header(nodes, 0x0103, 24);
        append_u32_le(nodes, no_index);
        append_u32_le(nodes, name);
    };
    append_namespace_node(0x0100);
    encode_xml_element(root);
    append_namespace_node(0x0101);

    std::string map_chunk;
    append_chunk_header(map_chunk, 0x0180, 8, uint32_t(8 + resource_map.size()));
    map_chunk += resource_map;
    // Interning must be finished here; a string added later would have an index that the written
    // pool lacks.
    std::string pool_chunk = encode_string_pool(pool.strings, true);
    std::string document;
    append_chunk_header(document, 0x0003, 8, uint32_t(8 + pool_chunk.size() + map_chunk.size() + nodes.size()));
    return document + pool_chunk + map_chunk + nodes;
}

} // namespace ZOQ::Compiler::Android
