#pragma once

// The engine API's types in the generated bindings header: C++ spellings of
// script types, and the enums, funcdefs, object classes and global
// properties of the registry tables.

#include "registry/api_rows.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ZOQ::Compiler {

// The registry tables the bindings header writes types for.
struct BindingTables {
    std::vector<ApiObjectType> types;
    std::vector<ApiEnum> enums;
    std::vector<ApiFunction> funcdefs;
    std::vector<ApiConstant> properties;
};

// The names a type spelling may use.
struct KnownTypes {
    std::unordered_set<std::string> classes, enums, funcdefs;
    std::unordered_set<std::string> enum_members;
};

KnownTypes known_types(const BindingTables& tables);

// How one parameter or result crosses the C boundary.
enum class Passing { value, reference, text, object };

struct CppParameter {
    std::string cpp_type;
    Passing passing;
    bool is_handle = false;
};

// The C++ type of a script parameter type ("const string&in" -> const
// string&, "dictionary@" -> zoq_handle<::dictionary>), or nothing for types
// that the bindings cannot spell.
std::optional<CppParameter> cpp_parameter(const std::string& script_type, const KnownTypes& known);

// The C++ result type of a script return type; references are not spelled.
std::optional<std::string> cpp_result(const std::string& script_type, const KnownTypes& known);

// The forwarding function of one row: a global function when `owner` is null,
// else a member of that class (declared in the class, defined after every
// class). A row whose native name is no runtime entry raises "<name> is not
// available in this runtime" itself. Returns nothing when a type cannot be
// spelled or the C++ signature is already taken.
struct ForwardedFunction {
    std::string declaration; // in-class or global declaration with defaults
    std::string definition;  // body text (for globals the whole inline function)
};
std::optional<ForwardedFunction> forward_function(const ApiFunction& row, const ApiObjectType* owner,
                                                  const KnownTypes& known, std::set<std::string>& signatures,
                                                  bool runtime_entry = true);

// Enums, funcdef aliases, the object classes with their members and the
// global properties, in an order that compiles.
std::string bindings_types_text(const BindingTables& tables, const KnownTypes& known,
                                const std::unordered_set<std::string>& sdk_names,
                                const std::unordered_set<std::string>& runtime_names);

} // namespace ZOQ::Compiler
