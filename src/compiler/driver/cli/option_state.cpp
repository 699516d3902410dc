/*
 * Creates the process's OptionState on the first call and returns the same object afterwards.
 */
#include "driver/cli/option_state.h"

namespace ZOQ::Compiler {

OptionState& option_state() {
    static OptionState state;
    return state;
}

} // namespace ZOQ::Compiler
