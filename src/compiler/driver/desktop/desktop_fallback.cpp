/*
 * Implements the desktop services used in place of zenity, with SDL2 for message boxes, windows,
 * events and URLs and a GTK chooser for opening files. Operations on SDL2 first go through sdl(),
 * which loads the library once and hands out a table of its functions. Failures leave their reason
 * in a per-thread string that last_error() returns. Callers reach the layer through
 * desktop_fallback(), which prefers a replacement when one is set.
 */
#include "driver/desktop/desktop_fallback.h"

#include "driver/desktop/gtk_file_chooser.h"
#include "driver/desktop/library_functions.h"

#include <SDL.h>

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace ZOQ::Compiler {

namespace {

// Set on failure and not cleared by a later success, so it is meaningful only right after an
// operation has failed on the same thread.
thread_local std::string failure_reason;

// The SDL2 functions the fallback calls, looked up in the library when the
// first of them is needed: a build that shows no dialog does not load it.
struct SdlCalls {
    // decltype takes each signature from the SDL header without referring to the function itself,
    // so the table adds no link-time dependency on SDL2.
    decltype(&SDL_GetError) get_error;
    decltype(&SDL_ShowMessageBox) show_message_box;
    decltype(&SDL_InitSubSystem) init_sub_system;
    decltype(&SDL_QuitSubSystem) quit_sub_system;
    decltype(&SDL_CreateWindow) create_window;
    decltype(&SDL_SetWindowTitle) set_window_title;
    decltype(&SDL_RaiseWindow) raise_window;
    decltype(&SDL_DestroyWindow) destroy_window;
    decltype(&SDL_PumpEvents) pump_events;
    decltype(&SDL_PollEvent) poll_event;
    decltype(&SDL_OpenURL) open_url;
};

// The loaded functions, or null with the reason in `failure_reason`.
const SdlCalls* sdl() {
    static std::once_flag once;
    static std::optional<SdlCalls> calls;
    static std::string failure;
    // Loading is tried once per process, and a failed attempt is not repeated. The loading thread
    // writes the shared `failure`; each caller then copies it into its own thread's reason, so
    // threads that did not do the loading can report it too.
    std::call_once(once, [] {
        calls = load_library_functions<SdlCalls>(
            "libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL, "unable to load SDL2: ",
            [](void* library, SdlCalls& found) {
                // The chain stops at the first function that is not found, so the lookup succeeds
                // only when the whole table is filled.
                return look_up(library, "SDL_GetError", found.get_error) &&
                       look_up(library, "SDL_ShowMessageBox", found.show_message_box) &&
                       look_up(library, "SDL_InitSubSystem", found.init_sub_system) &&
                       look_up(library, "SDL_QuitSubSystem", found.quit_sub_system) &&
                       look_up(library, "SDL_CreateWindow", found.create_window) &&
                       look_up(library, "SDL_SetWindowTitle", found.set_window_title) &&
                       look_up(library, "SDL_RaiseWindow", found.raise_window) &&
                       look_up(library, "SDL_DestroyWindow", found.destroy_window) &&
                       look_up(library, "SDL_PumpEvents", found.pump_events) &&
                       look_up(library, "SDL_PollEvent", found.poll_event) &&
                       look_up(library, "SDL_OpenURL", found.open_url);
            },
            failure);
    });
    if (!calls) failure_reason = failure;
    return calls ? &*calls : nullptr;
}

SDL_Window* sdl_window(DesktopWindow* window) { return reinterpret_cast<SDL_Window*>(window); }

// Call it only after sdl() has returned a table, and directly after the failing call, before
// another SDL call can change the error text. Its false result lets callers write `result == 0 ||
// failed()`.
bool failed() {
    failure_reason = sdl()->get_error();
    return false;
}

// Message boxes, the window and the event queue on SDL2; the open-file
// dialog, which SDL2 lacks, on a GTK 3 file chooser.
class SdlDesktop final : public DesktopFallback {
public:
    bool show_message_box(const MessageBoxRequest& request, int& button_id) override {
        const SdlCalls* calls = sdl();
        if (!calls) return false;
        std::vector<SDL_MessageBoxButtonData> buttons;
        // Iterates by reference because SDL receives pointers into the request's strings; a copied
        // button would leave its text pointer dangling after each pass.
        for (const MessageBoxButton& button : request.buttons)
            buttons.push_back({button.flags, button.button_id, button.text.c_str()});
        const SDL_MessageBoxData data{request.flags,
                                      sdl_window(request.parent),
                                      request.title.c_str(),
                                      request.message.c_str(),
                                      static_cast<int>(buttons.size()),
                                      buttons.data(),
                                      nullptr};
        return calls->show_message_box(&data, &button_id) == 0 || failed();
    }

    // SDL counts initialisations of a subsystem, so each successful call needs a matching
    // quit_video().
    bool init_video() override {
        const SdlCalls* calls = sdl();
        return calls && (calls->init_sub_system(SDL_INIT_VIDEO) == 0 || failed());
    }

    void quit_video() override {
        if (const SdlCalls* calls = sdl()) calls->quit_sub_system(SDL_INIT_VIDEO);
    }

    DesktopWindow* create_window(const std::string& title, int width, int height, uint32_t flags) override {
        const SdlCalls* calls = sdl();
        if (!calls) return nullptr;
        SDL_Window* window =
            calls->create_window(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
        // The result of failed() is ignored here; it is called to record the reason, and the null
        // window tells the caller.
        if (!window) failed();
        return reinterpret_cast<DesktopWindow*>(window);
    }

    void set_window_title(DesktopWindow* window, const std::string& title) override {
        if (const SdlCalls* calls = sdl()) calls->set_window_title(sdl_window(window), title.c_str());
    }

    void raise_window(DesktopWindow* window) override {
        if (const SdlCalls* calls = sdl()) calls->raise_window(sdl_window(window));
    }

    void destroy_window(DesktopWindow* window) override {
        if (const SdlCalls* calls = sdl()) calls->destroy_window(sdl_window(window));
    }

    void pump_events() override {
        if (const SdlCalls* calls = sdl()) calls->pump_events();
    }

    bool poll_event() override {
        const SdlCalls* calls = sdl();
        // The event's content is discarded, but SDL needs somewhere to put it: given a null
        // pointer, SDL_PollEvent would leave the event in the queue, and a loop that drains it
        // would not end.
        SDL_Event event;
        return calls && calls->poll_event(&event) != 0;
    }

    // The parent window is not passed on. The reason is stored for whichever thread runs the
    // lambda, because the string is thread-local.
    void show_open_file_dialog(DialogFileCallback callback, void* user_data, DesktopWindow*,
                               const DialogFileFilter* filters, int filter_count, const char* default_location,
                               bool allow_many) override {
        show_gtk_file_chooser(callback, user_data, filters, filter_count, default_location, allow_many,
                              [](const std::string& reason) { failure_reason = reason; });
    }

    bool open_url(const std::string& url) override {
        const SdlCalls* calls = sdl();
        return calls && (calls->open_url(url.c_str()) == 0 || failed());
    }

    std::string last_error() override { return failure_reason; }
};

// Not owned: the object set here must outlive its use, and be replaced or reset to null before it
// is destroyed.
std::atomic<DesktopFallback*> replacement{nullptr};

} // namespace

// Creating the static SdlDesktop does not load SDL2; that waits for the first operation that calls
// sdl(). The replacement is read on each call, so a reference kept from earlier does not follow a
// later change.
DesktopFallback& desktop_fallback() {
    static SdlDesktop desktop;
    DesktopFallback* fallback = replacement.load();
    return fallback ? *fallback : desktop;
}

void set_desktop_fallback(DesktopFallback* fallback) { replacement.store(fallback); }

} // namespace ZOQ::Compiler
