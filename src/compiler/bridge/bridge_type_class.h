#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ZOQ::Compiler {

// How a value of an API type travels between a script module and the
// program through the bridge glue.
enum class BridgeTypeKind : int32_t {
    unsupported = 0,
    plain = 1,            // primitive or string, unchanged
    enum_value = 2,       // as int
    pooled_object = 3,    // as a uint64 id of the type's handle pool
    encoded_array = 4,    // as string, through a codec
    value_type = 5,       // value type by value, unchanged
    callback = 6,         // handle of a funcdef that can be called back
    shared_handle = 7,    // any@ or dictionary@
    value_type_array = 8, // handle of an array of a value type
    held_value = 9,       // as a uint64 id of a boxed value
};

struct BridgeTypeClass {
    BridgeTypeKind kind = BridgeTypeKind::unsupported;
    std::string text;      // bare type, enum's full name, codec name or element
    int32_t type_code = 0; // pool of pooled_object; value-type index of held_value
    bool is_output = false;
};

// What one generation knows about the types it bridges; filled by the
// generator, only read while wrappers are written.
struct BridgeTypeContext {
    std::unordered_set<std::string> enum_types; // full names, and the part after the last "::"
    std::unordered_set<std::string> registry_enum_types;
    std::unordered_map<std::string, std::string> enum_qualified_names;                 // short -> full
    std::unordered_map<std::string, int32_t> pooled_types;                             // object type -> type code
    std::unordered_set<std::string> value_types;                                       // crossing by value
    std::unordered_map<std::string, std::pair<int32_t, std::string>> held_value_types; // -> value-type index, spelling
    std::unordered_set<std::string> array_codecs; // "a<primitive>" and "h<type code>"
    std::unordered_set<std::string> callback_types;
};

BridgeTypeClass classify_bridge_type(std::string spelling, const BridgeTypeContext& context, bool as_result);

// A type spelled as a reference ("const string &") as the glue declares it
// by value ("string"); other spellings come back trimmed.
std::string bridge_value_spelling(std::string spelling, const BridgeTypeContext& context);

} // namespace ZOQ::Compiler
