#pragma once

typedef struct _GtkWidget GtkWidget;

namespace ZOQ::NativeUi {

// Makes the widget's window transient for the game window set through
// zoq_nui_set_dialog_parent; silently does nothing off X11 or without one.
void make_transient(GtkWidget* widget);

} // namespace ZOQ::NativeUi
