#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ZOQ::Compiler {

// API names that belong to a module can be moved into a namespace of the
// script's choosing (module_namespaces of the thread's CompilerOptions).

// The API names of the "sound" module, the only module.
std::span<const std::string_view> api_module_names();

// The module of an API name; the view stays valid for the process's life.
std::optional<std::string_view> find_api_module(std::string_view name);

std::string qualify_api_name(const std::string& name);
std::string unqualify_api_name(const std::string& name);

// Qualifies every API identifier of a type or expression text; quoted parts
// and numeric literals stay as they are.
std::string qualify_identifiers(std::string_view text);

// "5:sound5:audio" for {sound: audio}; empty for an empty map.
std::string module_namespaces_signature();

// Prefixes the path components that coincide with a module namespace or a C
// library name.
std::string mangle_namespace(std::string_view path);

// Namespace blocks of using-declarations for every qualified API name.
std::string emit_namespace_usings();

} // namespace ZOQ::Compiler
