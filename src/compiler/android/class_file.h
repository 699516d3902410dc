#pragma once

// Java class files: the names, flags, fields and methods that the interop
// generators use, and the Java source spelling of type descriptors.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::Compiler {

enum JavaAccess : int32_t {
    java_public = 0x0001,
    java_private = 0x0002,
    java_protected = 0x0004,
    java_static = 0x0008,
    java_final = 0x0010,
    java_bridge = 0x0040, // volatile on fields
    java_interface = 0x0200,
    java_abstract = 0x0400,
    java_synthetic = 0x1000,
};

struct JavaField {
    std::string name;
    std::string descriptor; // Ljava/lang/String;
    int32_t access_flags = 0;
};

struct JavaMethod {
    std::string name;
    std::string descriptor; // (ILjava/lang/String;)V
    int32_t access_flags = 0;
    std::vector<std::string> exceptions; // internal names
};

// Names in internal form: android/view/View$OnClickListener.
struct JavaClass {
    std::string name;
    std::string super_name; // empty for java/lang/Object
    std::vector<std::string> interfaces;
    int32_t access_flags = 0;
    std::vector<JavaMethod> methods;
    std::vector<JavaField> fields;
};

struct MethodSignature {
    std::vector<std::string> parameters; // Java spellings: int, java.lang.String[]
    std::string return_type;
};

// False for a wrong magic number or an unknown constant tag; throws
// std::runtime_error("truncated class") when the data ends early.
bool read_class_file(std::string_view bytes, JavaClass& java_class);

uint16_t read_class_u16(std::string_view bytes, size_t& position);

// The Java spelling of the type at position; throws "invalid descriptor ...".
std::string parse_descriptor(std::string_view descriptor, size_t& position);
MethodSignature parse_method_descriptor(std::string_view descriptor);

// Internal or descriptor class name in source form: '/' and '$' become '.'.
std::string java_dotted_name(std::string_view internal_name);

} // namespace ZOQ::Compiler
