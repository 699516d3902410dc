/*
 * Builds a tree of elements held by value and prints it as indented XML. The add functions append
 * to an element and return a reference into the tree, so calls can be chained, and attributes and
 * children keep the order in which they were added. write_manifest_text walks the tree
 * recursively, starting from depth 0 for the root.
 */
#include "android_package/xml_element.h"

#include <cstdio>

namespace ZOQ::Compiler::Android {

XmlElement& append_child(XmlElement& parent, const std::string& name) {
    // Siblings live in one vector, so this push may move the earlier children in memory.
    parent.children.push_back(XmlElement{name, {}, {}});
    return parent.children.back();
}

XmlElement& add_typed_attribute(XmlElement& element, const std::string& name, uint32_t resource_id, uint32_t data,
                                uint8_t value_type) {
    element.attributes.push_back(XmlAttribute{true, name, resource_id, value_type, "", data, ""});
    return element;
}

XmlElement& add_string_attribute(XmlElement& element, const std::string& name, uint32_t resource_id,
                                 const std::string& value) {
    element.attributes.push_back(XmlAttribute{true, name, resource_id, value_string, value, 0, ""});
    return element;
}

namespace {

std::string value_text(const XmlAttribute& attribute) {
    // An explicit text form wins over the typed value, whatever the type.
    if (!attribute.text_value.empty()) return attribute.text_value;
    switch (attribute.value_type) {
    case value_string:
        return attribute.string_value;
    case value_boolean:
        return attribute.data ? "true" : "false";
    case value_hexadecimal: {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08x", attribute.data);
        return text;
    }
    // References also end here: 0x7f010000 without a text_value prints as 2130771968.
    default:
        return std::to_string(attribute.data);
    }
}

// Apostrophes can stay as they are because attribute values are written between double quotes.
void append_escaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out.push_back(c);
        }
    }
}

} // namespace

void write_manifest_text(const XmlElement& element, std::string& out, int depth,
                         const std::string& application_additions, const std::string& manifest_additions) {
    std::string indent(size_t(2 * depth), ' ');
    out += indent + "<" + element.name;
    // The root must be written at depth 0, as only there the "android:" prefix used by the
    // attributes is declared.
    if (depth == 0) out += std::string(" xmlns:android=\"") + android_namespace_uri + "\"";
    for (const XmlAttribute& attribute : element.attributes) {
        out += attribute.android_namespace ? " android:" : " ";
        out += attribute.name + "=\"";
        append_escaped(out, value_text(attribute));
        out += "\"";
    }
    // The mixed operands make the result a temporary string, which this reference keeps alive to
    // the end of the function. The name is tested first, so an "application" element takes its own
    // additions at whatever depth it stands.
    const std::string& extra = element.name == "application" ? application_additions
                               : depth == 0                  ? manifest_additions
                                                             : std::string();
    // Additions alone are enough to need a closing tag, so a childless "application" is not closed
    // early.
    if (element.children.empty() && extra.empty()) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const XmlElement& child : element.children)
        write_manifest_text(child, out, depth + 1, application_additions, manifest_additions);
    // The additions are raw XML: they are neither escaped nor indented.
    if (!extra.empty()) out += extra + "\n";
    out += indent + "</" + element.name + ">\n";
}

} // namespace ZOQ::Compiler::Android
