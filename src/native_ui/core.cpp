/*
 * Holds the process-wide state behind the windows and controls and starts wxWidgets when a call
 * first needs it. Widget handlers add to the event queue while zoq_nui_pump dispatches native
 * events, and the caller then takes the entries one at a time with zoq_nui_next_event. Windows and
 * controls are known to the caller by number and looked up in two registries. Strings handed out
 * share one buffer per thread, so each new one replaces the last.
 */
#include "core.h"

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/versioninfo.h>

namespace ZOQ::NativeUi {

namespace {

// Allocated on first use and deliberately not freed, so it stays usable while other static objects
// are destroyed at exit. The registries and the event queue below work the same way.
std::string& error_text() {
    static auto& text = *new std::string;
    return text;
}

thread_local std::string result_buffer;
// Windows and controls draw from the same counter. It starts at 1, which leaves 0 free to mean
// failure, no parent or no control.
int next_id = 1;

} // namespace

std::map<int, window_record>& window_registry() {
    static auto& registry = *new std::map<int, window_record>;
    return registry;
}

std::map<int, control_record>& control_registry() {
    static auto& registry = *new std::map<int, control_record>;
    return registry;
}

std::deque<native_ui_event>& event_queue() {
    static auto& queue = *new std::deque<native_ui_event>;
    return queue;
}

bool ensure_started() {
    static bool attempted = false;
    static bool running = false;
    if (attempted) return running;
    // Set before the attempt, so a failed start is not tried again and later calls return false at
    // once.
    attempted = true;
    // If the process already has a wxWidgets application, that one is used and not initialised
    // again.
    if (!wxApp::GetInstance()) {
        // Turns off the assertion dialogs of wxWidgets.
        wxSetAssertHandler(nullptr);
        wxApp::SetInstance(new wxApp);
        int argc = 0;
        char* argv[] = {nullptr};
        // On failure wxEntryStart deletes the application object itself.
        if (!wxEntryStart(argc, argv)) {
            error_text() = "the wxWidgets library could not start (no display?)";
            return false;
        }
        wxTheApp->CallOnInit();
    }
    // No main loop runs here, so an active loop has to be supplied for zoq_nui_pump to fetch and
    // dispatch from.
    if (!wxEventLoopBase::GetActive()) wxEventLoopBase::SetActive(new wxGUIEventLoop);
    running = true;
    return true;
}

int take_id() { return next_id++; }

void set_error_text(const char* text) { error_text() = text; }

window_record* find_window(int id) {
    auto found = window_registry().find(id);
    return found == window_registry().end() ? nullptr : &found->second;
}

// The pointer stays valid until this entry is erased, since a std::map does not move its elements.
control_record* find_control(int id) {
    auto found = control_registry().find(id);
    return found == control_registry().end() ? nullptr : &found->second;
}

void push_event(int window, int control, uint32_t kind, int value) {
    event_queue().push_back({window, control, kind, value});
}

// The pointer holds good until the next call on the same thread; a caller who needs the text
// longer must copy it.
const char* return_string(const std::string& text) {
    result_buffer = text;
    return result_buffer.c_str();
}

const char* return_string(const wxString& text) { return return_string(to_utf8(text)); }

wxString from_utf8(const char* text) { return text ? wxString::FromUTF8(text) : wxString(); }

std::string to_utf8(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // Passing the length keeps characters that follow an embedded null.
    return std::string(utf8.data(), utf8.length());
}

// Takes the colour as 0xRRGGBB: 0xFF8000 gives red 255, green 128 and blue 0.
wxColour colour_of(int rgb) { return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

bool is_within(const wxWindow* window, const wxWindow* ancestor) {
    for (; window; window = window->GetParent()) {
        if (window == ancestor) return true;
    }
    return false;
}

} // namespace ZOQ::NativeUi

using namespace ZOQ::NativeUi;

extern "C" {

int zoq_nui_available(void) { return ensure_started() ? 1 : 0; }

const char* zoq_nui_error(void) { return return_string(error_text()); }

const char* zoq_nui_engine(void) { return return_string(wxGetLibraryVersionInfo().GetVersionString()); }

void zoq_nui_pump(void) {
    if (!ensure_started()) return;
    // Events are dispatched only while some are pending, so the call does not wait for new ones.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending()) loop->Dispatch();
    // Runs idle handlers, posted events and the deferred deletion of
    // destroyed top-level windows, which no main loop does for us.
    wxTheApp->ProcessIdle();
}

// Takes the oldest event of the given window, or of any window when it is 0, and leaves the others
// in order. Returns the event kind, or 0 if there is none; both output pointers may be null.
int zoq_nui_next_event(int window, int* control, int* value) {
    auto& queue = event_queue();
    for (auto event = queue.begin(); event != queue.end(); ++event) {
        if (window != 0 && event->window != window) continue;
        // Copied first, because erasing destroys the element.
        const native_ui_event taken = *event;
        queue.erase(event);
        if (control) *control = taken.control;
        if (value) *value = taken.value;
        return static_cast<int>(taken.kind);
    }
    return 0;
}

} // extern "C"
