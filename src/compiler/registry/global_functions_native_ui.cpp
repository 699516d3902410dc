#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_native_ui_rows(Rows& rows) {
    // Control types, control flags and event kinds as read-only properties.
    static constexpr std::string_view constants[] = {
        "BUTTON",        "CHECKBOX",      "INPUT",         "LIST",      "SLIDER",      "PROGRESS",
        "STATUS",        "LINK",          "KEYBOARD_AREA", "TAB_PANEL", "PANEL",       "CANVAS",
        "LABEL",         "CHOICE",        "RADIO",         "SPIN",      "TOGGLE",      "DATE",
        "TIME",          "IMAGE",         "GROUP",         "MULTILINE", "PASSWORD",    "READ_ONLY",
        "MULTISELECT",   "CHECKABLE",     "DEFAULT",       "CANCEL",    "GROUP_START", "EVENT_NONE",
        "EVENT_PRESSED", "EVENT_CHANGED", "EVENT_FOCUS",   "EVENT_KEY", "EVENT_CLOSE", "EVENT_CHARACTER",
    };
    int binding = 2201;
    for (std::string_view constant : constants)
        add_row(rows, "int get_NATIVE_UI_" + std::string(constant) + "()", "zoq_bind_" + std::to_string(binding++),
                property);
    add_bound_rows(
        rows,
        {
            {2237, "bool native_ui_available()"},
            {2238, "string native_ui_error()"},
            {2239, "string native_ui_engine()"},
            {2240, "int native_ui_window_create(const string&in title, int width = 0, int height = 0)"},
            {2241, "void native_ui_window_destroy(int window)"},
            {2242, "void native_ui_window_set_title(int window, const string&in title)"},
            {2243, "string native_ui_window_get_title(int window)"},
            {2244, "void native_ui_window_layout(int window)"},
            {2245, "int native_ui_window_create_ex(const string&in title, int width, int height, bool frame)"},
            {2246, "void native_ui_window_show(int window, bool shown)"},
            {2247, "bool native_ui_window_is_shown(int window)"},
            {2248, "void native_ui_window_clear(int window)"},
            {2249, "void native_ui_window_attach_to_game(int window)"},
            {2250, "void native_ui_raise_game_window()"},
            {2251, "void native_ui_window_forward_keys(int window, bool forward)"},
            {2252,
             "int native_ui_control_create(int window, int parent, int type, const string&in caption, int flags = 0)"},
            {2253, "void native_ui_control_destroy(int control)"},
            {2254, "int native_ui_control_type(int control)"},
            {2255, "void native_ui_set_caption(int control, const string&in caption)"},
            {2256, "string native_ui_get_caption(int control)"},
            {2257, "void native_ui_set_text(int control, const string&in text)"},
            {2258, "string native_ui_get_text(int control)"},
            {2259, "void native_ui_append_text(int control, const string&in text)"},
            {2260, "int native_ui_get_cursor(int control)"},
            {2261, "void native_ui_set_cursor(int control, int position)"},
            {2262, "void native_ui_select_text(int control, int start, int end)"},
            {2263, "string native_ui_get_selected_text(int control)"},
            {2264, "void native_ui_set_value(int control, double value)"},
            {2265, "double native_ui_get_value(int control)"},
            {2266, "void native_ui_set_range(int control, double minimum, double maximum, double step)"},
            {2267, "int native_ui_list_insert(int control, int index, const string&in text)"},
            {2268, "void native_ui_list_set(int control, int index, const string&in text)"},
            {2269, "void native_ui_list_remove(int control, int index)"},
            {2270, "void native_ui_list_clear(int control)"},
            {2271, "int native_ui_list_count(int control)"},
            {2272, "string native_ui_list_get(int control, int index)"},
            {2273, "int native_ui_list_get_index(int control)"},
            {2274, "void native_ui_list_set_index(int control, int index)"},
            {2275, "bool native_ui_list_is_selected(int control, int index)"},
            {2276, "void native_ui_list_set_selected(int control, int index, bool selected)"},
        });
}

} // namespace ZOQ::Compiler::global_rows
