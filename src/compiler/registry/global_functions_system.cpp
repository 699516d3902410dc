#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_fingerprint_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"string generate_system_fingerprint(const string&in application_id = \"\")"},
                 {"string generate_system_fingerprint_legacy1(const string&in application_id = \"\")"},
             });
}

void add_system_directory_rows(Rows& rows) {
    static constexpr TypedName properties[] = {
        {"string", "DIRECTORY_HOME"},
        {"string", "DIRECTORY_COMMON_APPDATA"},
        {"string", "DIRECTORY_LOCAL_APPDATA"},
        {"uint", "PROCESSOR_COUNT"},
    };
    for (TypedName property : properties) add_twin_row(rows, property);
    for (TypedName property : properties) add_getter_row(rows, property, global_rows::property);
}

void add_platform_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq, {{"string[]@ get_preferred_locales()"}});
    static constexpr TypedName properties[] = {
        {"string", "system_node_id"},          {"string", "system_node_name"},    {"string", "PLATFORM"},
        {"string", "PLATFORM_DISPLAY_NAME"},   {"string", "PLATFORM_VERSION"},    {"string", "PLATFORM_ARCHITECTURE"},
        {"bool", "system_is_windows"},         {"bool", "system_is_unix"},        {"string", "ZOQ_VERSION"},
        {"string", "ZOQ_VERSION_TYPE"},        {"int", "ZOQ_VERSION_MAJOR"},      {"int", "ZOQ_VERSION_MINOR"},
        {"int", "ZOQ_VERSION_PATCH"},          {"string", "SCRIPT_EXECUTABLE"},   {"bool", "SCRIPT_COMPILED"},
        {"string", "SCRIPT_MAIN_PATH"},        {"string", "SCRIPT_CURRENT_FILE"}, {"int", "SCRIPT_CURRENT_LINE"},
        {"string", "SCRIPT_CURRENT_FUNCTION"},
    };
    for (TypedName property : properties) {
        add_getter_row(rows, property, global_rows::property);
        add_twin_row(rows, property);
    }
}

void add_power_rows(Rows& rows) {
    add_bound_rows(rows, {
                             {2185, "system_power_state system_power_info(int&out seconds, int&out percent)"},
                         });
}

void add_device_kind_rows(Rows& rows) {
    add_bound_rows(rows, {
                             {2188, "string get_DIRECTORY_APPDATA()", property},
                             {2189, "string get_DIRECTORY_TEMP()", property},
                             {2190, "bool get_system_is_mobile()", property},
                             {2191, "bool get_system_is_tablet()", property},
                             {2192, "bool get_system_is_chromebook()", property},
                             {2193, "bool get_system_is_DeX_mode()", property},
                         });
}

} // namespace ZOQ::Compiler::global_rows
