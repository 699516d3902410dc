// Top-level windows: creation, the close and key handlers, clearing and
// destruction, and the link to the game window.

#include <algorithm>

#include <wx/listbox.h>
#include <wx/tglbtn.h>

#include "core.h"
#include "game_key_code.h"
#include "transient.h"

namespace ZOQ::NativeUi {

namespace {

constexpr long frame_style = wxDEFAULT_FRAME_STYLE;
// Adds a resizable border, which the default dialog style lacks.
constexpr long dialog_style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER;

bool is_enter(int key) { return key == WXK_RETURN || key == WXK_NUMPAD_ENTER; }

// The first list control (ascending id) whose widget is `focused`.
std::pair<int, wxListBox*> focused_list(const wxWindow* focused) {
    for (auto& [id, record] : control_registry()) {
        if (record.control == focused && record.type == NATIVE_UI_LIST)
            return {id, dynamic_cast<wxListBox*>(record.control)};
    }
    return {0, nullptr};
}

// Enter on a list presses it; Up on its first item and Down on its last
// report the boundary. Returns whether the key was consumed.
bool handle_list_key(int window, int list_id, wxListBox* list, int key) {
    if (is_enter(key)) {
        push_event(window, list_id, NATIVE_UI_EVENT_PRESSED, 0);
        return true;
    }
    const int count = static_cast<int>(list->GetCount());
    // Lists that allow several selections have no single current item, so they report no boundary;
    // nor does an empty list.
    if (list->HasMultipleSelection() || count == 0) return false;
    const int selection = list->GetSelection();
    // The value 1 stands for the top and 2 for the bottom. No selection (-1) counts as being at
    // the top, and in a list with one selected item both keys report.
    if (key == WXK_UP && selection <= 0) push_event(window, list_id, NATIVE_UI_EVENT_KEY, 1);
    if (key == WXK_DOWN && selection == count - 1) push_event(window, list_id, NATIVE_UI_EVENT_KEY, 2);
    // The key is still passed on, so the list moves its selection as usual.
    return false;
}

// Enter presses the DEFAULT button and Escape the CANCEL button of a frame
// window; Escape without one asks to close it. Returns whether consumed.
bool handle_frame_key(int window, const wxWindow* focused, int key) {
    // These controls have their own use for Enter, so the key is left to them.
    if (is_enter(key) && (dynamic_cast<const wxButton*>(focused) || dynamic_cast<const wxToggleButton*>(focused) ||
                          dynamic_cast<const wxTextCtrl*>(focused)))
        return false;
    const uint32_t wanted = is_enter(key) ? NATIVE_UI_DEFAULT : NATIVE_UI_CANCEL;
    // The registry is ordered by id, so the button created first wins if several carry the flag.
    for (auto& [id, record] : control_registry()) {
        if (record.window_id == window && record.type == NATIVE_UI_BUTTON && (record.flags & wanted)) {
            push_event(window, id, NATIVE_UI_EVENT_PRESSED, 0);
            return true;
        }
    }
    // Enter without a default button is left unconsumed.
    if (key != WXK_ESCAPE) return false;
    // Only a request: the window stays open until the caller acts on the event.
    push_event(window, 0, NATIVE_UI_EVENT_CLOSE, 0);
    return true;
}

// Forwards the key if the window wants that, then tries the focused list, then the default and
// cancel buttons. Forwarding comes first and does not consume the key, so one press can queue both
// a key event and a button press.
void on_window_key(int window, bool is_frame, wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const window_record* record = find_window(window);
    if (record && record->forward_keys) {
        if (const int game_key = game_key_code(key)) push_event(window, 0, NATIVE_UI_EVENT_KEY, game_key);
    }
    // Passing the key on is the default; the branches below withdraw it with Skip(false) once they
    // have used it.
    event.Skip();
    // Combinations with a modifier are left to the focused widget, though they have been forwarded
    // by now.
    if (event.ControlDown() || event.ShiftDown() || event.AltDown() || event.MetaDown()) return;
    const wxWindow* focused = wxWindow::FindFocus();
    if (auto [list_id, list] = focused_list(focused); list) {
        if (handle_list_key(window, list_id, list, key)) {
            event.Skip(false);
            return;
        }
    }
    // Dialog windows have their own handling of Enter and Escape, so this applies to frames only.
    if (!is_frame || !(is_enter(key) || key == WXK_ESCAPE)) return;
    if (handle_frame_key(window, focused, key)) event.Skip(false);
}

// Both handlers hold the window's id and not its record, so they cope with a record that has
// already been erased.
void bind_window(wxTopLevelWindow* window, int id, bool is_frame) {
    window->Bind(wxEVT_CLOSE_WINDOW, [id](wxCloseEvent& event) {
        // The close is vetoed and merely reported; the window goes away through
        // zoq_nui_window_destroy.
        if (event.CanVeto()) event.Veto();
        push_event(id, 0, NATIVE_UI_EVENT_CLOSE, 0);
    });
    // The char hook sees a key before the focused widget does, which is what allows keys to be
    // consumed here.
    window->Bind(wxEVT_CHAR_HOOK, [id, is_frame](wxKeyEvent& event) { on_window_key(id, is_frame, event); });
}

// Drops the records of the window's controls, and of controls created with
// another window id inside it, whose widgets go with the window's.
void drop_controls_of(int window, const wxWindow* widgets) {
    // Walks up the parents of live widgets, so it must run before any of them is destroyed.
    std::erase_if(control_registry(), [window, widgets](const auto& entry) {
        return entry.second.window_id == window || is_within(entry.second.control, widgets);
    });
}

} // namespace

} // namespace ZOQ::NativeUi

