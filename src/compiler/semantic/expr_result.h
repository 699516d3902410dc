#pragma once

#include <cstdint>
#include <string>

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class Stmt;

// What a compiled expression names.
enum SymbolKind : int32_t {
    symbol_none = 0,
    symbol_local = 1,
    symbol_parameter = 2,
    symbol_global = 3,
    symbol_member_field = 4,
    symbol_property = 5,
    symbol_function = 6,
    symbol_method = 7,
    symbol_type_name = 8,
    symbol_enum_value = 9,
};

// The value of one compiled expression.
struct ExprResult {
    SemanticType type; // empty when the node has no type
    int32_t kind = symbol_none;
    std::string symbol; // the model's name of what it names
    bool has_type = false;
    bool assignable = false;
    std::string setter_symbol;     // a property's set accessor
    int32_t setter_reference = 0;  // how the set accessor takes its value (a reference mode)
    bool read_only_setter = false; // a set accessor, not const, that the read-only object cannot call
    bool read_only_getter = false; // a get accessor, not const, that the read-only object cannot call
    bool is_list = false;          // a brace list whose type depends on its target
    bool bool_value = false;
    bool bool_known = false;
    bool is_placeholder = false;       // an omitted &out argument
    const Stmt* declaration = nullptr; // of a local variable
    bool ambiguous_enum = false;
    bool explicit_handle = false; // an argument written "@x"
};

// A result that has the given type and names nothing.
inline ExprResult typed(const SemanticType& type) {
    ExprResult result;
    result.type = type;
    result.has_type = true;
    return result;
}
inline ExprResult typed(const std::string& type_text) { return typed(resolve_type_text(type_text)); }

} // namespace ZOQ::Compiler
