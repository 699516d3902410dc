/*
 * Asks for a file through zenity when it is available and through the desktop fallback otherwise,
 * after parsing the filter text once for both. The zenity route blocks on the process. The
 * fallback route waits for on_file_dialog_done, which fills a result on the waiting caller's stack
 * from another thread.
 */
#include "driver/desktop/open_file_dialog.h"

#include "driver/desktop/desktop_dialogs.h"
#include "driver/desktop/desktop_fallback.h"
#include "driver/desktop/split_fields.h"
#include "driver/desktop/zenity.h"

#include <utility>
#include <vector>

namespace ZOQ::Compiler {

namespace {

struct FileFilter {
    std::string name;
    std::string extensions; // separated by ";"
};

// "Name:ext;ext" pieces between "|"; the last colon ends the name, pieces
// without one are skipped.
std::vector<FileFilter> parse_filters(const std::string& filter_text) {
    std::vector<FileFilter> filters;
    for (const std::string& piece : split_fields(filter_text, '|')) {
        const std::string::size_type colon = piece.rfind(':');
        if (colon != std::string::npos) filters.push_back({piece.substr(0, colon), piece.substr(colon + 1)});
    }
    return filters;
}

std::string ask_zenity_open_file(const std::vector<FileFilter>& filters, const std::string& initial_folder) {
    std::vector<std::string> arguments{"--file-selection", "--title", "Open"};
    for (const FileFilter& filter : filters) {
        // The filter "Images:png;jpg" becomes "--file-filter=Images | *.png *.jpg".
        std::string patterns;
        for (const std::string& extension : split_fields(filter.extensions, ';'))
            if (!extension.empty()) patterns += (patterns.empty() ? "*." : " *.") + extension;
        arguments.push_back("--file-filter=" + filter.name + " | " + patterns);
    }
    // The trailing slash makes zenity open the folder instead of selecting it as an entry of its
    // parent.
    if (!initial_folder.empty()) arguments.push_back("--filename=" + initial_folder + "/");
    const zenity_result result = run_zenity(arguments, "");
    return result.status == 0 ? result.output : "";
}

std::string ask_fallback_open_file(const std::vector<FileFilter>& filters, const std::string& initial_folder) {
    // The records borrow the strings of filters, which outlive the wait below. The null record
    // added last is not counted in the size passed on.
    std::vector<DialogFileFilter> records;
    for (const FileFilter& filter : filters) records.push_back({filter.name.c_str(), filter.extensions.c_str()});
    records.push_back({nullptr, nullptr});

    DesktopFallback& desktop = desktop_fallback();
    // Lives on this stack while another thread writes to it, so the function may return only after
    // a wait has succeeded. Between waits of 5 ms it pumps events.
    file_dialog_result result;
    desktop.show_open_file_dialog(on_file_dialog_done, &result, nullptr, records.data(),
                                  static_cast<int>(filters.size()),
                                  initial_folder.empty() ? nullptr : initial_folder.c_str(), false);
    while (!result.tryWait(5)) desktop.pump_events();
    return result.path;
}

} // namespace

std::string ask_open_file(const std::string& filters, const std::string& initial_folder) {
    const std::vector<FileFilter> parsed = parse_filters(filters);
    return zenity_available() ? ask_zenity_open_file(parsed, initial_folder)
                              : ask_fallback_open_file(parsed, initial_folder);
}

void on_file_dialog_done(void* user_data, const char* const* file_list, int) {
    file_dialog_result& result = *static_cast<file_dialog_result*>(user_data);
    if (!file_list)
        ask_question("Open file error", desktop_fallback().last_error(), {"`~OK"}, 0);
    else if (file_list[0])
        result.path = file_list[0];
    // Comes last, after any error box, because the caller may return and end the life of result
    // once it is signalled.
    result.notify();
}

} // namespace ZOQ::Compiler
