#include "android/class_file.h"

#include <stdexcept>

namespace ZOQ::Compiler {

namespace {

[[noreturn]] void truncated() { throw std::runtime_error("truncated class"); }

struct ClassReader {
    explicit ClassReader(std::string_view bytes) : bytes(bytes) {}

    std::string_view bytes;
    size_t position = 0;
    std::vector<std::string_view> strings; // Utf8 entries by slot
    std::vector<uint16_t> classes;         // name index of Class entries by slot

    uint16_t u16() { return read_class_u16(bytes, position); }
    uint32_t u32() {
        uint32_t high = u16();
        return high << 16 | u16();
    }
    void skip(size_t count) { position += count; }
    uint8_t u8() {
        if (position >= bytes.size()) truncated();
        return static_cast<uint8_t>(bytes[position++]);
    }

    // Every index is range-checked: one outside the pool names nothing.
    std::string text(uint16_t index) const {
        return index < strings.size() ? std::string(strings[index]) : std::string();
    }
    std::string class_name(uint16_t index) const {
        return index != 0 && index < classes.size() ? text(classes[index]) : std::string();
    }

    bool read_constant_pool();
    void read_attributes_skipping() {
        for (uint16_t count = u16(); count > 0; --count) {
            u16();
            skip(u32());
        }
    }
};

bool ClassReader::read_constant_pool() {
    const uint16_t count = u16();
    strings.assign(count, {});
    classes.assign(count, 0);
    for (uint32_t slot = 1; slot < count; ++slot) {
        switch (u8()) {
        case 1: {
            const uint16_t length = u16();
            const size_t start = std::min(position, bytes.size());
            strings[slot] = bytes.substr(start, std::min<size_t>(length, bytes.size() - start));
            skip(length);
            break;
        }
        case 3:
        case 4:
        case 9:
        case 10:
        case 11:
        case 12:
        case 17:
        case 18:
            skip(4);
            break;
        case 5:
        case 6:
            skip(8);
            ++slot;
            break;
        case 7:
            classes[slot] = u16();
            break;
        case 8:
        case 16:
        case 19:
        case 20:
            skip(2);
            break;
        case 15:
            skip(3);
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

uint16_t read_class_u16(std::string_view bytes, size_t& position) {
    if (position > bytes.size() || bytes.size() - position < 2) truncated();
    const uint16_t value = static_cast<uint8_t>(bytes[position]) << 8 | static_cast<uint8_t>(bytes[position + 1]);
    position += 2;
    return value;
}

bool read_class_file(std::string_view bytes, JavaClass& java_class) {
    ClassReader reader(bytes);
    if (reader.u32() != 0xCAFEBABE) return false;
    reader.skip(4); // minor and major version: every version is read alike
    if (!reader.read_constant_pool()) return false;
    java_class.access_flags = reader.u16();
    java_class.name = reader.class_name(reader.u16());
    java_class.super_name = reader.class_name(reader.u16());
    for (uint16_t count = reader.u16(); count > 0; --count)
        java_class.interfaces.push_back(reader.class_name(reader.u16()));
    for (uint16_t count = reader.u16(); count > 0; --count) {
        JavaField field;
        field.access_flags = reader.u16();
        field.name = reader.text(reader.u16());
        field.descriptor = reader.text(reader.u16());
        reader.read_attributes_skipping();
        java_class.fields.push_back(std::move(field));
    }
    for (uint16_t count = reader.u16(); count > 0; --count) {
        JavaMethod method;
        method.access_flags = reader.u16();
        method.name = reader.text(reader.u16());
        method.descriptor = reader.text(reader.u16());
        for (uint16_t attributes = reader.u16(); attributes > 0; --attributes) {
            const std::string name = reader.text(reader.u16());
            const uint32_t length = reader.u32();
            const size_t end = reader.position + length;
            if (name == "Exceptions")
                for (uint16_t exceptions = reader.u16(); exceptions > 0; --exceptions)
                    method.exceptions.push_back(reader.class_name(reader.u16()));
            reader.position = end;
        }
        java_class.methods.push_back(std::move(method));
    }
    return true;
}

std::string java_dotted_name(std::string_view internal_name) {
    std::string name(internal_name);
    for (char& c : name)
        if (c == '/' || c == '$') c = '.';
    return name;
}

std::string parse_descriptor(std::string_view descriptor, size_t& position) {
    if (position >= descriptor.size()) throw std::runtime_error("invalid descriptor " + std::string(descriptor));
    switch (descriptor[position++]) {
    case 'B':
        return "byte";
    case 'C':
        return "char";
    case 'D':
        return "double";
    case 'F':
        return "float";
    case 'I':
        return "int";
    case 'J':
        return "long";
    case 'S':
        return "short";
    case 'V':
        return "void";
    case 'Z':
        return "boolean";
    case 'L': {
        size_t end = descriptor.find(';', position);
        if (end == std::string_view::npos) end = descriptor.size();
        std::string name = java_dotted_name(descriptor.substr(position, end - position));
        position = std::min(end + 1, descriptor.size());
        return name;
    }
    case '[':
        return parse_descriptor(descriptor, position) + "[]";
    default:
        throw std::runtime_error("invalid descriptor " + std::string(descriptor));
    }
}

MethodSignature parse_method_descriptor(std::string_view descriptor) {
    MethodSignature signature;
    size_t position = 1;
    while (position >= descriptor.size() || descriptor[position] != ')')
        signature.parameters.push_back(parse_descriptor(descriptor, position));
    ++position;
    signature.return_type = parse_descriptor(descriptor, position);
    return signature;
}

} // namespace ZOQ::Compiler
