// Control creation, placement, event binding and destruction.

#include <algorithm>
#include <vector>

#include <wx/checklst.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/tglbtn.h>
#include <wx/timectrl.h>

#include "canvas_panel.h"
#include "core.h"

namespace ZOQ::NativeUi {

namespace {

constexpr int border = 6;
// Aligns the link text to the left instead of the centred default of wxWidgets.
constexpr long hyperlink_style = wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT | wxBORDER_NONE;

// Types whose widget does not display the caption itself. zoq_nui_control_create puts a separate
// text above these, provided the caption is not empty.
bool has_caption_label(int type) {
    switch (type) {
    case NATIVE_UI_INPUT:
    case NATIVE_UI_LIST:
    case NATIVE_UI_SLIDER:
    case NATIVE_UI_PROGRESS:
    case NATIVE_UI_STATUS:
    case NATIVE_UI_KEYBOARD_AREA:
    case NATIVE_UI_CANVAS:
    case NATIVE_UI_CHOICE:
    case NATIVE_UI_SPIN:
    case NATIVE_UI_DATE:
    case NATIVE_UI_TIME:
        return true;
    default:
        return false;
    }
}

// The listed types keep their natural width. All others are stretched across the vertical sizer
// that holds them.
bool expands(int type) {
    switch (type) {
    case NATIVE_UI_BUTTON:
    case NATIVE_UI_CHECKBOX:
    case NATIVE_UI_LINK:
    case NATIVE_UI_LABEL:
    case NATIVE_UI_RADIO:
    case NATIVE_UI_SPIN:
    case NATIVE_UI_TOGGLE:
    case NATIVE_UI_DATE:
    case NATIVE_UI_TIME:
    case NATIVE_UI_IMAGE:
        return false;
    default:
        return true;
    }
}

// Spare height is shared among tab panels and canvases only; with proportion 0 a control keeps the
// height it asks for.
int proportion(int type) { return type == NATIVE_UI_TAB_PANEL || type == NATIVE_UI_CANVAS ? 1 : 0; }

// A single-line field needs wxTE_PROCESS_ENTER, or wxEVT_TEXT_ENTER, which bind_events listens
// for, would not be sent. A multi-line field keeps Enter for line breaks and gets a fixed initial
// height. The name is the window name, not visible text.
wxTextCtrl* make_text(wxWindow* parent, uint32_t flags, bool read_only, const wxString& name) {
    const bool multiline = flags & NATIVE_UI_MULTILINE;
    long style = multiline ? wxTE_MULTILINE : wxTE_PROCESS_ENTER;
    if (flags & NATIVE_UI_PASSWORD) style |= wxTE_PASSWORD;
    if (read_only) style |= wxTE_READONLY;
    return new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, multiline ? wxSize(-1, 120) : wxDefaultSize,
                          style, wxDefaultValidator, name);
}

// wxCheckListBox derives from wxListBox, so callers can treat both kinds alike.
wxListBox* make_list(wxWindow* parent, uint32_t flags, const wxString& name) {
    const long style = (flags & NATIVE_UI_MULTISELECT) ? wxLB_EXTENDED : wxLB_SINGLE;
    const wxSize size(-1, 150);
    if (flags & NATIVE_UI_CHECKABLE)
        return new wxCheckListBox(parent, wxID_ANY, wxDefaultPosition, size, 0, nullptr, style, wxDefaultValidator,
                                  name);
    return new wxListBox(parent, wxID_ANY, wxDefaultPosition, size, 0, nullptr, style, wxDefaultValidator, name);
}

// The widget of a control type; GROUP gives its static box.
wxWindow* make_widget(wxWindow* parent, int type, uint32_t flags, int id, const wxString& caption) {
    const wxPoint pos = wxDefaultPosition;
    const wxSize size = wxDefaultSize;
    const wxValidator& none = wxDefaultValidator;
    switch (type) {
    case NATIVE_UI_BUTTON: {
        // With the id wxID_CANCEL, a wxDialog presses this button on Escape by itself. Frames have
        // no such rule and use handle_frame_key instead.
        auto* button = new wxButton(parent, (flags & NATIVE_UI_CANCEL) ? wxID_CANCEL : wxID_ANY, caption);
        if (flags & NATIVE_UI_DEFAULT) button->SetDefault();
        return button;
    }
    case NATIVE_UI_CHECKBOX:
        return new wxCheckBox(parent, wxID_ANY, caption);
    case NATIVE_UI_INPUT:
        return make_text(parent, flags, flags & NATIVE_UI_READ_ONLY, caption);
    case NATIVE_UI_LIST:
        return make_list(parent, flags, caption);
    case NATIVE_UI_SLIDER:
        // Positions 0 to 100 match the defaults of control_record (minimum 0, step 1), so position
        // and value are the same until zoq_nui_set_range is called.
        return new wxSlider(parent, wxID_ANY, 0, 0, 100, pos, size, wxSL_HORIZONTAL, none, caption);
    case NATIVE_UI_PROGRESS:
        return new wxGauge(parent, wxID_ANY, 100, pos, size, wxGA_HORIZONTAL, none, caption);
    case NATIVE_UI_STATUS:
        return make_text(parent, flags, true, caption);
    case NATIVE_UI_LINK:
        return new wxHyperlinkCtrl(parent, wxID_ANY, caption, wxString(), pos, size, hyperlink_style);
    case NATIVE_UI_KEYBOARD_AREA:
    case NATIVE_UI_CANVAS:
        return new canvas_panel(parent, id, caption);
    case NATIVE_UI_TAB_PANEL:
        return new wxNotebook(parent, wxID_ANY, pos, size, 0, caption);
    case NATIVE_UI_PANEL:
        return new wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL, caption);
    case NATIVE_UI_LABEL:
        return new wxStaticText(parent, wxID_ANY, caption);
    case NATIVE_UI_CHOICE:
        return new wxChoice(parent, wxID_ANY, pos, size, 0, nullptr, 0, none, caption);
    case NATIVE_UI_RADIO:
        // wxRB_GROUP opens a new group; the radio buttons created after it under the same parent
        // join it until another one carries the flag.
        return new wxRadioButton(parent, wxID_ANY, caption, pos, size,
                                 (flags & NATIVE_UI_GROUP_START) ? wxRB_GROUP : 0);
    case NATIVE_UI_SPIN:
        return new wxSpinCtrlDouble(parent, wxID_ANY, wxString(), pos, size, wxSP_ARROW_KEYS, 0, 100, 0, 1, caption);
    case NATIVE_UI_TOGGLE:
        return new wxToggleButton(parent, wxID_ANY, caption);
    case NATIVE_UI_DATE:
        return new wxDatePickerCtrl(parent, wxID_ANY, wxDefaultDateTime, pos, size, wxDP_SHOWCENTURY, none, caption);
    case NATIVE_UI_TIME:
        return new wxTimePickerCtrl(parent, wxID_ANY, wxDefaultDateTime, pos, size, 0, none, caption);
    case NATIVE_UI_IMAGE: {
        auto* image = new wxStaticBitmap(parent, wxID_ANY, wxNullBitmap, pos, size, 0, caption);
        // The constructor takes a window name but no label, so the caption is set separately.
        image->SetLabel(caption);
        return image;
    }
    case NATIVE_UI_GROUP:
        // The caller wraps this box in a wxStaticBoxSizer, which takes ownership of it.
        return new wxStaticBox(parent, wxID_ANY, caption);
    default:
        return nullptr;
    }
}

