/*
 * Copies an analysed type, with its chain of element types, into the back end's own record and
 * compares two such records level by level.
 */
#include "backend/ir_type.h"

#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

IRTypeRef to_ir_type(const SemanticType& type) {
    IRTypeRef out{type.text,      type.name, type.is_const, type.is_handle, type.is_array, type.element_is_handle,
                  type.reference, nullptr};
    if (type.element) out.element = std::make_shared<const IRTypeRef>(to_ir_type(*type.element));
    return out;
}

bool operator==(const IRTypeRef& left, const IRTypeRef& right) {
    if (left.name != right.name || left.is_const != right.is_const || left.is_handle != right.is_handle ||
        left.is_array != right.is_array || left.element_is_handle != right.element_is_handle ||
        left.reference != right.reference)
        return false;
    // With either element absent the types are equal only when both are; this also keeps the last
    // line from dereferencing null.
    if (!left.element || !right.element) return !left.element && !right.element;
    return *left.element == *right.element;
}

} // namespace ZOQ::Compiler
