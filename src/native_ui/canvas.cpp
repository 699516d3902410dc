// Recording of canvas drawing; canvas_panel replays it when repainted.

#include "core.h"

using namespace ZOQ::NativeUi;

namespace {

// Appends to the control's command list without painting. An unknown canvas is ignored.
void record(int canvas, canvas_command command) {
    control_record* record = find_control(canvas);
    if (!record) return;
    // A clear paints over whatever came before, so older commands are dropped and the list does
    // not grow from frame to frame. The clear itself is then stored, since replay needs its
    // colour.
    if (command.kind == canvas_command::kind_clear) record->canvas_commands.clear();
    record->canvas_commands.push_back(std::move(command));
}

canvas_command command(int32_t kind, int x1, int y1, int x2, int y2, int size, int colour, bool filled,
                       const char* text = "") {
    // A std::string must not be built from a null pointer, so null text becomes empty.
    return canvas_command{kind, x1, y1, x2, y2, size, colour, filled, text ? text : ""};
}

} // namespace

extern "C" {

void zoq_nui_canvas_clear(int canvas, int colour) {
    record(canvas, command(canvas_command::kind_clear, 0, 0, 0, 0, 1, colour, true));
}

void zoq_nui_canvas_line(int canvas, int x1, int y1, int x2, int y2, int colour, int width) {
    // Widths below 2, zero and negative ones included, are recorded as 1.
    record(canvas, command(canvas_command::kind_line, x1, y1, x2, y2, width < 2 ? 1 : width, colour, false));
}

void zoq_nui_canvas_rectangle(int canvas, int x, int y, int width, int height, int colour, int filled) {
    // x2 and y2 carry width and height here, not the opposite corner.
    record(canvas, command(canvas_command::kind_rectangle, x, y, width, height, 1, colour, filled != 0));
}

void zoq_nui_canvas_ellipse(int canvas, int x, int y, int width, int height, int colour, int filled) {
    record(canvas, command(canvas_command::kind_ellipse, x, y, width, height, 1, colour, filled != 0));
}

void zoq_nui_canvas_text(int canvas, int x, int y, const char* text, int colour, int size) {
    record(canvas, command(canvas_command::kind_text, x, y, 0, 0, size, colour, false, text));
}

void zoq_nui_canvas_refresh(int canvas) {
    // Recording does not repaint, so new commands show after this call or another repaint.
    if (control_record* record = find_control(canvas)) record->control->Refresh(true);
}

} // extern "C"
