#pragma once

#include "registry/api_rows.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::Compiler {

// Compact source form of the object-type table: every method is its script
// declaration (see global_function_declaration.h) beside its native name.
enum MethodMark : uint8_t {
    method_accessor = 1, // kind 1
    method_variadic = 2,
};

struct MethodText {
    std::string_view declaration;
    std::string_view native_name;
    uint8_t marks = 0;
};

// A row of a run whose native numbers stand at fixed offsets from the run's
// first number.
struct OffsetMethodText {
    int offset;
    std::string_view declaration;
    uint8_t marks = 0;
};

// The four type flags, in record order from the most significant bit.
enum TypeFlag : uint8_t {
    type_not_copyable = 1,
    type_value = 2,
    type_interface = 4,
    type_reference = 8,
};

struct TypeText {
    std::string_view name;
    std::string_view base;   // empty for none
    std::string_view fields; // "type name; type name"
    uint8_t flags = 0;
    std::span<const MethodText> methods;
};

// Rows from their texts; a malformed text is a fault of the table itself and
// throws std::logic_error.
ApiParameter make_parameter(std::string_view text);
ApiFunction make_method(std::string_view declaration, std::string_view native_name, uint8_t marks = 0);
ApiFunction make_method(const MethodText& text);
void append_methods(std::vector<ApiFunction>& methods, std::span<const MethodText> texts);

// A type row with the methods of `text`; `methods` are appended after them.
ApiObjectType make_object_type(const TypeText& text, std::vector<ApiFunction> methods = {});

} // namespace ZOQ::Compiler