// Binds a handler that only queues an event with value 0; the caller reads the new state through
// the getters. The ids are captured by value, so the handler does not depend on the control's
// record. It does not skip the event, which therefore counts as handled.
template <typename Event>
void queue_on(wxWindow* widget, const wxEventTypeTag<Event>& type, int window, int id, uint32_t kind) {
    widget->Bind(type, [window, id, kind](Event&) { push_event(window, id, kind, 0); });
}

// Maps the native events of each type to CHANGED or PRESSED. Types without a case, such as labels
// and panels, get just the focus handler at the end.
void bind_events(wxWindow* widget, int type, uint32_t flags, int window, int id) {
    switch (type) {
    case NATIVE_UI_BUTTON:
        queue_on(widget, wxEVT_BUTTON, window, id, NATIVE_UI_EVENT_PRESSED);
        break;
    case NATIVE_UI_CHECKBOX:
        queue_on(widget, wxEVT_CHECKBOX, window, id, NATIVE_UI_EVENT_CHANGED);
        break;
    case NATIVE_UI_INPUT:
    case NATIVE_UI_STATUS:
        queue_on(widget, wxEVT_TEXT, window, id, NATIVE_UI_EVENT_CHANGED);
        // Bound under the same condition under which make_text sets wxTE_PROCESS_ENTER; the two
        // must stay in step.
        if (!(flags & NATIVE_UI_MULTILINE)) queue_on(widget, wxEVT_TEXT_ENTER, window, id, NATIVE_UI_EVENT_PRESSED);
        break;
    case NATIVE_UI_LIST:
        queue_on(widget, wxEVT_LISTBOX, window, id, NATIVE_UI_EVENT_CHANGED);
        queue_on(widget, wxEVT_LISTBOX_DCLICK, window, id, NATIVE_UI_EVENT_PRESSED);
        // Ticking a box is a different native event from selecting a row, so a checkable list
        // needs both bindings to report either change.
        if (flags & NATIVE_UI_CHECKABLE) queue_on(widget, wxEVT_CHECKLISTBOX, window, id, NATIVE_UI_EVENT_CHANGED);
        break;
    case NATIVE_UI_SLIDER:
        queue_on(widget, wxEVT_SLIDER, window, id, NATIVE_UI_EVENT_CHANGED);
        break;
    case NATIVE_UI_LINK:
        // Because the handler does not skip the event, wxWidgets takes the click as handled and
        // does not open a browser itself.
        queue_on(widget, wxEVT_HYPERLINK, window, id, NATIVE_UI_EVENT_PRESSED);
        break;
    case NATIVE_UI_TAB_PANEL:
        queue_on(widget, wxEVT_NOTEBOOK_PAGE_CHANGED, window, id, NATIVE_UI_EVENT_CHANGED);
        break;
    case NATIVE_UI_CHOICE:
        queue_on(widget, wxEVT_CHOICE, window, id, NATIVE_UI_EVENT_CHANGED);
        break;
    case NATIVE_UI_RADIO:
        queue_on(widget, wxEVT_RADIOBUTTON, window, id, NATIVE_UI_EVENT_CHANGED);
        break;
    case NATIVE_UI_SPIN:
        queue_on(widget, wxEVT_SPINCTRLDOUBLE, window, id, NATIVE_UI_EVENT_CHANGED);
        break;
    case NATIVE_UI_TOGGLE:
        queue_on(widget, wxEVT_TOGGLEBUTTON, window, id, NATIVE_UI_EVENT_CHANGED);
        break;
    case NATIVE_UI_DATE:
        queue_on(widget, wxEVT_DATE_CHANGED, window, id, NATIVE_UI_EVENT_CHANGED);
        break;
    case NATIVE_UI_TIME:
        queue_on(widget, wxEVT_TIME_CHANGED, window, id, NATIVE_UI_EVENT_CHANGED);
        break;
    default:
        break;
    }
    widget->Bind(wxEVT_SET_FOCUS, [window, id](wxFocusEvent& event) {
        push_event(window, id, NATIVE_UI_EVENT_FOCUS, 0);
        // Without Skip the widget's own focus handling would not run.
        event.Skip();
    });
}

