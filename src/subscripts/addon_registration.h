// The standard script add-ons as the library's engine set-up uses them.
#pragma once

#include <angelscript.h>

#include <ostream>

namespace zoq_subscripts {

// Registers the add-ons under the engine's current default access mask.
void register_addons(asIScriptEngine* engine);

// Writes the engine's registered interface as configuration text; negative on failure.
int write_engine_configuration(asIScriptEngine* engine, std::ostream& stream);

} // namespace zoq_subscripts
