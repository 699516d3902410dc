#pragma once

// Java types as the wrapper script passes and fetches them, and the array
// converters of the zoq_java_arrays namespace.

#include "android/java_selection.h"

#include <map>
#include <string>

namespace ZOQ::Compiler {

struct JavaTypeMapping {
    std::string script_type;
    std::string argument_adder; // java_arguments method; empty for void
    std::string kind;           // completes call_ and call_static_
    std::string category;       // "", "array", "typed", or the wrapped class's script name
    std::string converter;      // of a "typed" array
};

struct ArrayConverter {
    std::string element_script_type;
    std::string element_java_type; // descriptor letter or dotted class name
    std::string store_statement;
    std::string load_statement;
};

using ArrayConverters = std::map<std::string, ArrayConverter>;

// Registers the converter a convertible array needs. Throws std::out_of_range
// for an empty descriptor.
JavaTypeMapping map_java_type(const std::string& descriptor, const std::map<std::string, SelectedClass>& selected,
                              ArrayConverters& converters);

// The to_, from_ and back_ functions of every converter, in key order.
std::string array_converter_functions(const ArrayConverters& converters);

} // namespace ZOQ::Compiler
