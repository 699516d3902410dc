// Numeric values and ranges of controls.

#include <cmath>

#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/tglbtn.h>

#include "core.h"

namespace ZOQ::NativeUi {

namespace {

// A step of zero or less counts as 1, which keeps slider_position from dividing by zero.
double effective_step(const control_record& record) { return record.step > 0 ? record.step : 1; }

// Nearest integer, halves away from zero.
int nearest(double value) { return static_cast<int>(std::lround(value)); }

// A slider widget holds whole positions counted from 0, not values. With minimum 10 and step 5,
// the value 22 lies 2.4 steps up, becomes position 2 and is read back by value_of as 20.
int slider_position(const control_record& record, double value) {
    return nearest((value - record.minimum) / effective_step(record));
}

// Only the fractional part of the step counts: 5 gives no decimals, 2.5 gives one and 0.05 gives
// two. Fractions below 0.01 get three.
int spin_digits(double step) {
    const double fraction = step - std::floor(step);
    if (fraction <= 0) return 0;
    if (fraction >= 0.1) return 1;
    if (fraction >= 0.01) return 2;
    return 3;
}

// Toggles, radio buttons and spin controls are cast by their recorded type; the rest are
// recognised by the class of the widget. A widget with no numeric value yields 0, and a notebook
// without a selected page yields -1.
double value_of(const control_record& record) {
    wxWindow* widget = record.control;
    switch (record.type) {
    case NATIVE_UI_TOGGLE:
        return static_cast<wxToggleButton*>(widget)->GetValue() ? 1 : 0;
    case NATIVE_UI_RADIO:
        return static_cast<wxRadioButton*>(widget)->GetValue() ? 1 : 0;
    case NATIVE_UI_SPIN:
        return static_cast<wxSpinCtrlDouble*>(widget)->GetValue();
    default:
        break;
    }
    if (auto* box = dynamic_cast<wxCheckBox*>(widget)) return box->GetValue() ? 1 : 0;
    // Inverse of slider_position: the position times the step, counted from the minimum.
    if (auto* slider = dynamic_cast<wxSlider*>(widget))
        return record.minimum + effective_step(record) * slider->GetValue();
    if (auto* gauge = dynamic_cast<wxGauge*>(widget)) return gauge->GetValue();
    if (auto* notebook = dynamic_cast<wxNotebook*>(widget)) return notebook->GetSelection();
    return 0;
}

} // namespace

} // namespace ZOQ::NativeUi

using namespace ZOQ::NativeUi;

extern "C" {

void zoq_nui_set_value(int control, double value) {
    const control_record* record = find_control(control);
    if (!record) return;
    wxWindow* widget = record->control;
    switch (record->type) {
    case NATIVE_UI_TOGGLE:
        static_cast<wxToggleButton*>(widget)->SetValue(value != 0);
        return;
    case NATIVE_UI_SPIN:
        static_cast<wxSpinCtrlDouble*>(widget)->SetValue(value);
        return;
    case NATIVE_UI_RADIO:
        static_cast<wxRadioButton*>(widget)->SetValue(value != 0);
        return;
    default:
        break;
    }
    // A gauge drops the fraction, so 7.9 shows as 7. A negative page number is ignored, since the
    // cast to size_t would turn it into a huge index.
    if (auto* box = dynamic_cast<wxCheckBox*>(widget))
        box->SetValue(value != 0);
    else if (auto* slider = dynamic_cast<wxSlider*>(widget))
        slider->SetValue(slider_position(*record, value));
    else if (auto* gauge = dynamic_cast<wxGauge*>(widget))
        gauge->SetValue(static_cast<int>(value));
    else if (auto* notebook = dynamic_cast<wxNotebook*>(widget); notebook && value >= 0)
        notebook->SetSelection(static_cast<size_t>(value));
}

double zoq_nui_get_value(int control) {
    const control_record* record = find_control(control);
    return record ? value_of(*record) : 0;
}

void zoq_nui_set_range(int control, double minimum, double maximum, double step) {
    control_record* record = find_control(control);
    if (!record) return;
    // Must be read before the record changes, because a slider's value is worked out from the old
    // minimum and step.
    const double current = value_of(*record);
    record->minimum = minimum;
    record->maximum = maximum;
    // Stored already corrected, so the divisions and the increment below can use it directly.
    record->step = step > 0 ? step : 1;
    if (record->type == NATIVE_UI_SPIN) {
        auto* spin = static_cast<wxSpinCtrlDouble*>(record->control);
        spin->SetRange(minimum, maximum);
        spin->SetIncrement(record->step);
        spin->SetDigits(spin_digits(record->step));
    } else if (auto* slider = dynamic_cast<wxSlider*>(record->control)) {
        // The widget's range is the number of steps: 0 to 200 in steps of 10 gives positions 0 to
        // 20. A slider that stood at value 50 then moves to position 5 and keeps its value.
        slider->SetRange(0, nearest((maximum - minimum) / record->step));
        slider->SetLineSize(1);
        const double clamped = current < minimum ? minimum : std::min(current, maximum);
        slider->SetValue(slider_position(*record, clamped));
    }
}

} // extern "C"
