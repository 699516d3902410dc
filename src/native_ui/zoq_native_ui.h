/* C interface of libzoq_native_ui: native windows, controls, canvases,
 * modal dialogs and an event queue for compiled Linux games.
 *
 * Windows and controls are named by positive ids; 0 means none or failure.
 * Strings are UTF-8 both ways and a null string argument counts as "".
 * Returned strings belong to the library: each stays valid until the next
 * string-returning call on the same thread. Colours are 0xRRGGBB. */
#ifndef ZOQ_NATIVE_UI_H
#define ZOQ_NATIVE_UI_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef _WIN32
#define ZOQ_NUI_API
#else
/* With GCC or Clang this keeps the marked functions exported even when the library is built with
   hidden visibility as the default. Under _WIN32 the macro expands to nothing. */
#define ZOQ_NUI_API __attribute__((visibility("default")))
#endif

/* These numbers are compiled into each caller as plain integers, so changing one breaks programs
   already built against this header. New events need new numbers. */
enum {
    NATIVE_UI_EVENT_NONE = 0,
    NATIVE_UI_EVENT_PRESSED = 1,
    NATIVE_UI_EVENT_CHANGED = 2,
    NATIVE_UI_EVENT_FOCUS = 3,
    NATIVE_UI_EVENT_KEY = 4,
    NATIVE_UI_EVENT_CLOSE = 5,
    NATIVE_UI_EVENT_CHARACTER = 6
};

/* The enum is unnamed and zoq_nui_control_create takes the type as a plain int, so the compiler
   will not catch a flag passed in its place. Numbering starts at 1, which leaves 0 outside the
   list of types. */
enum {
    NATIVE_UI_BUTTON = 1,
    NATIVE_UI_CHECKBOX = 2,
    NATIVE_UI_INPUT = 3,
    NATIVE_UI_LIST = 4,
    NATIVE_UI_SLIDER = 5,
    NATIVE_UI_PROGRESS = 6,
    NATIVE_UI_STATUS = 7,
    NATIVE_UI_LINK = 8,
    NATIVE_UI_KEYBOARD_AREA = 9,
    NATIVE_UI_TAB_PANEL = 10,
    NATIVE_UI_PANEL = 11,
    NATIVE_UI_CANVAS = 12,
    NATIVE_UI_LABEL = 13,
    NATIVE_UI_CHOICE = 14,
    NATIVE_UI_RADIO = 15,
    NATIVE_UI_SPIN = 16,
    NATIVE_UI_TOGGLE = 17,
    NATIVE_UI_DATE = 18,
    NATIVE_UI_TIME = 19,
    NATIVE_UI_IMAGE = 20,
    NATIVE_UI_GROUP = 21
};

/* Each value is a separate bit, so options are combined with OR: NATIVE_UI_MULTILINE |
   NATIVE_UI_READ_ONLY is 1 | 4 = 5. A new option must take an unused power of two, the next being
   256. */
enum {
    NATIVE_UI_MULTILINE = 1,
    NATIVE_UI_PASSWORD = 2,
    NATIVE_UI_READ_ONLY = 4,
    NATIVE_UI_MULTISELECT = 8,
    NATIVE_UI_CHECKABLE = 16,
    NATIVE_UI_DEFAULT = 32,
    NATIVE_UI_CANCEL = 64,
    NATIVE_UI_GROUP_START = 128
};

/* start-up, strings and the event queue */
ZOQ_NUI_API int zoq_nui_available(void);
/* This call also returns a string, so it ends the life of any text fetched earlier on the same
   thread. Copy that text before asking for the error. */
ZOQ_NUI_API const char* zoq_nui_error(void);
ZOQ_NUI_API const char* zoq_nui_engine(void);
ZOQ_NUI_API void zoq_nui_pump(void);
ZOQ_NUI_API int zoq_nui_next_event(int window, int* control, int* value);

/* windows */
ZOQ_NUI_API int zoq_nui_window_create_ex(const char* title, int width, int height, int frame);
/* C has no overloading, so the form without a frame argument needs a name of its own beside
   zoq_nui_window_create_ex. */
ZOQ_NUI_API int zoq_nui_window_create(const char* title, int width, int height);
ZOQ_NUI_API void zoq_nui_window_show(int window, int show);
ZOQ_NUI_API int zoq_nui_window_is_shown(int window);
ZOQ_NUI_API void zoq_nui_window_clear(int window);
ZOQ_NUI_API void zoq_nui_window_destroy(int window);
ZOQ_NUI_API void zoq_nui_window_set_title(int window, const char* title);
ZOQ_NUI_API const char* zoq_nui_window_get_title(int window);
ZOQ_NUI_API void zoq_nui_window_layout(int window);
ZOQ_NUI_API void zoq_nui_window_forward_keys(int window, int on);
/* Takes a pointer handle, not one of the library's window ids. The modal dialog functions below
   have no parent parameter, so a parent has to be set here beforehand. */
ZOQ_NUI_API void zoq_nui_set_dialog_parent(void* handle);
ZOQ_NUI_API void zoq_nui_window_attach(int window);

