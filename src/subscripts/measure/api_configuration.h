// The declaration text that configures the measuring engine, and the texts
// of the plugins that can be added to it.
#pragma once

#include "measure_stack.h"

#include <string>
#include <vector>

namespace zoq_subscripts::measure {

// The API of the library's standard add-ons, written by the configuration
// writer from an engine on which they are registered, with a "zoqsize" line
// per object type, followed by the engine API that zoq's registry declares.
const std::string& api_configuration();

const std::vector<PluginSection>& plugin_configuration_sections();

} // namespace zoq_subscripts::measure
