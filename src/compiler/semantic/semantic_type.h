#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ZOQ::Compiler {

// How a parameter is passed: none, "&in", "&out", "&inout" (also a bare "&").
enum ReferenceMode : int32_t {
    reference_none = 0,
    reference_in = 1,
    reference_out = 2,
    reference_inout = 3,
};

// A resolved type. Copies share the element type.
struct SemanticType {
    std::string text; // the resolved text, trimmed
    std::string name; // base name; of the innermost type for handles and arrays
    bool is_const = false;
    bool is_handle = false;
    bool is_array = false;
    bool element_is_handle = false;
    int32_t reference = reference_none;
    std::shared_ptr<SemanticType> element; // arrays, and handles of arrays
};

// Reads a type text in C++ spelling ("const zoq_handle<Foo>&in") or script
// spelling ("const Foo@&in"), or a mixture. Never fails: a text it cannot
// take apart is a plain type of that name. While an analysis runs, names are
// looked up in its model from the current scope.
SemanticType resolve_type_text(const std::string& text);

// True with `inner` set when `text` is exactly wrapper<inner> with balanced
// angle brackets inside.
bool strip_template_wrapper(const std::string& text, const std::string& wrapper, std::string& inner);

// A weakref<T> or const_weakref<T> value, which a handle type written with "@" names too.
bool is_weak_reference_value(const SemanticType& type);

} // namespace ZOQ::Compiler
