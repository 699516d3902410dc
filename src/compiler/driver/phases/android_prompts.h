#pragma once

#include "android_package/project_settings.h"

#include <functional>
#include <istream>
#include <ostream>
#include <string>

namespace ZOQ::Compiler {

// The package builder's questions: dialogs in the GUI; on the console only
// when standard input is a terminal (`terminal`), reading `in`.
struct AndroidPrompts {
    Android::AskSetting text_prompt;
    Android::AskIcon icon_prompt;
    std::function<void(const std::string&)> signing_notice;
};

AndroidPrompts make_android_prompts(bool gui, bool terminal, std::istream& in, std::ostream& out);

} // namespace ZOQ::Compiler
