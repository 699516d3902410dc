// The measuring engine's configuration: the script API as declarations only,
// in the engine's configuration-text form plus "zoqsize" entries that give
// the byte size of each value type.
#pragma once

#include <angelscript.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zoq_subscripts::measure {

struct OptionSetting {
    int property = 0;
    int64_t value = 0;
};

// Registers the whole text on the engine; the option settings are applied
// before the first entry that is not "ep". False after the first failing
// entry, with its error line ("\t0\t0\tERROR\t" + text) appended to messages.
bool configure_measuring_engine(asIScriptEngine* engine, const std::string& text,
                                const std::vector<OptionSetting>& options, std::string& messages);

} // namespace zoq_subscripts::measure
