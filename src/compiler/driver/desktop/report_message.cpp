/*
 * Sends a note to a dialog or to standard output, decided anew at each call from the configuration
 * of the running Poco application.
 */
#include "driver/desktop/report_message.h"

#include "driver/desktop/desktop_dialogs.h"

#include <Poco/Exception.h>
#include <Poco/Util/Application.h>

#include <iostream>

namespace ZOQ::Compiler {

namespace {

bool gui_requested() {
    try {
        // Only the presence of the property counts, so even the value "false" selects the dialog.
        return Poco::Util::Application::instance().config().hasProperty("application.gui");
    } catch (const Poco::NullPointerException&) {
        return false; // no application is running
    }
}

} // namespace

void report_message(const std::string& text, const std::string& title) {
    if (gui_requested())
        ask_question(title, text, {"`~OK"}, 0);
    else
        std::cout << title << ": " << text << "\n" << std::flush;
}

} // namespace ZOQ::Compiler
