// Enabled, visible and read-only state, focus, colours, fonts and tooltips.

#include <wx/spinctrl.h>

#include "core.h"

using namespace ZOQ::NativeUi;

extern "C" {

void zoq_nui_set_enabled(int control, int enabled) {
    const control_record* record = find_control(control);
    if (!record) return;
    record->control->Enable(enabled != 0);
    // The caption of some controls is a separate label, which has to be greyed together with the
    // control.
    if (record->caption_label) record->caption_label->Enable(enabled != 0);
}

int zoq_nui_is_enabled(int control) {
    const control_record* record = find_control(control);
    // wxWidgets also answers false here while a parent window is disabled.
    return record && record->control->IsEnabled() ? 1 : 0;
}

void zoq_nui_set_visible(int control, int visible) {
    const control_record* record = find_control(control);
    if (!record) return;
    record->control->Show(visible != 0);
    if (record->caption_label) record->caption_label->Show(visible != 0);
    // Showing or hiding changes the room the controls need, so the window is laid out again.
    zoq_nui_window_layout(record->window_id);
}

int zoq_nui_is_visible(int control) {
    const control_record* record = find_control(control);
    // IsShown tells the control's own state; it can be true while the window around it is hidden.
    return record && record->control->IsShown() ? 1 : 0;
}

void zoq_nui_set_read_only(int control, int read_only) {
    const control_record* record = find_control(control);
    if (!record) return;
    // A text field stays enabled, so its text can still be selected and copied. A spin control is
    // disabled as a whole and so shares its state with zoq_nui_set_enabled: the later call wins.
    // Other types ignore the request.
    if (auto* field = dynamic_cast<wxTextCtrl*>(record->control))
        field->SetEditable(read_only == 0);
    else if (record->type == NATIVE_UI_SPIN)
        record->control->Enable(read_only == 0);
}

void zoq_nui_focus(int control) {
    if (const control_record* record = find_control(control)) record->control->SetFocus();
}

// Returns the id of the focused control, or 0 if nothing has the focus or it lies outside this
// window's controls.
int zoq_nui_get_focus(int window) {
    const wxWindow* focused = wxWindow::FindFocus();
    if (!focused) return 0;
    for (const auto& [id, record] : control_registry()) {
        // A composite control can hold the focus in a child window, so comparing pointers would
        // not be enough.
        if (record.window_id == window && is_within(focused, record.control)) return id;
    }
    return 0;
}

void zoq_nui_set_colors(int control, int foreground, int background) {
    const control_record* record = find_control(control);
    if (!record) return;
    record->control->SetForegroundColour(colour_of(foreground));
    record->control->SetBackgroundColour(colour_of(background));
    // New colours may not show until the control is repainted.
    record->control->Refresh();
}

void zoq_nui_set_font(int control, int point_size, int bold) {
    const control_record* record = find_control(control);
    if (!record) return;
    // Starting from the current font keeps its face, and its size too if point_size is 0 or less.
    wxFont font = record->control->GetFont();
    if (point_size > 0) font.SetPointSize(point_size);
    font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    record->control->SetFont(font);
    // Another font changes the size the text needs.
    zoq_nui_window_layout(record->window_id);
}

void zoq_nui_set_tooltip(int control, const char* text) {
    if (const control_record* record = find_control(control)) record->control->SetToolTip(from_utf8(text));
}

} // extern "C"
