/*
 * Paints a canvas from its recorded commands and turns keyboard input into events. The panel keeps
 * just the control id and looks the record up anew in each handler, so a missing record leads to a
 * blank panel or no event. Painting runs through the command list in order, and later steps cover
 * earlier ones. A key press is reported first as a raw key code and then, if it yields a
 * character, as a character event.
 */
#include "canvas_panel.h"

#include <wx/dcbuffer.h>

#include "core.h"

namespace ZOQ::NativeUi {

namespace {

void replay(wxDC& dc, const canvas_command& command) {
    const wxColour colour = colour_of(command.colour);
    switch (command.kind) {
    case canvas_command::kind_clear:
        dc.SetBackground(wxBrush(colour));
        dc.Clear();
        break;
    case canvas_command::kind_line:
        dc.SetPen(wxPen(colour, command.size));
        dc.DrawLine(command.x1, command.y1, command.x2, command.y2);
        break;
    case canvas_command::kind_rectangle:
    case canvas_command::kind_ellipse:
        dc.SetPen(wxPen(colour, 1));
        // The transparent brush leaves the inside of an unfilled shape untouched.
        dc.SetBrush(command.filled ? wxBrush(colour) : *wxTRANSPARENT_BRUSH);
        if (command.kind == canvas_command::kind_rectangle)
            dc.DrawRectangle(command.x1, command.y1, command.x2, command.y2);
        else
            dc.DrawEllipse(command.x1, command.y1, command.x2, command.y2);
        break;
    case canvas_command::kind_text: {
        wxFont font = dc.GetFont();
        // A size of 0 or less keeps the font now in the DC, which may come from an earlier text
        // command of the same replay.
        if (command.size > 0) font.SetPointSize(command.size);
        dc.SetFont(font);
        dc.SetTextForeground(colour);
        dc.DrawText(from_utf8(command.text.c_str()), command.x1, command.y1);
        break;
    }
    default:
        break;
    }
}

} // namespace

canvas_panel::canvas_panel(wxWindow* parent, int control_id, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxBORDER_SIMPLE | wxTAB_TRAVERSAL | wxWANTS_CHARS,
              name),
      control_id_(control_id) {
    // wxAutoBufferedPaintDC requires this style; it also stops the system from erasing the
    // background, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &canvas_panel::on_paint, this);
    Bind(wxEVT_KEY_DOWN, &canvas_panel::on_key_down, this);
    Bind(wxEVT_CHAR, &canvas_panel::on_char, this);
}

void canvas_panel::on_paint(wxPaintEvent&) {
    // Created before the record is looked up because a paint handler must make a paint DC even
    // when it has nothing to draw.
    wxAutoBufferedPaintDC dc(this);
    // Gives a defined white ground to a list that does not start with a clear.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const control_record* record = find_control(control_id_);
    if (!record) return;
    for (const canvas_command& command : record->canvas_commands) replay(dc, command);
}

void canvas_panel::on_key_down(wxKeyEvent& event) {
    const control_record* record = find_control(control_id_);
    if (record) push_event(record->window_id, control_id_, NATIVE_UI_EVENT_KEY, event.GetKeyCode());
    // wxWidgets makes the character event only from a key that goes on.
    event.Skip();
}

void canvas_panel::on_char(wxKeyEvent& event) {
    // Tab goes on so that the focus can move to the next control.
    if (event.GetKeyCode() == WXK_TAB) {
        event.Skip();
        return;
    }
    const control_record* record = find_control(control_id_);
    // The Unicode key is 0 for keys without a character, such as arrows; on_key_down has already
    // reported those.
    if (record && event.GetUnicodeKey() != 0)
        push_event(record->window_id, control_id_, NATIVE_UI_EVENT_CHARACTER, static_cast<int>(event.GetUnicodeKey()));
}

} // namespace ZOQ::NativeUi
