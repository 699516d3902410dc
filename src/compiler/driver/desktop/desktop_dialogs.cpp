/*
 * Asks the user questions and shows progress through zenity when it is available, and mostly
 * through the plain desktop fallback when it is not. Dialogs that return text have their answer
 * mapped back to an index in the caller's own list, since entries may be shown in another order.
 * The text window, text entry and list have no fallback and report failure without zenity. The
 * progress state is shared by the start and close functions, and the fallback message box also
 * uses the progress window.
 */
#include "driver/desktop/desktop_dialogs.h"

#include "driver/desktop/desktop_fallback.h"
#include "driver/desktop/split_fields.h"
#include "driver/desktop/zenity.h"

#include <algorithm>

namespace ZOQ::Compiler {

namespace {

// The zenity process showing progress; -1 when there is none.
pid_t progress_process = -1;
// The fallback's progress window, null when there is none. Fallback message boxes are given it as
// their window.
DesktopWindow* progress_window = nullptr;

// A choice entry without its prefixes, with the message box flags they give.
MessageBoxButton choice_button(const std::string& entry, int button_id) {
    // The backtick is looked for before the tilde, so "`~OK" gives the text "OK" with both flags,
    // while "~`OK" would keep its backtick.
    MessageBoxButton button{0, button_id, entry};
    if (button.text.starts_with('`')) {
        button.flags |= button_return_key_default;
        button.text.erase(0, 1);
    }
    if (button.text.starts_with('~')) {
        button.flags |= button_escape_key_default;
        button.text.erase(0, 1);
    }
    return button;
}

// Identifiers count from 1 in list order, which leaves 0 free for "no choice made".
std::vector<MessageBoxButton> choice_buttons(const std::vector<std::string>& choices) {
    std::vector<MessageBoxButton> buttons;
    for (const std::string& entry : choices)
        buttons.push_back(choice_button(entry, static_cast<int>(buttons.size()) + 1));
    return buttons;
}

// Maps the choices to zenity's buttons: the first becomes OK, the last Cancel, and those between
// become extra buttons. For A, B, C the answers are 1, 2 and 3. The default-key flags are not
// passed on, as zenity gets only the labels.
int ask_zenity_question(const std::string& title, const std::string& text,
                        const std::vector<MessageBoxButton>& buttons) {
    // A question needs two buttons, so with one or none an information box is shown: 1 when it is
    // confirmed, 0 otherwise.
    if (buttons.size() <= 1) {
        const zenity_result result = run_zenity({"--info", "--title", title, "--text", text, "--no-markup",
                                                 "--ok-label", buttons.empty() ? "OK" : buttons.front().text},
                                                "");
        return result.status == 0 ? 1 : 0;
    }
    std::vector<std::string> arguments{
        "--question",     "--title",          title, "--text", text, "--no-markup", "--ok-label", buttons.front().text,
        "--cancel-label", buttons.back().text};
    for (size_t at = 1; at + 1 < buttons.size(); ++at) {
        arguments.push_back("--extra-button");
        arguments.push_back(buttons[at].text);
    }
    const zenity_result result = run_zenity(arguments, "");
    if (result.status == 0) return buttons.front().button_id;
    // Must come before the status test below: zenity ends with status 1 for an extra button as
    // well as for Cancel, and only the printed label tells them apart.
    for (size_t at = 1; at + 1 < buttons.size(); ++at)
        if (result.output == buttons[at].text) return buttons[at].button_id; // an extra button prints its label
    // Closing the window also gives status 1, so it counts as the last choice. Other statuses mean
    // no answer.
    return result.status == 1 ? buttons.back().button_id : 0;
}

// Returns the pressed button's identifier, 0 when the box was shown but no button was reported, or
// -1 when it could not be shown.
int ask_fallback_question(const std::string& title, const std::string& text, std::vector<MessageBoxButton> buttons,
                          uint32_t flags) {
    const MessageBoxRequest request{flags, progress_window, title, text, std::move(buttons)};
    int button_id = 0;
    return desktop_fallback().show_message_box(request, button_id) ? button_id : -1;
}

// The entries with the one at index first, then those before it, then those
// after it.
std::vector<std::string> rotated(const std::vector<std::string>& entries, size_t index) {
    // Entries a, b, c, d with index 2 become c, a, b, d. The index must be below the number of
    // entries, so an empty list is not allowed.
    std::vector<std::string> result(entries);
    std::rotate(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(index),
                result.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    return result;
}

// Builds the bar-separated list that zenity expects for a combo box. Entries must not contain a
// bar themselves.
std::string joined(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += (text.empty() ? "" : "|") + entry;
    return text;
}

// Position of the last entry equal to the text; -1 when there is none.
int last_position(const std::vector<std::string>& entries, const std::string& text) {
    // Tests before it decrements, so the unsigned counter stops at 0 and an empty list skips the
    // loop.
    for (size_t at = entries.size(); at-- > 0;)
        if (entries[at] == text) return static_cast<int>(at);
    return -1;
}

bool ask_compile_mode(const std::string& title, const std::vector<std::string>& modes, int& platform_index,
                      int& architecture_index, int& mode_index, int preset_mode) {
    std::vector<std::string> choices;
    // The backtick makes the preset mode the button for the return key.
    for (size_t at = 0; at < modes.size(); ++at)
        choices.push_back((static_cast<int>(at) == preset_mode ? "`" : "") + modes[at]);
    choices.push_back("~Cancel");
    const int answer = ask_question(title, "Compilation mode:", choices, 0);
    // Cancel follows the modes, so with three modes it answers 4. That is refused here along with
    // 0 and -1, and the indexes stay as they were.
    if (answer < 1 || answer > static_cast<int>(modes.size())) return false;
    platform_index = 0;
    architecture_index = 0;
    mode_index = answer - 1;
    return true;
}

} // namespace

// Returns the position of the choice counted from 1, 0 for no choice, or -1 when no box could be
// shown. The flags matter only to the fallback.
int ask_question(const std::string& title, const std::string& text, const std::vector<std::string>& choices,
                 uint32_t flags) {
    std::vector<MessageBoxButton> buttons = choice_buttons(choices);
    if (zenity_available()) return ask_zenity_question(title, text, buttons);
    return ask_fallback_question(title, text, std::move(buttons), flags);
}

// False means either that zenity is not available or that the window was not ended with its OK
// button.
bool show_text_window(const std::string& title, const std::string& subtitle, const std::string& text) {
    if (!zenity_available()) return false;
    const std::string window_title = subtitle.empty() ? title : title + ": " + subtitle;
    return run_zenity({"--text-info", "--title", window_title, "--width", "760", "--height", "520"}, text).status == 0;
}

// The answer is written only on success. An empty text that was confirmed also counts as success,
// so callers must check for it themselves.
bool ask_text(const std::string& title, const std::string& prompt, const std::string& initial, std::string& answer) {
    if (!zenity_available()) return false;
    const zenity_result result =
        run_zenity({"--entry", "--title", title, "--text", prompt, "--entry-text", initial}, "");
    if (result.status != 0) return false;
    answer = result.output;
    return true;
}

bool ask_choice(const std::string& title, const std::string& prompt, const std::vector<std::string>& choices,
                int& index) {
    if (choices.empty()) return false;
    // An unusable preset becomes the first entry. This happens before the zenity test, so the
    // index may change even when the function returns false.
    if (index < 0 || index >= static_cast<int>(choices.size())) index = 0;
    if (!zenity_available()) return false;
    std::vector<std::string> arguments{"--list", "--title",  title,    "--text",
                                       prompt,   "--column", "Choice", "--hide-header"};
    // The preset goes to the top of the list.
    for (std::string& entry : rotated(choices, static_cast<size_t>(index))) arguments.push_back(std::move(entry));
    const zenity_result result = run_zenity(arguments, "");
    if (result.status != 0) return false;
    // Looks the label up in the caller's order, not the shown one. Of equal labels the first is
    // taken, and confirming without a selection normally finds no match.
    const auto found = std::find(choices.begin(), choices.end(), result.output);
    if (found == choices.end()) return false;
    index = static_cast<int>(found - choices.begin());
    return true;
}

// Reads mode_index as the preset, while the platform and architecture indexes are only written.
// All three are set together on success and left alone otherwise.
bool ask_compile_options(const std::string& title, const std::string& script_file_name,
                         const std::vector<CompilePlatform>& platforms, const std::vector<std::string>& modes,
                         int& platform_index, int& architecture_index, int& mode_index) {
    // The form takes the first label of each list as its default, so none of the lists may be
    // empty.
    if (platforms.empty() || modes.empty()) return false;
    for (const CompilePlatform& platform : platforms)
        if (platform.architectures.empty()) return false;
    const int preset_mode = mode_index >= 0 && mode_index < static_cast<int>(modes.size()) ? mode_index : 0;
    if (!zenity_available())
        return ask_compile_mode(title, modes, platform_index, architecture_index, mode_index, preset_mode);

    std::vector<std::string> platform_labels;
    std::vector<std::string> architecture_labels;
    // The form's lists cannot depend on one another, so the architectures of all platforms are
    // merged without duplicates. Platforms with {x64, arm64} and {x64, x86} give x64, arm64, x86.
    for (const CompilePlatform& platform : platforms) {
        platform_labels.push_back(platform.label);
        for (const std::string& architecture : platform.architectures)
            if (last_position(architecture_labels, architecture) < 0) architecture_labels.push_back(architecture);
    }
    // Puts the preset first, because a field left empty is read as the first entry below.
    const std::vector<std::string> mode_labels = rotated(modes, static_cast<size_t>(preset_mode));
    const std::vector<std::string> arguments{"--forms",
                                             "--title",
                                             title,
                                             "--text",
                                             "Compile " + script_file_name,
                                             "--separator",
                                             "\t",
                                             "--add-combo",
                                             "Operating system",
                                             "--combo-values",
                                             joined(platform_labels),
                                             "--add-combo",
                                             "Architecture",
                                             "--combo-values",
                                             joined(architecture_labels),
                                             "--add-combo",
                                             "Compilation mode",
                                             "--combo-values",
                                             joined(mode_labels),
                                             "--ok-label",
                                             "Compile",
                                             "--cancel-label",
                                             "Cancel"};

    // Shows the form again until the platform and architecture fit together or the user cancels.
    for (;;) {
        const zenity_result result = run_zenity(arguments, "");
        if (result.status != 0) return false;
        const std::vector<std::string> fields = split_fields(result.output, '\t');
        // Gives the fallback for a field that is missing or empty, as when the user leaves a list
        // untouched.
        const auto field = [&](size_t at, const std::string& fallback) {
            return at < fields.size() && !fields[at].empty() ? fields[at] : fallback;
        };
        const std::string platform = field(0, platform_labels.front());
        const std::string architecture = field(1, architecture_labels.front());
        const std::string mode = field(2, mode_labels.front());

        const int chosen_platform = last_position(platform_labels, platform);
        // Searches the original modes and not the rotated labels, so the index fits the caller's
        // list.
        const int chosen_mode = last_position(modes, mode);
        if (chosen_platform < 0 || chosen_mode < 0) return false;
        // Searches the chosen platform's own list, since the returned index refers to that list.
        // In the merged example above, the first platform with x86 gives -1 and leads to the
        // message below.
        const int chosen_architecture = last_position(platforms[chosen_platform].architectures, architecture);
        if (chosen_architecture >= 0) {
            platform_index = chosen_platform;
            architecture_index = chosen_architecture;
            mode_index = chosen_mode;
            return true;
        }
        // The single button answers both return and escape; the result is not needed, as the form
        // follows either way.
        ask_question(title, platform + " has no " + architecture + " target in this ZOQ build.", {"`~OK"}, 0);
    }
}

// May be called again while progress is shown: a running zenity process keeps its text, whereas
// the fallback window takes the new text as its title.
bool start_progress_window(const std::string& text) {
    if (zenity_available()) {
        if (progress_process < 0)
            progress_process =
                start_zenity({"--progress", "--pulsate", "--no-cancel", "--title", "ZOQ Compiler", "--text", text});
        if (progress_process >= 0) return true;
        // the plain window below stands in
    }
    DesktopFallback& desktop = desktop_fallback();
    if (progress_window) {
        desktop.set_window_title(progress_window, text);
        return true;
    }
    // Must be balanced by quit_video, either just below when no window can be made or in
    // close_progress_window.
    if (!desktop.init_video()) return false;
    progress_window = desktop.create_window(text, 640, 640, 0);
    if (!progress_window) {
        desktop.quit_video();
        return false;
    }
    desktop.raise_window(progress_window);
    return true;
}

// Takes the waiting events off the queue without acting on them, and returns once none is left.
void pump_dialog_events() {
    DesktopFallback& desktop = desktop_fallback();
    desktop.pump_events();
    while (desktop.poll_event()) {}
}

// Does nothing when no progress is shown, so a second call is harmless.
void close_progress_window() {
    if (progress_process >= 0) {
        stop_zenity(progress_process);
        progress_process = -1;
    } else if (progress_window) {
        desktop_fallback().destroy_window(progress_window);
        // Cleared so that later message boxes do not refer to the destroyed window and the next
        // start creates a new one.
        progress_window = nullptr;
        desktop_fallback().quit_video();
    }
}

void report_progress(const std::u32string&) {}

// Goes to the fallback whether or not zenity is available.
bool open_url(const std::string& url) { return desktop_fallback().open_url(url); }

} // namespace ZOQ::Compiler
