#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_window_rows(Rows& rows) {
    add_bound_rows(
        rows,
        {
            {2349, "bool sdl_set_hint(const string&in hint, const string&in value, int priority = SDL_HINT_NORMAL)"},
            {2350, "string sdl_get_hint(const string&in hint)"},
            {2351,
             "int message_box(const string& in title, const string& in message, string[]@ buttons, uint flags = 0)"},
            {2352, "int alert(const string &in title, const string &in text, bool can_cancel = false, uint flags = 0)"},
            {2353,
             "int question(const string& in title, const string& in text, bool can_cancel = false, uint flags = 0)"},
            {2354, "string clipboard_get_text()"},
            {2355, "bool clipboard_set_text(const string& in text)"},
            {2356, "bool clipboard_set_raw_text(const string& in text)"},
            {2357, "string open_file_dialog(const string &in filters = \"\", const string&in default_location = \"\")"},
            {2358, "string save_file_dialog(const string &in filters = \"\", const string&in default_location = \"\")"},
            {2359, "string select_folder_dialog(const string&in default_location = \"\")"},
            {2360, "bool urlopen(const string &in url)"},
            {2361, "string input_box(const string& in title, const string& in caption, const string& in default_value "
                   "= '', uint64 flags = 0)"},
            {2362, "bool info_box(const string& in title, const string& in caption, const string& in text, uint64 "
                   "flags = 0)"},
            {2363, "void next_keyboard_layout()"},
            {2364, "bool set_application_name(const string& in name)"},
            {2365, "game_window@ show_window(const string& in title, uint flags = 0)"},
            {2366, "bool destroy_window()"},
            {2367, "bool hide_window()"},
            {2368, "bool focus_window()"},
            {2369, "bool is_window_active()"},
            {2370, "bool is_window_hidden()"},
            {2371, "bool set_window_fullscreen(bool fullscreen)"},
            {2372, "int get_window_width()"},
            {2373, "int get_window_height()"},
            {2374, "string get_window_text()"},
            {2375, "game_window@+ get_window()", property},
            {2376, "uint64 get_window_os_handle()"},
            {2377, "void refresh_window()"},
            {2379, "uint64 idle_ticks()"},
            {2384, "int get_last_error()"},
        });
}

} // namespace ZOQ::Compiler::global_rows
