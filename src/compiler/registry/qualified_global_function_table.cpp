#include "registry/api_rows.h"
#include "registry/qualified_table.h"

namespace ZOQ::Compiler {

TableView<ApiFunction> qualified_global_function_table() {
    thread_local QualifiedTableCache<ApiFunction> cache;
    return thread_view(global_function_table(), cache, [](ApiFunction& row) { qualify_function_row(row, false); });
}

} // namespace ZOQ::Compiler
