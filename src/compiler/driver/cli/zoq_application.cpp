#include "driver/cli/zoq_application.h"

#include "driver/cli/application_services.h"
#include "driver/cli/script_configuration.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <cstdlib>
#include <random>

namespace ZOQ::Compiler {

namespace {

// The framework takes the first "<tool name>.<extension>" beside the tool or
// in a folder above it; its loaders never finish on a folder, so one found
// there is refused.
void refuse_default_settings_folders(const Poco::Path& tool_folder, const std::string& tool_name) {
    for (const char* extension : {"properties", "ini", "json", "xml"}) {
        for (Poco::Path folder(tool_folder);; folder.popDirectory()) {
            Poco::Path candidate(folder, tool_name + "." + extension);
            if (Poco::File(candidate).exists()) {
                if (!Poco::File(candidate).isFile()) throw Poco::OpenFileException("not a file", candidate.toString());
                break;
            }
            if (folder.depth() == 0) break;
        }
    }
}

} // namespace

zoq_application::zoq_application(bool gui_build) : gui_build_(gui_build) {}

void zoq_application::initialize(Poco::Util::Application& self) {
    refuse_default_settings_folders(Poco::Path::forDirectory(config().getString("application.dir")),
                                    config().getString("application.baseName"));
    // Unresolvable paths give the framework's own directory again.
    config().setString("application.dir", Poco::Path(tool_executable_path(*this)).parent().toString());

    loadConfiguration(PRIO_DEFAULT);
    // Equal priorities are consulted newest first: json before properties before ini.
    const std::string dir = config().getString("application.dir");
    for (const char* name : {"config.ini", "config.properties", "config.json"}) {
        if (Poco::File(dir + name).exists()) load_settings_file(*this, dir + name, 1);
    }

    Application::initialize(self);
    std::srand(std::random_device("default")());
    if (gui_build_) config().setString("application.gui", "");
}

void zoq_application::uninitialize() { Application::uninitialize(); }

} // namespace ZOQ::Compiler
