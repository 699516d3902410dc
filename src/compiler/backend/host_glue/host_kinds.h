#pragma once

// Whether a value of a script type can cross a call between a run-time
// script module and the program, and how.

#include <cstdint>
#include <string>
#include <unordered_set>

namespace ZOQ::Compiler {

enum HostKind : int32_t {
    host_not_callable = 0,
    host_value = 1,         // a value type name
    host_shared_handle = 2, // a handle of a shared class
    host_bridge_object = 3,
    host_bridge_value = 4,
    host_array = 5,
    host_reference = 6, // "ref", "ref@"
};

struct HostKindContext {
    std::unordered_set<std::string> value_type_names{"bool",   "int8", "int16",  "int",    "int32", "int64",  "uint8",
                                                     "uint16", "uint", "uint32", "uint64", "float", "double", "string"};
    std::unordered_set<std::string> shared_class_names; // bare, and qualified by their path
};

HostKind host_kind(const HostKindContext& context, const std::string& type);

} // namespace ZOQ::Compiler
