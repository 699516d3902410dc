/*
 * Builds the callbacks through which the package builder asks for settings and an icon and shows
 * signing notices. Each question goes to a dialog, to the console, or is declined with false when
 * neither is available.
 */
#include "driver/phases/android_prompts.h"

#include "driver/desktop/desktop_dialogs.h"
#include "driver/desktop/open_file_dialog.h"
#include "driver/desktop/report_message.h"

namespace ZOQ::Compiler {

AndroidPrompts make_android_prompts(bool gui, bool terminal, std::istream& in, std::ostream& out) {
    AndroidPrompts prompts;
    // The streams are captured by reference and must outlive the returned prompts.
    prompts.text_prompt = [gui, terminal, &in, &out](const std::string& question, const std::string& fallback,
                                                     std::string& answer) {
        if (gui) return ask_text("ZOQ Android application", question, fallback, answer);
        if (!terminal) return false;
        out << question << " [" << fallback << "] " << std::flush;
        std::string line;
        // End of input is no answer and leaves `answer` untouched, while an empty line accepts the
        // fallback.
        if (!std::getline(in, line)) return false;
        answer = line.empty() ? fallback : line;
        return true;
    };
    prompts.icon_prompt = [gui, terminal, &in, &out](std::filesystem::path& icon) {
        if (gui) {
            icon = ask_open_file("Images:png;jpg;jpeg;webp", "");
            return true;
        }
        if (!terminal) return false;
        out << "Icon of the application (a PNG, JPEG or WebP file; empty for none): " << std::flush;
        std::string line;
        if (!std::getline(in, line)) return false;
        // An empty line gives an empty path with a true result: the question was answered with
        // "none".
        icon = line;
        return true;
    };
    prompts.signing_notice = [](const std::string& message) { report_message(message, "ZOQ Android signing key"); };
    return prompts;
}

} // namespace ZOQ::Compiler
