#include "registry/global_function_rows.h"

#include "base/ascii_case.h"
#include "registry/global_function_declaration.h"

#include <stdexcept>

namespace ZOQ::Compiler::global_rows {

std::string native_name(NativeForm form, std::string_view script_name) {
    switch (form) {
    case NativeForm::zoq:
        return "zoq_" + std::string(script_name);
    case NativeForm::script_name:
        return std::string(script_name);
    case NativeForm::zoq_lower:
        return "zoq_" + lower_ascii(script_name);
    case NativeForm::sdk:
        return "zoq_bind_sdk_" + std::string(script_name);
    case NativeForm::vusk:
        return "zoq_vusk_" + std::string(script_name);
    }
    return std::string(script_name);
}

void add_row(Rows& rows, std::string_view declaration, std::string native_name, uint8_t flags) {
    std::optional<ApiFunction> row = parse_function_declaration(declaration);
    if (!row) throw std::logic_error("malformed global function declaration: " + std::string(declaration));
    row->native_name = std::move(native_name);
    row->kind = (flags & property) ? ApiFunction::property_accessor : ApiFunction::plain;
    row->variadic = (flags & variadic) != 0;
    rows.push_back(std::move(*row));
}

void add_rows(Rows& rows, NativeForm form, std::initializer_list<RowText> texts) {
    for (const RowText& text : texts) {
        if (!text.native_name.empty()) {
            add_row(rows, text.declaration, std::string(text.native_name), text.flags);
            continue;
        }
        add_row(rows, text.declaration, {}, text.flags);
        rows.back().native_name = native_name(form, rows.back().name);
    }
}

void add_bound_rows(Rows& rows, std::initializer_list<BoundRowText> texts) {
    for (const BoundRowText& text : texts)
        add_row(rows, text.declaration, "zoq_bind_" + std::to_string(text.binding), text.flags);
}

void add_expanded_rows(Rows& rows, NativeForm form, std::string_view word,
                       std::initializer_list<std::string_view> templates) {
    for (std::string_view text : templates) {
        std::string declaration;
        for (char c : text) {
            if (c == '$')
                declaration += word;
            else
                declaration += c;
        }
        add_row(rows, declaration, {});
        rows.back().native_name = native_name(form, rows.back().name);
    }
}

void add_getter_row(Rows& rows, TypedName property, uint8_t flags) {
    std::string name(property.name);
    add_row(rows, std::string(property.type) + " get_" + name + "()", "zoq_get_" + lower_ascii(name), flags);
}

void add_twin_row(Rows& rows, TypedName property) {
    std::string name(property.name);
    add_row(rows, std::string(property.type) + " " + name + "()", "zoq_get_" + lower_ascii(name));
}

} // namespace ZOQ::Compiler::global_rows
