/*
 * Ties dialogs and windows to a parent window that is known only by its native handle. The handle
 * is stored first; each later call wraps it in a GDK object, or reuses the cached one, and names
 * it as the parent of the given widget's window.
 */
#include "transient.h"

#include <cstdint>
#include <cstring>
#include <map>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "zoq_native_ui.h"

namespace ZOQ::NativeUi {

namespace {

// Really an X11 window id carried in a pointer, never dereferenced; null means there is no parent.
void* dialog_parent = nullptr;

// GDK objects of the game window, made once per handle and kept for the
// life of the process.
std::map<uintptr_t, GdkWindow*>& foreign_window_cache() {
    static auto& cache = *new std::map<uintptr_t, GdkWindow*>;
    return cache;
}

GdkWindow* foreign_window(uintptr_t handle) {
    auto& cache = foreign_window_cache();
    auto found = cache.find(handle);
    if (found != cache.end()) return found->second;
    GdkDisplay* display = gdk_display_get_default();
    // The handle has a meaning only on an X11 display, so the type name is checked before any X11
    // call is made.
    if (!display || std::strcmp(G_OBJECT_TYPE_NAME(display), "GdkX11Display") != 0) return nullptr;
    GdkWindow* window = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(handle));
    // A failed lookup is not cached and is tried again next time.
    if (window) cache.emplace(handle, window);
    return window;
}

} // namespace

void make_transient(GtkWidget* widget) {
    if (!dialog_parent) return;
    GdkWindow* parent = foreign_window(reinterpret_cast<uintptr_t>(dialog_parent));
    if (!parent || !widget) return;
    // A widget that has not been shown yet has no GDK window until it is realized.
    gtk_widget_realize(widget);
    if (GdkWindow* window = gtk_widget_get_window(widget)) gdk_window_set_transient_for(window, parent);
}

} // namespace ZOQ::NativeUi

// Only stores the handle, so it affects later make_transient calls and not the windows already
// tied.
extern "C" void zoq_nui_set_dialog_parent(void* handle) { ZOQ::NativeUi::dialog_parent = handle; }
