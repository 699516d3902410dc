#pragma once

#include <Poco/Util/AbstractConfiguration.h>
#include <Poco/Util/Application.h>

#include <string>

namespace ZOQ::Compiler {

// "name=value" (or "name" alone, with the empty value) into the configuration.
void set_property_option(Poco::Util::AbstractConfiguration& config, const std::string& argument);

// Throws Poco::Util::UnknownOptionException for a "compiler." key that the
// tool does not know.
void check_compiler_key(const std::string& key);

// check_compiler_key for every "compiler." key of every layer.
void check_compiler_settings(const Poco::Util::AbstractConfiguration& config);

// The help text on standard output (a dialog when "application.gui" is set).
void display_help(const Poco::Util::Application& application);

// The platform word of the machine the tool runs on.
std::string host_platform_word();

} // namespace ZOQ::Compiler
