#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_native_ui_control_rows(Rows& rows) {
    add_bound_rows(
        rows,
        {
            {2277, "bool native_ui_list_is_checked(int control, int index)"},
            {2278, "void native_ui_list_set_checked(int control, int index, bool checked)"},
            {2279, "void native_ui_set_enabled(int control, bool enabled)"},
            {2280, "bool native_ui_is_enabled(int control)"},
            {2281, "void native_ui_set_visible(int control, bool visible)"},
            {2282, "bool native_ui_is_visible(int control)"},
            {2283, "void native_ui_set_read_only(int control, bool read_only)"},
            {2284, "void native_ui_focus(int control)"},
            {2285, "int native_ui_get_focus(int window)"},
            {2286, "void native_ui_set_colors(int control, uint foreground, uint background)"},
            {2287, "void native_ui_set_font(int control, int size, bool bold = false)"},
            {2288, "void native_ui_set_tooltip(int control, const string&in text)"},
            {2289, "void native_ui_canvas_clear(int canvas, uint color)"},
            {2290, "void native_ui_canvas_line(int canvas, int x1, int y1, int x2, int y2, uint color, int width = 1)"},
            {2291, "void native_ui_canvas_rectangle(int canvas, int x, int y, int width, int height, uint color, bool "
                   "filled = false)"},
            {2292, "void native_ui_canvas_ellipse(int canvas, int x, int y, int width, int height, uint color, bool "
                   "filled = false)"},
            {2293,
             "void native_ui_canvas_text(int canvas, int x, int y, const string&in text, uint color, int size = 0)"},
            {2294, "void native_ui_canvas_refresh(int canvas)"},
            {2295, "void native_ui_pump()"},
            {2296, "int native_ui_next_event(int window, int&out control, int&out detail)"},
            {2297,
             "int native_ui_message_box(const string&in title, const string&in text, int buttons = 0, int icon = 0)"},
            {2298, "int native_ui_choice(const string&in title, const string&in text, const string&in buttons, int "
                   "default_button = 1, int cancel_button = 0, int icon = 0)"},
            {2299, "string native_ui_input_box(const string&in title, const string&in caption, const string&in "
                   "default_text, bool password, bool&out accepted)"},
        });
}

} // namespace ZOQ::Compiler::global_rows
