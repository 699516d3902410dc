#include "registry/object_type_data.h"
#include "registry/object_type_families.h"

namespace ZOQ::Compiler {
namespace {

std::string bound(int number) { return "zoq_bind_" + std::to_string(number); }

void append_numbered(std::vector<ApiFunction>& methods, std::span<const MethodText> rows, int first) {
    for (const MethodText& row : rows) methods.push_back(make_method(row.declaration, bound(first++), row.marks));
}

// The first native number of each type's collection rows and, for the two
// HTTP messages, of their message rows.
constexpr std::pair<int, int> message_numbers[] = {{445, 0}, {460, 0}, {487, 502}, {535, 550}};

} // namespace

void append_message_types(std::vector<ApiObjectType>& table) {
    for (size_t i = 0; i < std::size(message_types); ++i) {
        const TypeText& text = message_types[i];
        const std::string name(text.name);
        auto [collection, message] = message_numbers[i];
        std::vector<ApiFunction> methods{
            make_method("void " + name + "()", bound(collection)),
            make_method("void " + name + "(const " + name + "&in a0)", bound(collection + 1)),
        };
        append_numbered(methods, collection_rows, collection + 2);
        if (message) append_numbered(methods, message_rows, message);
        append_methods(methods, text.methods);
        table.push_back(make_object_type({text.name, text.base, text.fields, text.flags, {}}, std::move(methods)));
    }
}

void append_socket_types(std::vector<ApiObjectType>& table) {
    constexpr int first_numbers[] = {643, 691, 753, 813, 879, 936};
    for (size_t i = 0; i < std::size(socket_types); ++i) {
        const TypeText& text = socket_types[i];
        const std::string name(text.name);
        const bool base_socket = name == "socket";
        const int first = first_numbers[i];
        std::vector<ApiFunction> methods{
            make_method("void " + name + "()", bound(first)),
            make_method("void " + name + "(const socket&in sock)", bound(first + 1)),
        };
        if (!base_socket)
            methods.push_back(make_method("void " + name + "(const " + name + "&in sock)", bound(first + 2)));
        const int compare = first + (base_socket ? 2 : 4);
        for (const OffsetMethodText& row : socket_shared_rows) {
            std::string declaration =
                row.offset == 0 ? "int opCmp(const " + name + "&in a0)" : std::string(row.declaration);
            methods.push_back(make_method(declaration, bound(compare + row.offset), row.marks));
        }
        // The type's own numbered rows, the shared named rows, its own named rows.
        size_t named = 0;
        while (named < text.methods.size() && !text.methods[named].native_name.starts_with("zoq_bind_sdk_")) ++named;
        append_methods(methods, text.methods.first(named));
        append_methods(methods, socket_named_rows);
        append_methods(methods, text.methods.subspan(named));
        table.push_back(make_object_type({text.name, text.base, text.fields, text.flags, {}}, std::move(methods)));
    }
}

} // namespace ZOQ::Compiler
