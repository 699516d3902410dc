#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_sdk_rows(Rows& rows) {
    add_rows(rows, NativeForm::sdk,
             {
                 {"graphic@ load_bmp(const string&in file, const pack_interface@ pack_file)"},
                 {"graphic@ load_png(const string&in file, const pack_interface@ pack_file)"},
                 {"graphic@ load_surface(const string&in file, const pack_interface@ pack_file)"},
                 {"touch_finger[]@ query_touch_device(uint64 device_id = 0)"},
                 {"float get_MOUSE_X()", {}, property},
                 {"float get_MOUSE_Y()", {}, property},
                 {"float get_MOUSE_Z()", {}, property},
                 {"float get_MOUSE_ABSOLUTE_X()", {}, property},
                 {"float get_MOUSE_ABSOLUTE_Y()", {}, property},
                 {"float get_MOUSE_ABSOLUTE_Z()", {}, property},
                 {"java_object@ java_proxy(const string&in interface_name, java_proxy_callback@ handler)"},
                 {"void java_run_on_ui_thread(java_ui_callback@ callback, bool wait = true)"},
                 {"void java_set_subclass_handler(const string&in class_name, java_subclass_callback@ handler)"},
                 {"java_object@ java_subclass_default()"},
                 {"system_power_state system_power_info()"},
                 {"system_power_state system_power_info(int&out seconds)"},
                 {"bool android_request_permission(const string&in permission, android_permission_request_callback@ "
                  "callback = null, const string&in callback_data = \"\")"},
                 {"string url_request(const string&in method, const string&in url, const string&in data = \"\", "
                  "http_response&out response = void)"},
                 {"string url_get(const string&in url, http_response&out response = void)"},
                 {"string url_post(const string&in url, const string&in data, http_response&out response = void)"},
                 {"aabb aabb_create_from_triangle(const vector[]@ points)"},
                 {"physics_height_field@ physics_height_field_create(int nb_columns, int nb_rows, float[]@ "
                  "height_data, float integer_height_scale = 1.0f)"},
                 {"physics_height_field@ physics_height_field_create(int nb_columns, int nb_rows, int[]@ height_data, "
                  "float integer_height_scale = 1.0f)"},
                 {"physics_height_field@ physics_height_field_create(int nb_columns, int nb_rows, double[]@ "
                  "height_data, float integer_height_scale = 1.0f)"},
                 {"void physics_world_destroy(physics_world& world)"},
                 {"void wait(int ms)"},
                 {"bool is_console_available()"},
             });
}

} // namespace ZOQ::Compiler::global_rows
