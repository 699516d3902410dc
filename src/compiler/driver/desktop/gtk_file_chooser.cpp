/*
 * Runs a GTK 3 file chooser on a detached thread, calling GTK only through pointers looked up at
 * run time. show_gtk_file_chooser copies its arguments into a ChooserRequest and returns at once.
 * On the new thread run_chooser fetches the function table, builds and runs the dialog, and
 * invokes the callback once: with a null list on failure, with a list holding only the final null
 * when cancelled.
 */
#include "driver/desktop/gtk_file_chooser.h"

#include "driver/desktop/library_functions.h"
#include "driver/desktop/split_fields.h"

#include <gtk/gtk.h>

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ZOQ::Compiler {

namespace {

// The GTK functions the chooser calls, looked up in the loaded library.
struct GtkCalls {
    // decltype takes the pointer type from the GTK header without evaluating the expression, so no
    // member makes the program link against GTK.
    decltype(&gtk_init_check) init_check;
    decltype(&gtk_file_chooser_dialog_new) dialog_new;
    decltype(&gtk_file_chooser_set_select_multiple) set_select_multiple;
    decltype(&gtk_file_chooser_set_current_folder) set_current_folder;
    decltype(&gtk_file_chooser_add_filter) add_filter;
    decltype(&gtk_file_chooser_get_filter) get_filter;
    decltype(&gtk_file_chooser_get_filenames) get_filenames;
    decltype(&gtk_file_filter_new) filter_new;
    decltype(&gtk_file_filter_set_name) filter_set_name;
    decltype(&gtk_file_filter_add_pattern) filter_add_pattern;
    decltype(&gtk_dialog_run) dialog_run;
    decltype(&gtk_widget_destroy) widget_destroy;
    decltype(&gtk_events_pending) events_pending;
    decltype(&gtk_main_iteration) main_iteration;
    decltype(&g_slist_free) slist_free;
    decltype(&g_free) free;
};

// Loads GTK and opens its display once per process; the reason of a failure
// otherwise.
const GtkCalls* gtk_calls(std::string& reason) {
    // The outcome of the first call is kept, failures included: later calls get the same reason
    // and do not try again. A thread that arrives during the first call waits for it to finish.
    static std::once_flag once;
    static std::optional<GtkCalls> calls;
    static std::string failure;
    std::call_once(once, [] {
        // RTLD_NOW resolves the symbols while loading, so an unresolved one fails here and not in
        // the middle of a dialog. RTLD_GLOBAL offers them to libraries loaded later.
        std::optional<GtkCalls> found = load_library_functions<GtkCalls>(
            "libgtk-3.so.0", RTLD_NOW | RTLD_GLOBAL, "the file dialog needs GTK 3: ",
            [](void* library, GtkCalls& table) {
                // Stops at the first missing name. The two g_ functions belong to GLib and are
                // still found, because dlsym also searches the dependencies of the handle.
                return look_up(library, "gtk_init_check", table.init_check) &&
                       look_up(library, "gtk_file_chooser_dialog_new", table.dialog_new) &&
                       look_up(library, "gtk_file_chooser_set_select_multiple", table.set_select_multiple) &&
                       look_up(library, "gtk_file_chooser_set_current_folder", table.set_current_folder) &&
                       look_up(library, "gtk_file_chooser_add_filter", table.add_filter) &&
                       look_up(library, "gtk_file_chooser_get_filter", table.get_filter) &&
                       look_up(library, "gtk_file_chooser_get_filenames", table.get_filenames) &&
                       look_up(library, "gtk_file_filter_new", table.filter_new) &&
                       look_up(library, "gtk_file_filter_set_name", table.filter_set_name) &&
                       look_up(library, "gtk_file_filter_add_pattern", table.filter_add_pattern) &&
                       look_up(library, "gtk_dialog_run", table.dialog_run) &&
                       look_up(library, "gtk_widget_destroy", table.widget_destroy) &&
                       look_up(library, "gtk_events_pending", table.events_pending) &&
                       look_up(library, "gtk_main_iteration", table.main_iteration) &&
                       look_up(library, "g_slist_free", table.slist_free) && look_up(library, "g_free", table.free);
            },
            failure);
        // gtk_init_check reports a missing display where gtk_init would end the process. If
        // loading failed, found is empty, the reason is already in failure, and the else branch
        // leaves calls empty too.
        if (found && !found->init_check(nullptr, nullptr))
            failure = "the file dialog cannot open the display";
        else
            calls = found;
    });
    reason = failure;
    return calls ? &*calls : nullptr;
}

// Owns its strings, since the thread may read them after show_gtk_file_chooser has returned.
// user_data remains the caller's pointer and has to stay valid until the callback.
struct ChooserRequest {
    DialogFileCallback callback;
    void* user_data;
    std::vector<std::pair<std::string, std::string>> filters; // name, pattern
    std::optional<std::string> default_location;
    bool allow_many;
    void (*record_failure)(const std::string&);
};

// "png;jpg" adds "*.png" and "*.jpg". A lone "*" is passed as it is, because "*.*" would leave out
// names without a dot. Empty fields add nothing.
void add_patterns(const GtkCalls& gtk, GtkFileFilter* filter, const std::string& pattern) {
    for (const std::string& extension : split_fields(pattern, ';'))
        if (extension == "*")
            gtk.filter_add_pattern(filter, "*");
        else if (!extension.empty())
            gtk.filter_add_pattern(filter, ("*." + extension).c_str());
}

void run_chooser(const ChooserRequest& request) {
    std::string reason;
    const GtkCalls* gtk = gtk_calls(reason);
    if (!gtk) {
        // The reason is recorded before the callback, so that it is in place when the callback
        // reacts to the null list.
        request.record_failure(reason);
        request.callback(request.user_data, nullptr, -1);
        return;
    }
    // Label and response pairs follow the action, and the last nullptr ends that variable argument
    // list.
    GtkWidget* dialog = gtk->dialog_new("Open", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
                                        "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = reinterpret_cast<GtkFileChooser*>(dialog);
    gtk->set_select_multiple(chooser, request.allow_many);
    // Kept only to turn the chosen filter back into its index. The chooser owns the filters once
    // they are added, so nothing is released here.
    std::vector<GtkFileFilter*> filters;
    for (const auto& [name, pattern] : request.filters) {
        GtkFileFilter* filter = gtk->filter_new();
        gtk->filter_set_name(filter, name.c_str());
        add_patterns(*gtk, filter, pattern);
        gtk->add_filter(chooser, filter);
        filters.push_back(filter);
    }
    if (request.default_location) gtk->set_current_folder(chooser, request.default_location->c_str());

    std::vector<std::string> paths;
    int filter_index = -1;
    // Blocks this thread in a nested main loop until the dialog is answered. Cancelling or closing
    // the window gives another response, and paths stays empty.
    if (gtk->dialog_run(reinterpret_cast<GtkDialog*>(dialog)) == GTK_RESPONSE_ACCEPT) {
        GSList* names = gtk->get_filenames(chooser);
        for (GSList* entry = names; entry; entry = entry->next) {
            paths.emplace_back(static_cast<const char*>(entry->data));
            // GTK hands over both the strings and the list. g_slist_free releases only the nodes,
            // so each string is freed on its own.
            gtk->free(entry->data);
        }
        gtk->slist_free(names);
    }
    // Must come before the dialog is destroyed, as the filters go with it. The index stays -1 when
    // no filter matches, for example when none were given.
    GtkFileFilter* chosen = gtk->get_filter(chooser);
    for (size_t at = 0; at < filters.size(); ++at)
        if (filters[at] == chosen) filter_index = static_cast<int>(at);
    // No main loop runs on this thread after dialog_run, so the pending events are worked off here
    // to let the window really disappear.
    gtk->widget_destroy(dialog);
    while (gtk->events_pending()) gtk->main_iteration();

    // The entries point into paths and are valid only during the callback, which has to copy what
    // it keeps. Two files make three entries.
    std::vector<const char*> list;
    for (const std::string& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    request.callback(request.user_data, list.data(), filter_index);
}

} // namespace

void show_gtk_file_chooser(DialogFileCallback callback, void* user_data, const DialogFileFilter* filters,
                           int filter_count, const char* default_location, bool allow_many,
                           void (*record_failure)(const std::string& reason)) {
    ChooserRequest request{callback, user_data, {}, std::nullopt, allow_many, record_failure};
    // Reads exactly filter_count records, so a closing null record is never turned into a string.
    for (int at = 0; at < filter_count; ++at) request.filters.emplace_back(filters[at].name, filters[at].pattern);
    if (default_location) request.default_location = default_location;
    // The caller waits for the callback; nothing of the thread outlives it.
    std::thread([request = std::move(request)] { run_chooser(request); }).detach();
}

} // namespace ZOQ::Compiler
