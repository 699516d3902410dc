#include "driver/cli/zoq_application.h"

#include "driver/cli/application_services.h"

#include <Poco/File.h>
#include <Poco/Path.h>

#include <cstdlib>
#include <random>

namespace ZOQ::Compiler {

zoq_application::zoq_application(bool gui_build) : gui_build_(gui_build) {}

void zoq_application::initialize(Poco::Util::Application& self) {
    // Unresolvable paths give the framework's own directory again.
    config().setString("application.dir", Poco::Path(tool_executable_path(*this)).parent().toString());

    loadConfiguration(PRIO_DEFAULT);
    // Equal priorities are consulted newest first: json before properties before ini.
    const std::string dir = config().getString("application.dir");
    for (const char* name : {"config.ini", "config.properties", "config.json"}) {
        if (Poco::File(dir + name).exists())
            loadConfiguration(dir + name, 1);
    }

    Application::initialize(self);
    std::srand(std::random_device("default")());
    if (gui_build_)
        config().setString("application.gui", "");
}

void zoq_application::uninitialize() { Application::uninitialize(); }

} // namespace ZOQ::Compiler
