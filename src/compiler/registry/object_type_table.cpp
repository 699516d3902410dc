#include "registry/object_type_table.h"

#include "registry/object_type_data.h"
#include "registry/object_type_families.h"
#include "registry/qualified_table.h"

#include <set>

namespace ZOQ::Compiler {
namespace {

void append_fixed_types(std::vector<ApiObjectType>& table, std::span<const TypeText> types) {
    for (const TypeText& type : types) table.push_back(make_object_type(type));
}

// Types written without the reference flag that the analysis must still hold
// by reference.
void mark_reference_types(std::vector<ApiObjectType>& table) {
    static const std::set<std::string, std::less<>> reference_type_names{
        "mutex",         "fast_mutex", "spinlock_mutex", "thread_event", "thread_pool", "network",
        "network_event", "process",    "pack_interface", "pack_file",    "library",     "library_function",
    };
    for (ApiObjectType& type : table)
        if (reference_type_names.contains(type.name)) type.reference_type = true;
}

} // namespace

std::vector<ApiObjectType> build_object_type_table() {
    std::vector<ApiObjectType> table;
    table.reserve(210);
    append_fixed_types(table, first_batch_types);
    append_stream_types(table);
    append_event_types(table);
    append_fixed_types(table, small_value_types);
    append_time_types(table);
    append_mail_types(table);
    append_random_types(table);
    append_atomic_types(table);
    append_fixed_types(table, bound_types);
    append_message_types(table);
    append_fixed_types(table, client_types);
    append_socket_types(table);
    append_fixed_types(table, late_types);
    mark_reference_types(table);
    return table;
}

namespace {

void fill_object_type_table(std::vector<ApiObjectType>& table) { table = build_object_type_table(); }

} // namespace

const std::vector<ApiObjectType>& static_object_type_table() {
    return process_table<ApiObjectType, fill_object_type_table>();
}

TableView<ApiObjectType> object_type_table() {
    thread_local QualifiedTableCache<ApiObjectType> cache;
    return thread_view(static_object_type_table(), cache, qualify_object_type_row);
}

} // namespace ZOQ::Compiler
