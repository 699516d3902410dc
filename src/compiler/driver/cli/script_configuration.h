#pragma once

#include <Poco/Util/Application.h>

#include <string>

namespace ZOQ::Compiler {

// Checks that the script path names a regular file and adds the script's
// configuration layers: its .json, .ini and .properties siblings, then the
// nearest ".zoqrc" above it. Throws the framework's exceptions.
void load_script_configuration(Poco::Util::Application& application, const std::string& script_path);

// Why a ".zoqrc" must not be trusted (empty when it may be read): a file that
// others can write, or that someone else owns, could plant commands into
// every build below it.
std::string untrusted_file_reason(const std::string& path);

} // namespace ZOQ::Compiler
