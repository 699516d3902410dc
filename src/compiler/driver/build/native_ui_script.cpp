/*
 * Hands out a reference to one static string, created on the first call.
 */
#include "driver/build/native_ui_script.h"

namespace ZOQ::Compiler {

const std::string& native_ui_script() {
    static const std::string script;
    return script;
}

} // namespace ZOQ::Compiler
