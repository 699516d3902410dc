#include "registry/object_type_text.h"

#include "registry/global_function_declaration.h"

#include <stdexcept>

namespace ZOQ::Compiler {

ApiParameter make_parameter(std::string_view text) {
    std::optional<ApiParameter> parameter = parse_parameter_declaration(text);
    if (!parameter) throw std::logic_error("malformed object-type parameter: " + std::string(text));
    return std::move(*parameter);
}

ApiFunction make_method(std::string_view declaration, std::string_view native_name, uint8_t marks) {
    std::optional<ApiFunction> parsed = parse_function_declaration(declaration);
    if (!parsed) throw std::logic_error("malformed object-type method: " + std::string(declaration));
    ApiFunction method = std::move(*parsed);
    method.native_name = native_name;
    method.kind = (marks & method_accessor) ? ApiFunction::property_accessor : ApiFunction::plain;
    method.variadic = (marks & method_variadic) != 0;
    return method;
}

ApiFunction make_method(const MethodText& text) { return make_method(text.declaration, text.native_name, text.marks); }

void append_methods(std::vector<ApiFunction>& methods, std::span<const MethodText> texts) {
    methods.reserve(methods.size() + texts.size());
    for (const MethodText& text : texts) methods.push_back(make_method(text));
}

ApiObjectType make_object_type(const TypeText& text, std::vector<ApiFunction> methods) {
    ApiObjectType type;
    type.name = text.name;
    if (!text.base.empty()) type.bases.emplace_back(text.base);
    for (std::string_view rest = text.fields; !rest.empty();) {
        size_t end = rest.find("; ");
        std::string_view field = rest.substr(0, end);
        size_t blank = field.rfind(' ');
        type.fields.push_back({std::string(field.substr(blank + 1)), std::string(field.substr(0, blank))});
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    type.methods.reserve(text.methods.size() + methods.size());
    append_methods(type.methods, text.methods);
    for (ApiFunction& method : methods) type.methods.push_back(std::move(method));
    type.reference_type = text.flags & type_reference;
    type.is_interface = text.flags & type_interface;
    type.value_type = text.flags & type_value;
    type.no_value_assign = text.flags & type_not_copyable;
    return type;
}

} // namespace ZOQ::Compiler
