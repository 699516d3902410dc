#pragma once

// Shared state of the library: the lazy wxWidgets start, the id counter, the
// window and control registries, the event queue and the returned strings.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <wx/wx.h>

#include "canvas_command.h"
#include "zoq_native_ui.h"

namespace ZOQ::NativeUi {

struct native_ui_event {
    int32_t window;
    int32_t control;
    uint32_t kind;
    int32_t value;
};

struct window_record {
    wxTopLevelWindow* window = nullptr;
    wxPanel* content_panel = nullptr;
    wxBoxSizer* content_sizer = nullptr;
    bool forward_keys = false;
};

struct control_record {
    int32_t window_id = 0;
    int32_t type = 0;
    uint32_t flags = 0;
    wxWindow* control = nullptr;
    wxStaticText* caption_label = nullptr;
    wxSizer* parent_sizer = nullptr;
    wxSizer* own_sizer = nullptr; // containers: holds their children
    double minimum = 0;
    double maximum = 100;
    double step = 1;
    std::vector<canvas_command> canvas_commands;
    std::string caption;
};

// Ordered by id: several operations search them in ascending id order.
std::map<int, window_record>& window_registry();
std::map<int, control_record>& control_registry();
std::deque<native_ui_event>& event_queue();

// Starts wxWidgets on first use; false for good when that failed.
bool ensure_started();
int take_id();
void set_error_text(const char* text);

window_record* find_window(int id);
control_record* find_control(int id);
void push_event(int window, int control, uint32_t kind, int value);

// Copies into the calling thread's result buffer and returns its characters.
const char* return_string(const std::string& text);
const char* return_string(const wxString& text);
wxString from_utf8(const char* text);
std::string to_utf8(const wxString& text);
wxColour colour_of(int rgb);

// Whether `window` is `ancestor` or lies inside it.
bool is_within(const wxWindow* window, const wxWindow* ancestor);

} // namespace ZOQ::NativeUi
