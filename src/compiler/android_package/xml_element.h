#pragma once

// The generated manifest as a tree built in code, and its XML text form.

#include <cstdint>
#include <string>
#include <vector>

namespace ZOQ::Compiler::Android {

// Android value types of manifest attributes.
enum ValueType : uint8_t {
    value_reference = 0x01,
    value_string = 0x03,
    value_decimal = 0x10,
    value_hexadecimal = 0x11,
    value_boolean = 0x12,
};

inline constexpr char android_namespace_uri[] = "http://schemas.android.com/apk/res/android";

struct XmlAttribute {
    bool android_namespace = true;
    std::string name;
    uint32_t resource_id = 0; // 0: none
    uint8_t value_type = value_string;
    std::string string_value; // for value_string
    uint32_t data = 0;        // for every other type; booleans 0xFFFFFFFF or 0
    std::string text_value;   // the text form when not derived from the value
};

struct XmlElement {
    std::string name;
    std::vector<XmlAttribute> attributes;
    std::vector<XmlElement> children;
};

// The new last child; the reference holds until the parent's next child.
XmlElement& append_child(XmlElement& parent, const std::string& name);
XmlElement& add_typed_attribute(XmlElement& element, const std::string& name, uint32_t resource_id, uint32_t data,
                                uint8_t value_type);
XmlElement& add_string_attribute(XmlElement& element, const std::string& name, uint32_t resource_id,
                                 const std::string& value);

// Appends the subtree as indented XML text. The application additions go
// inside "application" after its children, the manifest additions inside the
// root after its children.
void write_manifest_text(const XmlElement& element, std::string& out, int depth,
                         const std::string& application_additions, const std::string& manifest_additions);

} // namespace ZOQ::Compiler::Android
