#pragma once

#include <Poco/Util/Application.h>

namespace ZOQ::Compiler {

// The android-components and android-platforms command; returns the exit code.
int run_android_components(Poco::Util::Application& application);

} // namespace ZOQ::Compiler
