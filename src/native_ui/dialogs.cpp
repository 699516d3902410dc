// Modal dialogs: message box, choice among labelled buttons, input box.

#include <vector>

#include <gtk/gtk.h>
#include <wx/artprov.h>
#include <wx/statbmp.h>
#include <wx/textdlg.h>

#include "core.h"
#include "transient.h"

namespace ZOQ::NativeUi {

namespace {

// These numbers are the result of zoq_nui_message_box; 0 is left for the case that wxWidgets could
// not start.
enum Answer { answer_ok = 1, answer_cancel = 2, answer_yes = 3, answer_no = 4 };

// Without a known icon, the sets with Yes and No count as a question, while OK and OK/Cancel get
// the neutral type.
GtkMessageType message_type(int icon, int buttons) {
    switch (icon) {
    case 1:
        return GTK_MESSAGE_INFO;
    case 2:
        return GTK_MESSAGE_WARNING;
    case 3:
        return GTK_MESSAGE_ERROR;
    default:
        return buttons < 2 ? GTK_MESSAGE_OTHER : GTK_MESSAGE_QUESTION;
    }
}

// Set 3 is Yes and No as well; zoq_nui_message_box adds its Cancel button. Unknown negative
// numbers fall back to OK.
GtkButtonsType button_set(int buttons) {
    if (buttons == 1) return GTK_BUTTONS_OK_CANCEL;
    return buttons >= 2 ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK;
}

int answer_of(int response, int buttons) {
    switch (response) {
    case GTK_RESPONSE_NO:
        return answer_no;
    case GTK_RESPONSE_YES:
        return answer_yes;
    case GTK_RESPONSE_OK:
        return answer_ok;
    default:
        // Reached by the Cancel button and by closing the dialog. Sets 1 and 3 offer Cancel and
        // report it; a plain OK box reports OK.
        return buttons == 1 || buttons == 3 ? answer_cancel : answer_ok;
    }
}

// The result holds at least one entry: an empty text gives one empty line, and "Yes\nNo" gives
// two. A trailing newline adds an empty last line.
std::vector<wxString> split_lines(const wxString& text) {
    std::vector<wxString> lines(1);
    for (wxUniChar c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// Null means no picture, and zoq_nui_choice then leaves the bitmap out.
const char* icon_art(int icon) {
    switch (icon) {
    case 1:
        return wxART_INFORMATION;
    case 2:
        return wxART_WARNING;
    case 3:
        return wxART_ERROR;
    default:
        return nullptr;
    }
}

} // namespace

} // namespace ZOQ::NativeUi

using namespace ZOQ::NativeUi;

extern "C" {

int zoq_nui_message_box(const char* title, const char* text, int buttons, int icon) {
    if (!ensure_started()) return 0;
    // The text goes in as an argument of "%s", so percent signs in it are shown and not read as
    // format codes.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(icon, buttons),
                                               button_set(buttons), "%s", text ? text : "");
    // The label is looked up in GTK's own translations, so it matches the language of the stock
    // buttons.
    if (buttons == 3) gtk_dialog_add_button(GTK_DIALOG(dialog), g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL);
    gtk_window_set_title(GTK_WINDOW(dialog), title ? title : "");
    make_transient(dialog);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // A Yes/No box has no neutral answer, so closing it just runs it again until one of the two is
    // pressed.
    while (buttons == 2 && response != GTK_RESPONSE_YES && response != GTK_RESPONSE_NO)
        response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return answer_of(response, buttons);
}

// Shows one button per line of labels and returns the number of the pressed one, counted from 1.
// Returns 0 if there are no labels or the dialog was closed without a usable close_result.
int zoq_nui_choice(const char* title, const char* text, const char* labels, int default_button, int close_result,
                   int icon) {
    if (!ensure_started()) return 0;
    const std::vector<wxString> names = split_lines(from_utf8(labels));
    // Without labels the dialog would have no sensible button to press.
    if (names.size() == 1 && names[0].empty()) return 0;

    wxDialog dialog(nullptr, wxID_ANY, from_utf8(title), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    auto* main_sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    if (const char* art = icon_art(icon))
        top->Add(new wxStaticBitmap(&dialog, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)), 0, wxALL, 10);
    auto* message = new wxStaticText(&dialog, wxID_ANY, from_utf8(text));
    message->Wrap(480);
    top->Add(message, 1, wxEXPAND | wxALL, 10);
    main_sizer->Add(top, 1, wxEXPAND, 0);

    int result = 0;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (size_t i = 0; i < names.size(); ++i) {
        // Ids from 6000 up lie beyond the range wxWidgets reserves for its standard ids, so the
        // dialog attaches no built-in meaning to these buttons.
        auto* button = new wxButton(&dialog, 6000 + static_cast<int>(i), names[i]);
        const int number = static_cast<int>(i) + 1;
        // The dialog and the result may be captured by reference because ShowModal returns before
        // they go out of scope. The number is copied, as it differs for each button.
        button->Bind(wxEVT_BUTTON, [&dialog, &result, number](wxCommandEvent&) {
            result = number;
            dialog.EndModal(wxID_OK);
        });
        // Counted from 1 like the result; 0 or a number beyond the last button selects no default.
        if (number == default_button) {
            button->SetDefault();
            button->SetFocus();
        }
        row->Add(button, 0, wxALL, 5);
    }
    main_sizer->Add(row, 0, wxALIGN_CENTER | wxALL, 5);
    dialog.SetSizer(main_sizer);

    // Switches off the built-in Escape handling, so that only the handler below decides what the
    // key does.
    dialog.SetEscapeId(wxID_NONE);
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog, &result, close_result](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE) {
            event.Skip();
            return;
        }
        // Without a close result Escape is swallowed: the dialog stays open and the key is not
        // passed on.
        if (close_result <= 0) return;
        result = close_result;
        dialog.EndModal(wxID_CANCEL);
    });
    // Closing the window, unlike Escape, ends the dialog in either case and gives 0 if no close
    // result was set.
    dialog.Bind(wxEVT_CLOSE_WINDOW, [&dialog, &result, close_result](wxCloseEvent&) {
        result = close_result > 0 ? close_result : 0;
        dialog.EndModal(wxID_CANCEL);
    });
    dialog.Fit();
    dialog.Centre(wxBOTH);
    // Done before the dialog appears, so that it opens already tied to the parent window.
    make_transient(dialog.GetHandle());
    dialog.ShowModal();
    // A close_result beyond the number of labels becomes 0: with two labels, 5 gives 0 and 2 gives
    // 2.
    return result >= 1 && result <= static_cast<int>(names.size()) ? result : 0;
}

// Returns 1 on OK and 0 otherwise. The output pointer is written on OK only and refers to the
// shared buffer of return_string, so the next returned string replaces the text.
int zoq_nui_input_box(const char* title, const char* prompt, const char* default_text, int password,
                      const char** text_out) {
    if (!ensure_started()) return 0;
    const long style = password ? wxOK | wxCANCEL | wxTE_PASSWORD : wxOK | wxCANCEL;
    wxTextEntryDialog dialog(nullptr, from_utf8(prompt), from_utf8(title), from_utf8(default_text), style);
    make_transient(dialog.GetHandle());
    if (dialog.ShowModal() != wxID_OK) return 0;
    if (text_out) *text_out = return_string(dialog.GetValue());
    return 1;
}

} // extern "C"