using namespace ZOQ::NativeUi;

extern "C" {

// Returns the id of a new, visible window, or 0 if wxWidgets did not start. A nonzero frame makes
// a wxFrame, otherwise a wxDialog. A width or height below 1 is replaced by 640 or 480.
int zoq_nui_window_create_ex(const char* title, int width, int height, int frame) {
    if (!ensure_started()) return 0;
    const int id = take_id();
    const wxSize size(width < 1 ? 640 : width, height < 1 ? 480 : height);
    wxTopLevelWindow* window;
    if (frame)
        window = new wxFrame(nullptr, wxID_ANY, from_utf8(title), wxDefaultPosition, size, frame_style);
    else
        window = new wxDialog(nullptr, wxID_ANY, from_utf8(title), wxDefaultPosition, size, dialog_style);
    bind_window(window, id, frame != 0);
    auto* panel = new wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* content_sizer = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(content_sizer);
    // Two sizers are nested: this one stretches the panel over the window, and the content sizer
    // stacks the controls within the panel.
    auto* window_sizer = new wxBoxSizer(wxVERTICAL);
    window_sizer->Add(panel, 1, wxEXPAND, 0);
    window->SetSizer(window_sizer);
    window_registry()[id] = window_record{window, panel, content_sizer, false};
    window->Show();
    window->Raise();
    return id;
}

int zoq_nui_window_create(const char* title, int width, int height) {
    return zoq_nui_window_create_ex(title, width, height, 0);
}

void zoq_nui_window_show(int window, int show) {
    window_record* record = find_window(window);
    if (!record) return;
    record->window->Show(show != 0);
    if (show) record->window->Raise();
}

int zoq_nui_window_is_shown(int window) {
    const window_record* record = find_window(window);
    return record && record->window->IsShown() ? 1 : 0;
}

// Empties the window but keeps it, its panel and the content sizer, so new controls can be added
// at once.
void zoq_nui_window_clear(int window) {
    window_record* record = find_window(window);
    if (!record) return;
    drop_controls_of(window, record->content_panel);
    // With false the windows are left alone and only the sizer's entries go; DestroyChildren then
    // deletes the widgets, caption texts included.
    record->content_sizer->Clear(false);
    record->content_panel->DestroyChildren();
    // Drops events of controls that no longer exist. Those of the window itself, with control 0,
    // stay, so a pending close request is not lost.
    std::erase_if(event_queue(), [window](const native_ui_event& e) { return e.window == window && e.control != 0; });
    record->content_panel->Layout();
}

void zoq_nui_window_destroy(int window) {
    window_record* record = find_window(window);
    if (!record) return;
    drop_controls_of(window, record->window);
    // Deletion of a top-level window is deferred until idle processing, which zoq_nui_pump runs.
    // The record is erased right away, so the id is unknown from here on.
    record->window->Destroy();
    window_registry().erase(window);
    // Events of the window itself are dropped here too, unlike in zoq_nui_window_clear.
    std::erase_if(event_queue(), [window](const native_ui_event& e) { return e.window == window; });
}

void zoq_nui_window_set_title(int window, const char* title) {
    if (window_record* record = find_window(window)) record->window->SetTitle(from_utf8(title));
}

// An unknown window gives an empty string, not null.
const char* zoq_nui_window_get_title(int window) {
    const window_record* record = find_window(window);
    return return_string(record ? record->window->GetTitle() : wxString());
}

void zoq_nui_window_layout(int window) {
    window_record* record = find_window(window);
    if (!record) return;
    record->content_panel->Layout();
    record->window->Layout();
}

void zoq_nui_window_forward_keys(int window, int on) {
    if (window_record* record = find_window(window)) record->forward_keys = on != 0;
}

// Uses the parent handle set at the time of this call. Creating a window does not do this by
// itself.
void zoq_nui_window_attach(int window) {
    if (const window_record* record = find_window(window)) make_transient(record->window->GetHandle());
}

} // extern "C"
