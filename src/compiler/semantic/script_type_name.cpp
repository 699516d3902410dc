/*
 * Writes a resolved type back as script text, innermost element first and then outwards, and takes
 * an array type apart into its element.
 */
#include "semantic/script_type_name.h"

#include "registry/compiler_options.h"
#include "semantic/scoped_lookup.h"

namespace ZOQ::Compiler {
namespace {

std::string spelling_without_const(const SemanticType& type) {
    std::string text;
    if (type.is_array) {
        // Elements are spelled without their const, since resolving an array lifts it to the outer
        // type: "const Foo@[]" gives "Foo@", then "Foo@[]", and the caller puts "const " in front.
        const std::string element = type.element ? spelling_without_const(*type.element)
                                                 : unqualified_name(type.name) + (type.element_is_handle ? "@" : "");
        text = compiler_options().expand_default_array_to_template ? "array<" + element + ">" : element + "[]";
    } else {
        text = unqualified_name(type.name);
    }
    if (type.is_handle) text += "@";
    return text;
}

} // namespace

std::string script_type_name(const SemanticType& type) {
    static const char* const references[] = {"", "&in", "&out", "&inout"};
    std::string text = (type.is_const ? "const " : "") + spelling_without_const(type);
    // The mode indexes the table above, so a value outside it adds no suffix.
    if (type.reference >= reference_in && type.reference <= reference_inout) text += references[type.reference];
    return text;
}

SemanticType element_type(const SemanticType& type) {
    if (type.is_array && type.element) return *type.element;
    // Without an element record the copy keeps name, const and handle flag.
    SemanticType copy = type;
    copy.is_array = false;
    return copy;
}

} // namespace ZOQ::Compiler
