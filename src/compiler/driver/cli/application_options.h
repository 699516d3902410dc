#pragma once

#include <Poco/Exception.h>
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

// A setting whose value is not of the kind its key needs.
struct SettingValueError : Poco::SyntaxException {
    SettingValueError(const std::string& key, const std::string& value, const std::string& reason)
        : Poco::SyntaxException(key + ": " + reason + ": " + value), key(key), value(value), reason(reason) {}
    std::string key, value, reason;
};

// The value of a key as an integer or a boolean, the fallback when it is
// absent; a value of another kind throws SettingValueError.
int config_integer(const Poco::Util::AbstractConfiguration& config, const std::string& key, int fallback);
bool config_boolean(const Poco::Util::AbstractConfiguration& config, const std::string& key, bool fallback);

// The help text on standard output (a dialog when "application.gui" is set).
void display_help(const Poco::Util::Application& application);

// The platform word of the machine the tool runs on.
std::string host_platform_word();

} // namespace ZOQ::Compiler
