// The stack measurement: compiles a program's sections on a measuring engine
// of its own, configured from declaration text, and reports per function its
// stack need and per call site the caller's depth (tagged, tab-separated
// lines: P, then F and C lines or E and M lines).
#pragma once

#include "measure_configuration.h"

#include <string>
#include <vector>

namespace zoq_subscripts::measure {

struct PluginSection {
    const char* name;
    const char* text;
};

struct Section {
    std::string name;
    std::string text;
};

// {property, value} of each "//@zoq-option NAME VALUE" line naming an
// option of the measuring engine, in line order.
std::vector<OptionSetting> option_settings(const char* option_lines);

// The configuration text and the texts of the plugin sections named exactly
// in the comma-separated plugin list, in table order.
std::string configuration_with_plugins(const char* api, const std::vector<PluginSection>& plugins,
                                       const char* plugin_names);

std::string measure_stack_report(const std::string& configuration, const std::vector<OptionSetting>& options,
                                 const std::vector<Section>& sections);

} // namespace zoq_subscripts::measure
