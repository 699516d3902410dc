#include "driver/gui_front_door.h"

#include "driver/report_message.h"

namespace ZOQ::Compiler {

// The dialogs are not available in this build yet: nothing is chosen.

std::string choose_action_dialog(zoq_application&) {
    report_message("the GUI front door is not available in this build", "error");
    return "";
}

bool choose_target(zoq_application&, const std::string&, bool) {
    report_message("the target choice is not available in this build", "error");
    return false;
}

} // namespace ZOQ::Compiler