// Where a new control goes. A null container means that nothing can be placed there. Either sizer
// or notebook is set along with a container, never both.
struct Placement {
    wxWindow* container = nullptr;
    wxSizer* sizer = nullptr;
    wxNotebook* notebook = nullptr; // set when the new control becomes a tab page
};

// Parent 0 stands for the content panel of the window. Otherwise the parent must be a container
// with its own sizer (a panel, a group or a tab page) or a tab panel; any other control gives an
// empty placement, and creation fails.
Placement find_placement(int window, int parent) {
    if (parent == 0) {
        const window_record* record = find_window(window);
        if (!record || !record->content_sizer) return {};
        return {record->content_panel, record->content_sizer, nullptr};
    }
    const control_record* record = find_control(parent);
    if (!record) return {};
    // For a group the container is the static box itself, so its children are created inside the
    // box and laid out by the box's sizer.
    if (record->own_sizer) return {record->control, record->own_sizer, nullptr};
    if (record->type == NATIVE_UI_TAB_PANEL)
        return {record->control, nullptr, dynamic_cast<wxNotebook*>(record->control)};
    return {};
}

// Whatever type was asked for, a child of a tab panel becomes a page and is recorded as a panel
// with its own sizer, so find_placement accepts it as a parent. Its parent_sizer stays null, and
// by that destroy_widget recognises a page.
int add_tab_page(wxNotebook* notebook, control_record record, int id) {
    auto* page = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(sizer);
    // The caption has to be used before the record is moved into the registry. The last argument
    // leaves the current page selected.
    notebook->AddPage(page, from_utf8(record.caption.c_str()), false);
    record.type = NATIVE_UI_PANEL;
    record.control = page;
    record.own_sizer = sizer;
    control_registry()[id] = std::move(record);
    return id;
}

// Every control whose widget lies inside `widget`, the control itself excluded.
std::vector<int> controls_inside(const wxWindow* widget) {
    // The ids are gathered first so that the caller can erase them afterwards; erasing during this
    // loop would invalidate its iterator.
    std::vector<int> inside;
    for (const auto& [id, record] : control_registry()) {
        // Follows the real widget parents, so controls nested at any depth are found.
        if (record.control != widget && is_within(record.control, widget)) inside.push_back(id);
    }
    return inside;
}

