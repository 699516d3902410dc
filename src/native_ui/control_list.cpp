// Items of list boxes and choices.

#include <algorithm>

#include <wx/checklst.h>

#include "core.h"

namespace ZOQ::NativeUi {

namespace {

// The item container of a LIST or CHOICE control, else null.
wxControlWithItems* items_of(int control) {
    const control_record* record = find_control(control);
    if (!record || (record->type != NATIVE_UI_LIST && record->type != NATIVE_UI_CHOICE)) return nullptr;
    // The cast gives null if the widget is no item container, so callers need one null test.
    return dynamic_cast<wxControlWithItems*>(record->control);
}

// items must not be null. The count is cast to int so that a negative index is not compared as
// unsigned.
bool valid_index(const wxControlWithItems* items, int index) {
    return index >= 0 && index < static_cast<int>(items->GetCount());
}

// Checks the index as well, so callers can use it directly on the result. A choice gives null,
// since wxChoice is not a wxListBox.
wxListBox* list_of(int control, int index) {
    wxControlWithItems* items = items_of(control);
    return items && valid_index(items, index) ? dynamic_cast<wxListBox*>(items) : nullptr;
}

// Null unless the control is a list created with the checkable flag and the index exists.
wxCheckListBox* check_list_of(int control, int index) {
    const control_record* record = find_control(control);
    if (!record || record->type != NATIVE_UI_LIST || !(record->flags & NATIVE_UI_CHECKABLE)) return nullptr;
    wxListBox* list = list_of(control, index);
    return list ? dynamic_cast<wxCheckListBox*>(list) : nullptr;
}

} // namespace

} // namespace ZOQ::NativeUi

using namespace ZOQ::NativeUi;

extern "C" {

// Returns the position of the new item, or -1 if the control holds no items.
int zoq_nui_list_insert(int control, int index, const char* text) {
    wxControlWithItems* items = items_of(control);
    if (!items) return -1;
    // An index outside 0..count appends. With three items, 3 is still a valid insert position,
    // while -1 and 4 take this path.
    if (index < 0 || index > static_cast<int>(items->GetCount())) return items->Append(from_utf8(text));
    return items->Insert(from_utf8(text), index);
}

void zoq_nui_list_set(int control, int index, const char* text) {
    wxControlWithItems* items = items_of(control);
    if (items && valid_index(items, index)) items->SetString(index, from_utf8(text));
}

void zoq_nui_list_remove(int control, int index) {
    wxControlWithItems* items = items_of(control);
    if (items && valid_index(items, index)) items->Delete(index);
}

void zoq_nui_list_clear(int control) {
    if (wxControlWithItems* items = items_of(control)) items->Clear();
}

int zoq_nui_list_count(int control) {
    wxControlWithItems* items = items_of(control);
    return items ? static_cast<int>(items->GetCount()) : 0;
}

const char* zoq_nui_list_get(int control, int index) {
    wxControlWithItems* items = items_of(control);
    // A wrong control or index reads as an empty string, the same as an item with empty text.
    return return_string(items && valid_index(items, index) ? items->GetString(index) : wxString());
}

int zoq_nui_list_get_index(int control) {
    wxControlWithItems* items = items_of(control);
    if (!items) return -1;
    auto* list = dynamic_cast<wxListBox*>(items);
    // GetSelection is not meant for list boxes with multiple selection, so those go through
    // GetSelections below.
    if (!list || !list->HasMultipleSelection()) return items->GetSelection();
    wxArrayInt selected;
    list->GetSelections(selected);
    // The lowest index is searched for because the order of GetSelections is not relied on: with
    // rows 4 and 1 selected the result is 1.
    return selected.empty() ? -1 : *std::min_element(selected.begin(), selected.end());
}

void zoq_nui_list_set_index(int control, int index) {
    wxControlWithItems* items = items_of(control);
    if (!items) return;
    auto* list = dynamic_cast<wxListBox*>(items);
    // In a multiple-selection list SetSelection adds to what is selected, so the old rows are
    // cleared first.
    if (list && list->HasMultipleSelection()) list->DeselectAll();
    // An index such as -1 therefore empties the selection of a multiple-selection list but leaves
    // other controls as they were.
    if (valid_index(items, index)) items->SetSelection(index);
}

int zoq_nui_list_is_selected(int control, int index) {
    wxListBox* list = list_of(control, index);
    return list && list->IsSelected(index) ? 1 : 0;
}

void zoq_nui_list_set_selected(int control, int index, int selected) {
    // Changes this one row; in a multiple-selection list the others keep their state.
    if (wxListBox* list = list_of(control, index)) list->SetSelection(index, selected != 0);
}

int zoq_nui_list_is_checked(int control, int index) {
    wxCheckListBox* list = check_list_of(control, index);
    // Lists without check boxes and rows that do not exist answer 0.
    return list && list->IsChecked(index) ? 1 : 0;
}

void zoq_nui_list_set_checked(int control, int index, int checked) {
    if (wxCheckListBox* list = check_list_of(control, index)) list->Check(index, checked != 0);
}

} // extern "C"
