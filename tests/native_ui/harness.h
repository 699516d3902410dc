/* Shared helpers of the native UI test harness: the library's functions
 * looked up with dlsym, checks, pumping while outside tools run, and the
 * X11 close request. */
#ifndef NATIVE_UI_HARNESS_H
#define NATIVE_UI_HARNESS_H

#include <stddef.h>
#include <sys/types.h>

#include "zoq_native_ui.h"

#define NUI_FUNCTIONS(X)                                                                                               \
    X(available)                                                                                                       \
    X(error)                                                                                                           \
    X(engine)                                                                                                          \
    X(pump)                                                                                                            \
    X(next_event) X(window_create_ex) X(window_create) X(window_show) X(window_is_shown) X(window_clear)               \
        X(window_destroy) X(window_set_title) X(window_get_title) X(window_layout) X(window_forward_keys)              \
            X(set_dialog_parent) X(window_attach) X(control_create) X(control_destroy) X(control_type) X(set_caption)  \
                X(get_caption) X(set_text) X(get_text) X(append_text) X(get_cursor) X(set_cursor) X(select_text)       \
                    X(get_selected_text) X(set_value) X(get_value) X(set_range) X(list_insert) X(list_set)             \
                        X(list_remove) X(list_clear) X(list_count) X(list_get) X(list_get_index) X(list_set_index)     \
                            X(list_is_selected) X(list_set_selected) X(list_is_checked) X(list_set_checked)            \
                                X(set_enabled) X(is_enabled) X(set_visible) X(is_visible) X(set_read_only) X(focus)    \
                                    X(get_focus) X(set_colors) X(set_font) X(set_tooltip) X(canvas_clear)              \
                                        X(canvas_line) X(canvas_rectangle) X(canvas_ellipse) X(canvas_text)            \
                                            X(canvas_refresh) X(message_box) X(choice) X(input_box)

#define NUI_MEMBER(name) __typeof__(&zoq_nui_##name) name;
struct nui_api {
    NUI_FUNCTIONS(NUI_MEMBER)
};
#undef NUI_MEMBER

extern struct nui_api nui;

/* Loads every zoq_nui_ function; fails the run when one is missing. */
int load_library(const char* path);

extern int failures;
void check_at(int ok, const char* file, int line, const char* what);
void check_int_at(long long got, long long want, const char* file, int line, const char* what);
void check_str_at(const char* got, const char* want, const char* file, int line, const char* what);
#define CHECK(cond) check_at((cond) != 0, __FILE__, __LINE__, #cond)
#define CHECK_INT(got, want) check_int_at((got), (want), __FILE__, __LINE__, #got)
#define CHECK_STR(got, want) check_str_at((got), (want), __FILE__, __LINE__, #got)

/* Runs a shell command while pumping; returns its exit status and its
 * standard output (cut to `size`). */
int run_pumping(const char* command, char* output, size_t size);
/* Starts a shell command in the background, e.g. to answer a modal dialog. */
pid_t spawn(const char* command);
void finish(pid_t child);

/* Pumps until an event of `window` (0: any) arrives or a few seconds pass;
 * returns its kind, 0 when none came. */
int wait_event(int window, int* control, int* value);
/* Pumps for a few rounds (the X server has sent what it will by then);
 * settle also drops every queued event. */
void pump_a_while(void);
void settle(void);

/* Shell commands that set $w to the X11 id of the visible top-level window
 * titled exactly `title`, failing when none comes up. */
void window_search_command(char* command, size_t size, const char* title);
/* The X11 id of the visible top-level window titled exactly `title`. */
unsigned long window_xid(const char* title);
void focus_window(unsigned long xid);
/* Gives the window the focus and types the xdotool key names in `keys`. */
void press_keys(unsigned long xid, const char* keys);
/* Asks the window to close, as the window manager's close box does. */
int send_close_request(unsigned long xid);
/* The command that runs this harness, for helper steps inside scripts. */
const char* harness_path(void);

#endif
