#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The dialogs of the GUI build, shown through zenity when it is on the search
// path and through the desktop fallback otherwise. Each blocks the calling
// (main) thread until it is closed, the progress window excepted.
//
// Choice lists: an entry may begin with "`" (the Return-key default) and then
// "~" (the Escape-key default); neither is shown. A question answers the
// 1-based position of the chosen entry, 0 for none, -1 when the fallback
// message box could not be shown. The other dialogs answer false and leave
// their out-values alone when nothing was answered.

// flags: the fallback message box flags (message_box_buttons_left_to_right).
int ask_question(const std::string& title, const std::string& text, const std::vector<std::string>& choices,
                 uint32_t flags);

// True when the user confirmed with OK; the subtitle joins the title.
bool show_text_window(const std::string& title, const std::string& subtitle, const std::string& text);

bool ask_text(const std::string& title, const std::string& prompt, const std::string& initial, std::string& answer);

// index: the entry offered first; reset to 0 when it is out of range.
bool ask_choice(const std::string& title, const std::string& prompt, const std::vector<std::string>& choices,
                int& index);

// One operating system offered by the compile form, with its architectures.
struct CompilePlatform {
    std::string label;
    std::vector<std::string> architectures;
};

// The compile form: operating system, architecture and compilation mode.
bool ask_compile_options(const std::string& title, const std::string& script_file_name,
                         const std::vector<CompilePlatform>& platforms, const std::vector<std::string>& modes,
                         int& platform_index, int& architecture_index, int& mode_index);

// True when a progress window is showing; a running one keeps its text.
bool start_progress_window(const std::string& text);
void pump_dialog_events();
void close_progress_window();

// The build's stage reports; they show nothing.
void report_progress(const std::u32string& stage);

bool open_url(const std::string& url);

} // namespace ZOQ::Compiler
