#pragma once

#include "driver/desktop/desktop_fallback.h"

#include <string>

namespace ZOQ::Compiler {

// Shows a GTK 3 open-file chooser on a thread of its own and calls back there
// when it closes. GTK is loaded on first use, so the tool starts without it;
// when it cannot be loaded or cannot reach a display, record_failure receives
// the reason and the callback a null list, both on that thread.
void show_gtk_file_chooser(DialogFileCallback callback, void* user_data, const DialogFileFilter* filters,
                           int filter_count, const char* default_location, bool allow_many,
                           void (*record_failure)(const std::string& reason));

} // namespace ZOQ::Compiler
