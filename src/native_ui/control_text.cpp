// Captions and texts of controls.

#include <wx/datectrl.h>
#include <wx/statbmp.h>
#include <wx/timectrl.h>

#include "core.h"

namespace ZOQ::NativeUi {

namespace {

// Types whose widget displays the caption itself. For other types it appears only through a
// caption_label, if there is one.
bool shows_caption_as_label(int type) {
    switch (type) {
    case NATIVE_UI_BUTTON:
    case NATIVE_UI_CHECKBOX:
    case NATIVE_UI_LINK:
    case NATIVE_UI_LABEL:
    case NATIVE_UI_RADIO:
    case NATIVE_UI_TOGGLE:
    case NATIVE_UI_IMAGE:
    case NATIVE_UI_GROUP:
        return true;
    default:
        return false;
    }
}

// Narrower than shows_caption_as_label: for a checkbox, group or image, setting the text must not
// replace the caption on display.
bool takes_text_as_label(int type) {
    switch (type) {
    case NATIVE_UI_BUTTON:
    case NATIVE_UI_LINK:
    case NATIVE_UI_LABEL:
    case NATIVE_UI_RADIO:
    case NATIVE_UI_TOGGLE:
        return true;
    default:
        return false;
    }
}

// Parses into a value that starts as the current local date and time.
bool parse_date_time(const wxString& text, const char* format, wxDateTime& result) {
    wxDateTime parsed = wxDateTime::Now();
    wxString::const_iterator end;
    // result is written only on success, so a failed try leaves it untouched for a second format.
    if (!parsed.ParseFormat(text, format, &end)) return false;
    result = parsed;
    return true;
}

void show_image(const control_record& record, const wxString& path) {
    // The PNG handler serves as the sign that the image handlers are registered, so this normally
    // happens once.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    // Until the end of the scope this silences the messages wxWidgets would log for a missing or
    // unreadable file.
    wxLogNull no_error_boxes;
    wxImage image;
    // If loading fails, the old picture stays.
    if (image.LoadFile(path, wxBITMAP_TYPE_ANY)) {
        if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(record.control)) bitmap->SetBitmap(wxBitmap(image));
    }
    zoq_nui_window_layout(record.window_id);
}

// Null for controls that are not text fields, which makes the cursor and selection functions below
// do nothing or return an empty value.
wxTextCtrl* text_control(int control) {
    const control_record* record = find_control(control);
    return record ? dynamic_cast<wxTextCtrl*>(record->control) : nullptr;
}

} // namespace

} // namespace ZOQ::NativeUi

using namespace ZOQ::NativeUi;

extern "C" {

void zoq_nui_set_caption(int control, const char* caption) {
    control_record* record = find_control(control);
    if (!record) return;
    // Kept in the record because zoq_nui_get_caption reads it from there, whatever the widget
    // displays.
    record->caption = caption ? caption : "";
    const wxString text = from_utf8(caption);
    // A separate label takes precedence, so the caption is not shown twice.
    if (record->caption_label)
        record->caption_label->SetLabel(text);
    else if (shows_caption_as_label(record->type))
        record->control->SetLabel(text);
    // The window name is set for every type, including those that do not display the caption.
    record->control->SetName(text);
}

const char* zoq_nui_get_caption(int control) {
    const control_record* record = find_control(control);
    return return_string(record ? record->caption : std::string());
}

void zoq_nui_set_text(int control, const char* text) {
    const control_record* record = find_control(control);
    if (!record) return;
    const wxString value = from_utf8(text);
    if (auto* field = dynamic_cast<wxTextCtrl*>(record->control)) {
        // ChangeValue, unlike SetValue, sends no text-changed event, so a change made by the
        // program is not reported as typing.
        field->ChangeValue(value);
    } else if (takes_text_as_label(record->type)) {
        record->control->SetLabel(value);
    } else if (record->type == NATIVE_UI_DATE) {
        wxDateTime date;
        // Text that does not parse leaves the picker's date as it was.
        if (parse_date_time(value, "%Y-%m-%d", date)) static_cast<wxDatePickerCtrl*>(record->control)->SetValue(date);
    } else if (record->type == NATIVE_UI_TIME) {
        wxDateTime time;
        // "14:30" fails the first format for want of seconds and is taken by the second.
        if (parse_date_time(value, "%H:%M:%S", time) || parse_date_time(value, "%H:%M", time))
            static_cast<wxTimePickerCtrl*>(record->control)->SetValue(time);
    } else if (record->type == NATIVE_UI_IMAGE) {
        // For an image the text is the path of the file to load.
        show_image(*record, value);
    }
}

const char* zoq_nui_get_text(int control) {
    const control_record* record = find_control(control);
    if (!record) return return_string(std::string());
    // Tested before the type, so whatever control is built on a wxTextCtrl returns its content.
    if (auto* field = dynamic_cast<wxTextCtrl*>(record->control)) return return_string(field->GetValue());
    switch (record->type) {
    case NATIVE_UI_CHOICE:
        // Empty if nothing is selected.
        return return_string(static_cast<wxChoice*>(record->control)->GetStringSelection());
    case NATIVE_UI_TIME:
        // Always includes seconds, in the first format that zoq_nui_set_text tries, so the value
        // can be passed back.
        return return_string(static_cast<wxTimePickerCtrl*>(record->control)->GetValue().Format("%H:%M:%S"));
    case NATIVE_UI_DATE:
        return return_string(static_cast<wxDatePickerCtrl*>(record->control)->GetValue().Format("%Y-%m-%d"));
    default:
        // The remaining types return their label, which for a checkbox or group is the displayed
        // caption.
        return return_string(record->control->GetLabel());
    }
}

void zoq_nui_append_text(int control, const char* text) {
    if (wxTextCtrl* field = text_control(control)) field->AppendText(from_utf8(text));
}

int zoq_nui_get_cursor(int control) {
    wxTextCtrl* field = text_control(control);
    // 0 can mean the start of the text as well as a control without a cursor.
    return field ? static_cast<int>(field->GetInsertionPoint()) : 0;
}

void zoq_nui_set_cursor(int control, int position) {
    if (wxTextCtrl* field = text_control(control)) field->SetInsertionPoint(position);
}

void zoq_nui_select_text(int control, int from, int to) {
    // from is the first selected position and to the one after the last, so 1 and 3 select two
    // characters. wxWidgets takes -1 for both as the whole text.
    if (wxTextCtrl* field = text_control(control)) field->SetSelection(from, to);
}

const char* zoq_nui_get_selected_text(int control) {
    wxTextCtrl* field = text_control(control);
    return return_string(field ? field->GetStringSelection() : wxString());
}

} // extern "C"
