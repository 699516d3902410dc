#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ZOQ::Compiler {

struct SemanticType;

// The back end's own copy of an analysed type; element types are shared.
struct IRTypeRef {
    std::string text; // as C++ text
    std::string name; // base type name
    bool is_const = false;
    bool is_handle = false;
    bool is_array = false;
    bool element_is_handle = false;
    int32_t reference = 0; // 0 none, 1 in, 2 out, 3 inout
    std::shared_ptr<const IRTypeRef> element;
};

IRTypeRef to_ir_type(const SemanticType& type);

// Equal names, flags, reference modes and element chains; `text` is not compared.
bool operator==(const IRTypeRef& left, const IRTypeRef& right);

} // namespace ZOQ::Compiler