// How a widget is removed depends on what owns it: a group goes through its sizer, a tab page
// through its notebook, and anything else is destroyed directly. The record must still exist at
// this point.
void destroy_widget(const control_record& record) {
    // The caption text is a sibling of the control, not a child, so it does not vanish along with
    // it.
    if (record.caption_label) record.caption_label->Destroy();
    // Removing a nested sizer also deletes it, unlike removing a window, so the box must not be
    // destroyed a second time; hence the return.
    if (record.type == NATIVE_UI_GROUP && record.parent_sizer) {
        // The box sizer owns the box and the box its children.
        record.parent_sizer->Remove(record.own_sizer);
        return;
    }
    // DeletePage removes the tab and destroys the page in one go. Destroying the page directly
    // would bypass the notebook's own list of pages.
    if (auto* notebook = dynamic_cast<wxNotebook*>(record.control->GetParent()); notebook && !record.parent_sizer) {
        const int page = notebook->FindPage(record.control);
        if (page != wxNOT_FOUND) {
            notebook->DeletePage(page);
            return;
        }
    }
    // A window that is destroyed detaches itself from the sizer that holds it.
    record.control->Destroy();
}

} // namespace

} // namespace ZOQ::NativeUi

using namespace ZOQ::NativeUi;

extern "C" {

// Returns the new id, or 0 if wxWidgets did not start, the parent cannot hold children or the type
// is unknown. The steps are: find the place, add the caption text, make the widget, bind its
// events, add it to the sizer and register it.
int zoq_nui_control_create(int window, int parent, int type, const char* caption, unsigned flags) {
    if (!ensure_started()) return 0;
    const Placement placement = find_placement(window, parent);
    if (!placement.container) return 0;
    // Taken before the widget is made, since the canvas and the event handlers need it. An unknown
    // type therefore uses up an id.
    const int id = take_id();
    control_record record;
    record.window_id = window;
    record.type = type;
    record.flags = flags;
    record.caption = caption ? caption : "";
    // Leaves early because this kind of placement has no sizer; below this line placement.sizer is
    // set.
    if (placement.notebook) return add_tab_page(placement.notebook, std::move(record), id);

    const wxString text = from_utf8(caption);
    if (has_caption_label(type) && !text.empty()) {
        record.caption_label = new wxStaticText(placement.container, wxID_ANY, text);
        // Added before the widget so that it stands above it. It has no bottom border, because the
        // widget brings its own top border.
        placement.sizer->Add(record.caption_label, 0, wxLEFT | wxRIGHT | wxTOP, border);
    }
    wxWindow* widget = make_widget(placement.container, type, flags, id, text);
    // An unknown type has no caption text either, so there is nothing to undo.
    if (!widget) {
        set_error_text("unknown control type");
        return 0;
    }
    bind_events(widget, type, flags, window, id);
    const int sizer_flag = expands(type) ? wxEXPAND | wxALL : wxALL;
    if (type == NATIVE_UI_GROUP) {
        record.own_sizer = new wxStaticBoxSizer(static_cast<wxStaticBox*>(widget), wxVERTICAL);
        // For a group the sizer is added, not the box, since the sizer manages both the box and
        // its children.
        placement.sizer->Add(record.own_sizer, proportion(type), sizer_flag, border);
    } else {
        if (type == NATIVE_UI_PANEL) {
            record.own_sizer = new wxBoxSizer(wxVERTICAL);
            // The panel takes ownership of the sizer; the record only keeps a pointer to it for
            // placing children.
            widget->SetSizer(record.own_sizer);
        }
        placement.sizer->Add(widget, proportion(type), sizer_flag, border);
    }
    record.control = widget;
    // Being set, this also tells destroy_widget that the control is not a tab page.
    record.parent_sizer = placement.sizer;
    control_registry()[id] = std::move(record);
    // Adding to a sizer does not position anything until the next layout.
    placement.container->Layout();
    // The window id is not checked when a parent control is given, so there may be no such window.
    if (const window_record* owner = find_window(window)) owner->window->Layout();
    return id;
}

void zoq_nui_control_destroy(int control) {
    const control_record* record = find_control(control);
    if (!record) return;
    // Copied now, because the record is gone by the time the layout needs it.
    const int window = record->window_id;
    // The widgets inside a container go with it, so their records go too.
    for (int inner : controls_inside(record->control)) control_registry().erase(inner);
    // The pointer is still valid here: controls_inside leaves out the control itself, and erasing
    // other entries of a std::map does not move this one.
    destroy_widget(*record);
    control_registry().erase(control);
    // Closes the gap the control left in its window.
    zoq_nui_window_layout(window);
}

// Gives 0 for an unknown id. A tab page reports the panel type, whatever type it was created with.
int zoq_nui_control_type(int control) {
    const control_record* record = find_control(control);
    return record ? record->type : 0;
}

} // extern "C"
