#include "registry/api_rows.h"
#include "registry/module_namespaces.h"

namespace ZOQ::Compiler {

void qualify_function_row(ApiFunction& row, bool is_method) {
    if (!is_method) row.name = qualify_api_name(row.name);
    row.return_type = qualify_identifiers(row.return_type);
    for (ApiParameter& parameter : row.parameters) {
        parameter.type = qualify_identifiers(parameter.type);
        parameter.default_value = qualify_identifiers(parameter.default_value);
    }
}

void qualify_object_type_row(ApiObjectType& row) {
    row.name = qualify_api_name(row.name);
    for (std::string& base : row.bases) base = qualify_identifiers(base);
    for (ApiField& field : row.fields) field.type = qualify_identifiers(field.type);
    for (ApiFunction& method : row.methods) qualify_function_row(method, true);
}

} // namespace ZOQ::Compiler
