/*
 * Decides how a script type can cross a host call by stripping its outer decoration and trying
 * checks in a fixed order: value names, ref, shared class handles, arrays, and last the bridge
 * table. A type that no check accepts is not callable. The answer depends on the shared class
 * names in the context, so these must be filled in first.
 */
#include "backend/host_glue/host_kinds.h"

#include "backend/host_glue/host_names.h"
#include "registry/bridge_tables.h"

namespace ZOQ::Compiler {
namespace {

std::string trim(std::string text) { return trimmed_text(text); }

// `text` without a final "@", trimmed; false when it has none.
bool without_handle(const std::string& text, std::string& base) {
    if (!text.ends_with("@")) return false;
    base = trim(text.substr(0, text.size() - 1));
    return true;
}

bool is_array_of_callable(const HostKindContext& context, std::string array) {
    std::string base;
    if (without_handle(array, base)) array = base;
    // Peels one array level per turn until an element is callable: "array<array<int>>@" has lost
    // its handle above, then gives "array<int>", then "int". A shared class counts only as a
    // handle.
    while (array.size() >= 3) {
        std::string element;
        if (array.ends_with("[]"))
            element = trim(array.substr(0, array.size() - 2));
        else if (array.size() >= 6 && array.starts_with("array<") && array.ends_with(">"))
            element = trim(array.substr(6, array.size() - 7));
        else
            return false;
        if (without_handle(element, base) && context.shared_class_names.contains(base)) return true;
        if (context.value_type_names.contains(element) || element == "dictionary@" || element == "any@") return true;
        // A handle on an inner array is dropped, so that "int[]@[]" goes on as "int[]".
        array = without_handle(element, base) ? base : element;
    }
    return false;
}

} // namespace

HostKind host_kind(const HostKindContext& context, const std::string& type) {
    std::string copy = type;
    std::string base = output_parameter_base(copy);
    // A type that is not an output comes back empty and is then used whole, while "int &out" goes
    // on as "int".
    if (base.empty()) base = type;
    std::string text = trim(base);
    if (text.size() >= 6 && text.starts_with("const ")) text = trim(text.substr(6));
    if (text.size() >= 4 && text.ends_with("&in")) text = trim(text.substr(0, text.size() - 3));
    if (context.value_type_names.contains(text)) return host_value;
    if (text == "ref@" || text == "ref") return host_reference;
    std::string handle_base;
    if (without_handle(text, handle_base) && context.shared_class_names.contains(handle_base))
        return host_shared_handle;
    if (is_array_of_callable(context, text)) return host_array;
    const std::string category = bridge_type_info(base);
    if (category == "object") return host_bridge_object;
    if (category == "value") return host_bridge_value;
    if (category == "array") return host_array;
    return host_not_callable;
}

} // namespace ZOQ::Compiler
