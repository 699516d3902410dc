#include "driver/desktop/desktop_fallback.h"

#include "driver/desktop/gtk_file_chooser.h"

#include <SDL.h>

#include <atomic>

namespace ZOQ::Compiler {

namespace {

thread_local std::string failure_reason;

SDL_Window* sdl_window(DesktopWindow* window) { return reinterpret_cast<SDL_Window*>(window); }

bool failed() {
    failure_reason = SDL_GetError();
    return false;
}

// Message boxes, the window and the event queue on SDL2; the open-file
// dialog, which SDL2 lacks, on a GTK 3 file chooser.
class SdlDesktop final : public DesktopFallback {
public:
    bool show_message_box(const MessageBoxRequest& request, int& button_id) override {
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (const MessageBoxButton& button : request.buttons)
            buttons.push_back({button.flags, button.button_id, button.text.c_str()});
        const SDL_MessageBoxData data{request.flags,
                                      sdl_window(request.parent),
                                      request.title.c_str(),
                                      request.message.c_str(),
                                      static_cast<int>(buttons.size()),
                                      buttons.data(),
                                      nullptr};
        return SDL_ShowMessageBox(&data, &button_id) == 0 || failed();
    }

    bool init_video() override { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 || failed(); }

    void quit_video() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    DesktopWindow* create_window(const std::string& title, int width, int height, uint32_t flags) override {
        SDL_Window* window =
            SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
        if (!window) failed();
        return reinterpret_cast<DesktopWindow*>(window);
    }

    void set_window_title(DesktopWindow* window, const std::string& title) override {
        SDL_SetWindowTitle(sdl_window(window), title.c_str());
    }

    void raise_window(DesktopWindow* window) override { SDL_RaiseWindow(sdl_window(window)); }

    void destroy_window(DesktopWindow* window) override { SDL_DestroyWindow(sdl_window(window)); }

    void pump_events() override { SDL_PumpEvents(); }

    bool poll_event() override {
        SDL_Event event;
        return SDL_PollEvent(&event) != 0;
    }

    void show_open_file_dialog(DialogFileCallback callback, void* user_data, DesktopWindow*,
                               const DialogFileFilter* filters, int filter_count, const char* default_location,
                               bool allow_many) override {
        show_gtk_file_chooser(callback, user_data, filters, filter_count, default_location, allow_many,
                              [](const std::string& reason) { failure_reason = reason; });
    }

    bool open_url(const std::string& url) override { return SDL_OpenURL(url.c_str()) == 0 || failed(); }

    std::string last_error() override { return failure_reason; }
};

std::atomic<DesktopFallback*> replacement{nullptr};

} // namespace

DesktopFallback& desktop_fallback() {
    static SdlDesktop desktop;
    DesktopFallback* fallback = replacement.load();
    return fallback ? *fallback : desktop;
}

void set_desktop_fallback(DesktopFallback* fallback) { replacement.store(fallback); }

} // namespace ZOQ::Compiler
