#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace ZOQ::Compiler {

// An engine API type by name: kind 0 is a value type, 1 a reference type.
struct ApiTypeKindEntry {
    std::string_view name;
    int32_t access_mask;
    int32_t kind;
    std::string_view namespace_name = {}; // "spec" for three types, else empty
};

// Sorted by name, every name once.
std::span<const ApiTypeKindEntry> api_type_kinds();

// The entry for exactly `name`, or null.
const ApiTypeKindEntry* find_api_type_kind(std::string_view name);

// 0: no engine API type; 1: value type; 2: reference type. A module
// namespace of the calling thread is removed first.
int api_type_kind(const std::string& name);

// "string", "bool", the integer types without "int32"/"uint32", "float", "double".
const std::unordered_set<std::string>& primitive_type_names();

} // namespace ZOQ::Compiler
