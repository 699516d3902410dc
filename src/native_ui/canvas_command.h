#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::NativeUi {

// One recorded drawing step of a canvas; the panel replays the list on every
// repaint.
struct canvas_command {
    enum Kind : int32_t { kind_clear = 0, kind_line = 1, kind_rectangle = 2, kind_ellipse = 3, kind_text = 4 };

    int32_t kind = kind_clear;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;   // line end x, or box width
    int32_t y2 = 0;   // line end y, or box height
    int32_t size = 1; // line width or font point size
    int32_t colour = 0;
    bool filled = false;
    std::string text;
};

} // namespace ZOQ::NativeUi
