#include "driver/cli/android_components.h"

#include "driver/cli/application_services.h"

namespace ZOQ::Compiler {

int run_android_components(Poco::Util::Application&) {
    report_compilation_error("error: the Android components command is not available in this build");
    return Poco::Util::Application::EXIT_SOFTWARE;
}

} // namespace ZOQ::Compiler
