#pragma once

#include <wx/panel.h>

namespace ZOQ::NativeUi {

// Focusable panel that replays its control's recorded drawing on every
// repaint and reports raw keys and typed characters.
class canvas_panel : public wxPanel {
public:
    canvas_panel(wxWindow* parent, int control_id, const wxString& name);
    ~canvas_panel() override = default;

private:
    void on_paint(wxPaintEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_char(wxKeyEvent& event);

    int control_id_;
};

} // namespace ZOQ::NativeUi
