/*
 * Translates JVM type descriptors into the names the wrapper script uses for a value, and writes
 * the script functions that copy arrays between script and Java. Each map_java_type call answers
 * for one descriptor and, for an array it can convert, leaves an entry in the caller's converter
 * map. array_converter_functions prints its functions from that map, so it has to run after the
 * last mapping call. An array or class it has no converter or wrapper for is not an error: it is
 * passed as a plain java_object handle.
 */
#include "android/java_type_mapping.h"

#include "android/java_declarations.h"

namespace ZOQ::Compiler {

namespace {

struct PrimitiveType {
    char letter;
    const char* script_type;
    const char* kind;
};

// Signedness follows Java: byte is signed and becomes int8, while char is an unsigned 16-bit value
// and becomes uint16. Script type and kind can differ, as for 'J', which is int64 in the script
// but is added with add_long.
constexpr PrimitiveType primitive_types[] = {
    {'B', "int8", "byte"}, {'C', "uint16", "char"}, {'D', "double", "double"}, {'F', "float", "float"},
    {'I', "int", "int"},   {'J', "int64", "long"},  {'S', "int16", "short"},   {'Z', "bool", "bool"},
};

const PrimitiveType* primitive_type(char letter) {
    for (const PrimitiveType& type : primitive_types)
        if (type.letter == letter) return &type;
    return nullptr;
}

// Drops the leading 'L' and the closing ';', so "Ljava/lang/String;" gives "java/lang/String". The
// length check keeps a one-letter descriptor from wrapping size() - 2 around.
std::string class_name_of(const std::string& descriptor) {
    return descriptor.size() >= 2 ? descriptor.substr(1, descriptor.size() - 2) : std::string();
}

// The converter of an array element, with its name; false when the element is not convertible.
bool element_converter(const std::string& element, const std::map<std::string, SelectedClass>& selected,
                       std::string& name, ArrayConverter& converter) {
    // Only one array dimension is converted: "[[I" arrives here as "[I" and is refused.
    if (element.empty() || element[0] == '[') return false;
    if (const PrimitiveType* type = primitive_type(element[0]); type && element.size() == 1) {
        name = type->script_type;
        converter.element_script_type = name;
        converter.element_java_type = element;
        // Booleans travel through the integer accessors, so they are turned into 1 or 0 on the way
        // out and compared with 0 on the way back.
        if (element == "Z") {
            converter.store_statement = "a.set_array_integer(int(i), v[i] ? 1 : 0);";
            converter.load_statement = "v[i] = a.get_array_integer(int(i)) != 0;";
        } else if (element == "D" || element == "F") {
            converter.store_statement = "a.set_array_floating(int(i), v[i]);";
            converter.load_statement =
                element == "D" ? "v[i] = a.get_array_floating(int(i));" : "v[i] = float(a.get_array_floating(int(i)));";
        } else {
            converter.store_statement = "a.set_array_integer(int(i), v[i]);";
            // The cast narrows the fetched integer to the element type; for "S" the statement
            // reads v[i] = int16(a.get_array_integer(int(i)));
            converter.load_statement = "v[i] = " + name + "(a.get_array_integer(int(i)));";
        }
        return true;
    }
    const std::string class_name = class_name_of(element);
    if (class_name == "java/lang/String") {
        // A null Java element is loaded as an empty string, so the script cannot tell the two
        // apart.
        name = "string";
        converter = {"string", "java.lang.String", "a.set_array_object(int(i), java_string(v[i]));",
                     "java_object@ e = a.get_array_object(int(i)); v[i] = (e is null || e.is_null) ? \"\" : "
                     "e.to_string();"};
        return true;
    }
    if (!selected.contains(class_name)) return false;
    name = class_name;
    // The name becomes part of the script function names, so characters other than ASCII letters
    // and digits turn into '_': "com/x/A$B" gives to_com_x_A_B.
    for (char& c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) c = '_';
    std::string dotted = class_name;
    for (char& c : dotted)
        if (c == '/') c = '.';
    const std::string script_name = java_script_name(class_name);
    // A null handle is stored as a Java null and a Java null is loaded as a null handle, so null
    // elements survive in both directions.
    converter = {
        script_name + "@", dotted, "a.set_array_object(int(i), v[i] is null ? java_null() : v[i].zoq_object);",
        "java_object@ e = a.get_array_object(int(i)); if (e is null || e.is_null) @v[i] = null; else @v[i] = " +
            script_name + "(e);"};
    return true;
}

} // namespace

JavaTypeMapping map_java_type(const std::string& descriptor, const std::map<std::string, SelectedClass>& selected,
                              ArrayConverters& converters) {
    const char first = descriptor.at(0);
    if (first == 'V') return {"void", "", "void", "", ""};
    if (const PrimitiveType* type = primitive_type(first))
        return {type->script_type, std::string("add_") + type->kind, type->kind, "", ""};
    if (first == '[') {
        std::string name;
        ArrayConverter converter;
        // An element without a converter leaves the map untouched, and the script gets the bare
        // Java array object.
        if (!element_converter(descriptor.substr(1), selected, name, converter))
            return {"java_object@", "add_object", "object", "array", ""};
        const std::string script_type = converter.element_script_type + "[]@";
        // Keyed by name, so a type met many times still yields one set of functions. "[I"
        // registers "int" and returns the script type "int[]@".
        converters[name] = std::move(converter);
        return {script_type, "add_object", "object", "typed", name};
    }
    const std::string class_name = class_name_of(descriptor);
    if (class_name == "java/lang/String") return {"string", "add_string", "string", "", ""};
    if (selected.contains(class_name)) {
        const std::string script_name = java_script_name(class_name);
        return {script_name + "@", "add_object", "object", script_name, ""};
    }
    // A class that is not selected gets the same mapping as an unconvertible array, including the
    // category "array".
    return {"java_object@", "add_object", "object", "array", ""};
}

std::string array_converter_functions(const ArrayConverters& converters) {
    std::string text;
    for (const auto& [name, converter] : converters) {
        const std::string array = converter.element_script_type + "[]";
        // A null script array is passed to Java as a Java null; an empty one becomes a Java array
        // of length 0.
        text += "java_object@ to_" + name + "(" + array + "@ v) {\n\tif (v is null) return java_null();\n";
        text += "\tjava_object@ a = java_new_array(\"" + converter.element_java_type + "\", int(v.length()));\n";
        // The store statement is the loop's whole body without braces, so it must stay a single
        // statement. Load statements may hold several and are put in braces below.
        text += "\tfor (uint i = 0; i < v.length(); i++) " + converter.store_statement + "\n\treturn a;\n}\n";
        text += array + "@ from_" + name + "(java_object@ a) {\n\tif (a is null || a.is_null) return null;\n";
        text += "\t" + array + "@ v = array<" + converter.element_script_type + ">(uint(a.array_length));\n";
        text += "\tfor (uint i = 0; i < v.length(); i++) { " + converter.load_statement + " }\n\treturn v;\n}\n";
        // Unlike from_, which creates a new array, back_ overwrites the elements of the script
        // array it is given and keeps that array's length, which also bounds the loop.
        text += "void back_" + name + "(java_object@ a, " + array +
                "@ v) {\n\tif (v is null || a is null || a.is_null) return;\n";
        text += "\tfor (uint i = 0; i < v.length(); i++) { " + converter.load_statement + " }\n}\n";
    }
    return text;
}

} // namespace ZOQ::Compiler
