#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The desktop services the dialogs fall back to when zenity is missing:
// message boxes, one plain window, the event queue, an open-file dialog and
// opening a URL. The operations keep the shape of a desktop media library's
// calls (flags, button ids, callback contract) so that the dialogs can be
// written against them directly.

constexpr uint32_t message_box_buttons_left_to_right = 0x80;
constexpr uint32_t button_return_key_default = 0x1;
constexpr uint32_t button_escape_key_default = 0x2;

struct DesktopWindow; // opaque

struct MessageBoxButton {
    uint32_t flags = 0;
    int button_id = 0;
    std::string text;
};

struct MessageBoxRequest {
    uint32_t flags = 0;
    DesktopWindow* parent = nullptr;
    std::string title;
    std::string message;
    std::vector<MessageBoxButton> buttons;
};

// One filter of the open-file dialog; the pattern lists extensions separated
// by ";". A record of two null pointers ends an array of them.
struct DialogFileFilter {
    const char* name;
    const char* pattern;
};

// Called once when the open-file dialog closes, possibly on another thread:
// the chosen paths (null-terminated; its first entry null when the user
// cancelled) or null on an error, and the index of the filter in use.
using DialogFileCallback = void (*)(void* user_data, const char* const* file_list, int filter);

class DesktopFallback {
public:
    virtual ~DesktopFallback() = default;

    // True with the id of the pressed button; false when no box could be shown.
    virtual bool show_message_box(const MessageBoxRequest& request, int& button_id) = 0;
    virtual bool init_video() = 0;
    virtual void quit_video() = 0;
    virtual DesktopWindow* create_window(const std::string& title, int width, int height, uint32_t flags) = 0;
    virtual void set_window_title(DesktopWindow* window, const std::string& title) = 0;
    virtual void raise_window(DesktopWindow* window) = 0;
    virtual void destroy_window(DesktopWindow* window) = 0;
    virtual void pump_events() = 0;
    // Takes the next pending event off the queue; false when it is empty.
    virtual bool poll_event() = 0;
    virtual void show_open_file_dialog(DialogFileCallback callback, void* user_data, DesktopWindow* parent,
                                       const DialogFileFilter* filters, int filter_count, const char* default_location,
                                       bool allow_many) = 0;
    virtual bool open_url(const std::string& url) = 0;
    // The reason of the last failure on the calling thread.
    virtual std::string last_error() = 0;
};

// The process's fallback layer (the desktop one unless replaced).
DesktopFallback& desktop_fallback();

// Replaces the fallback layer (tests); null restores the desktop one.
void set_desktop_fallback(DesktopFallback* fallback);

} // namespace ZOQ::Compiler