/* controls */
ZOQ_NUI_API int zoq_nui_control_create(int window, int parent, int type, const char* caption, unsigned flags);
ZOQ_NUI_API void zoq_nui_control_destroy(int control);
ZOQ_NUI_API int zoq_nui_control_type(int control);

/* control operations */
ZOQ_NUI_API void zoq_nui_set_caption(int control, const char* caption);
ZOQ_NUI_API const char* zoq_nui_get_caption(int control);
ZOQ_NUI_API void zoq_nui_set_text(int control, const char* text);
/* Two results cannot be compared directly: fetching the text of a second control ends the life of
   the first pointer. Copy the first string, then make the second call. */
ZOQ_NUI_API const char* zoq_nui_get_text(int control);
ZOQ_NUI_API void zoq_nui_append_text(int control, const char* text);
ZOQ_NUI_API int zoq_nui_get_cursor(int control);
ZOQ_NUI_API void zoq_nui_set_cursor(int control, int position);
ZOQ_NUI_API void zoq_nui_select_text(int control, int from, int to);
ZOQ_NUI_API const char* zoq_nui_get_selected_text(int control);
ZOQ_NUI_API void zoq_nui_set_value(int control, double value);
ZOQ_NUI_API double zoq_nui_get_value(int control);
ZOQ_NUI_API void zoq_nui_set_range(int control, double minimum, double maximum, double step);
ZOQ_NUI_API int zoq_nui_list_insert(int control, int index, const char* text);
ZOQ_NUI_API void zoq_nui_list_set(int control, int index, const char* text);
ZOQ_NUI_API void zoq_nui_list_remove(int control, int index);
ZOQ_NUI_API void zoq_nui_list_clear(int control);
ZOQ_NUI_API int zoq_nui_list_count(int control);
ZOQ_NUI_API const char* zoq_nui_list_get(int control, int index);
ZOQ_NUI_API int zoq_nui_list_get_index(int control);
ZOQ_NUI_API void zoq_nui_list_set_index(int control, int index);
/* zoq_nui_list_get_index can name just one row, so the state of a list with several selected rows
   has to be asked for one index at a time. */
ZOQ_NUI_API int zoq_nui_list_is_selected(int control, int index);
ZOQ_NUI_API void zoq_nui_list_set_selected(int control, int index, int selected);
ZOQ_NUI_API int zoq_nui_list_is_checked(int control, int index);
ZOQ_NUI_API void zoq_nui_list_set_checked(int control, int index, int checked);
ZOQ_NUI_API void zoq_nui_set_enabled(int control, int enabled);
ZOQ_NUI_API int zoq_nui_is_enabled(int control);
ZOQ_NUI_API void zoq_nui_set_visible(int control, int visible);
ZOQ_NUI_API int zoq_nui_is_visible(int control);
ZOQ_NUI_API void zoq_nui_set_read_only(int control, int read_only);
ZOQ_NUI_API void zoq_nui_focus(int control);
/* Takes a window id but returns a control id, with 0 when there is none. */
ZOQ_NUI_API int zoq_nui_get_focus(int window);
/* Both colours are passed as one packed integer each: 0xFF8000 means red 255, green 128 and blue
   0. */
ZOQ_NUI_API void zoq_nui_set_colors(int control, int foreground, int background);
ZOQ_NUI_API void zoq_nui_set_font(int control, int point_size, int bold);
ZOQ_NUI_API void zoq_nui_set_tooltip(int control, const char* text);

/* canvas */
ZOQ_NUI_API void zoq_nui_canvas_clear(int canvas, int colour);
/* Takes two end points, unlike the rectangle and ellipse calls, which take a position and a size.
   A horizontal span from 10 to 30 is x1 = 10, x2 = 30 here, but x = 10, width = 20 there. */
ZOQ_NUI_API void zoq_nui_canvas_line(int canvas, int x1, int y1, int x2, int y2, int colour, int width);
ZOQ_NUI_API void zoq_nui_canvas_rectangle(int canvas, int x, int y, int width, int height, int colour, int filled);
ZOQ_NUI_API void zoq_nui_canvas_ellipse(int canvas, int x, int y, int width, int height, int colour, int filled);
ZOQ_NUI_API void zoq_nui_canvas_text(int canvas, int x, int y, const char* text, int colour, int size);
ZOQ_NUI_API void zoq_nui_canvas_refresh(int canvas);

/* modal dialogs */
ZOQ_NUI_API int zoq_nui_message_box(const char* title, const char* text, int buttons, int icon);
ZOQ_NUI_API int zoq_nui_choice(const char* title, const char* text, const char* labels, int default_button,
                               int close_result, int icon);
/* The int result leaves no room for the text, so it comes back through text_out as a pointer to
   const characters. The caller copies what it wants to keep and does not free it. */
ZOQ_NUI_API int zoq_nui_input_box(const char* title, const char* prompt, const char* default_text, int password,
                                  const char** text_out);

#ifdef __cplusplus
}
#endif

#endif
