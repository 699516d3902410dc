#pragma once

#include <string>

namespace ZOQ::Compiler {

class zoq_application;

// Checks that the script path names a regular file and adds the script's
// configuration layers: its .json, .ini and .properties siblings, then the
// nearest ".zoqrc" above it. Throws the framework's exceptions.
void load_script_configuration(zoq_application& application, const std::string& script_path);

// Loads one settings file as a configuration layer, its kind chosen by the
// extension as the framework does. Anything but a regular file is refused
// (the framework's loaders never finish on a folder); a malformed file, or a
// JSON file whose top level is not an object, fails naming the file.
void load_settings_file(zoq_application& application, const std::string& path, int priority);

// The settings file from which the configuration takes `key` when its value
// there is `value`; empty when none is (the value was set on the command line).
std::string settings_file_holding(zoq_application& application, const std::string& key, const std::string& value);

// Why a ".zoqrc" must not be trusted (empty when it may be read): a file that
// others can write, or that someone else owns, could plant commands into
// every build below it.
std::string untrusted_file_reason(const std::string& path);

} // namespace ZOQ::Compiler
