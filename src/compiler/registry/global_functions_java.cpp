#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_java_rows(Rows& rows) {
    add_bound_rows(rows, {
                             {2170, "bool java_available()"},
                             {2171, "java_object@ java_find_class(const string&in name)"},
                             {2172, "java_object@ java_new_object(const string&in class_name, const string&in "
                                    "signature, java_arguments@ arguments = null)"},
                             {2173, "java_object@ java_new_array(const string&in element_type, int length)"},
                             {2174, "java_object@ java_byte_array(const string&in bytes)"},
                             {2175, "java_object@ java_string(const string&in text)"},
                             {2176, "java_object@ java_activity()"},
                             {2177, "java_object@ java_context()"},
                             {2178, "java_object@ java_null()"},
                         });
}

void add_android_rows(Rows& rows) {
    add_bound_rows(rows, {
                             {2194, "int get_ANDROID_SDK_VERSION()", property},
                             {2195, "void android_send_back_button()"},
                             {2196, "bool android_show_toast(const string&in message, int duration, int gravity = -1, "
                                    "int x_offset = 0, int y_offset = 0)"},
                         });
}

} // namespace ZOQ::Compiler::global_rows
