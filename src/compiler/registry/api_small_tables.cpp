/*
 * Each accessor takes a shared table from process_table and hands it to thread_view with a
 * thread_local cache and a lambda that rewrites one row in place. The view returned therefore
 * follows the calling thread's module namespaces.
 */
#include "registry/api_small_tables.h"

#include "registry/module_namespaces.h"
#include "registry/qualified_table.h"

namespace ZOQ::Compiler {

TableView<ApiFunction> api_funcdefs() {
    thread_local QualifiedTableCache<ApiFunction> cache;
    return thread_view(process_table<ApiFunction, build_api_funcdef_table>(), cache,
                       [](ApiFunction& row) { qualify_function_row(row, false); });
}

TableView<ApiConstant> api_global_properties() {
    thread_local QualifiedTableCache<ApiConstant> cache;
    return thread_view(process_table<ApiConstant, build_api_constant_table>(), cache, [](ApiConstant& row) {
        // Only the script-side texts are rewritten; native_name stays as built.
        row.name = qualify_api_name(row.name);
        row.declaration_type = qualify_identifiers(row.declaration_type);
    });
}

TableView<ApiEnum> api_enums() {
    thread_local QualifiedTableCache<ApiEnum> cache;
    return thread_view(process_table<ApiEnum, build_api_enum_table>(), cache,
                       [](ApiEnum& row) { row.name = qualify_api_name(row.name); });
}

} // namespace ZOQ::Compiler
