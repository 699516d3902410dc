#pragma once

#include "frontend/preprocessor.h"

#include <Poco/Util/Application.h>

#include <cstdint>
#include <vector>

namespace ZOQ::Compiler {

// What a run does; chosen by the options or the GUI front door.
enum class ApplicationMode : int32_t {
    none = 0,
    compile = 1,
    help = 2,
    version = 3,
    android_components = 4,
    nothing_to_do = 5,
};

// The tool as an application of the Poco framework: options, layered
// configuration and the main operation.
class zoq_application : public Poco::Util::Application {
public:
    explicit zoq_application(bool gui_build);

    ApplicationMode mode = ApplicationMode::none;
    std::vector<AssetSpec> assets; // from asset and asset-document, in order

    // The settings files loaded as configuration layers, in loading order.
    struct SettingsFile {
        std::string path;
        int priority = 0;
    };
    std::vector<SettingsFile> settings_files;

    bool gui_build() const { return gui_build_; }

protected:
    void initialize(Poco::Util::Application& self) override;
    void uninitialize() override;
    void defineOptions(Poco::Util::OptionSet& options) override;
    void handleOption(const std::string& name, const std::string& value) override;
    int main(const ArgVec& arguments) override;

private:
    int compile(const std::string& script_path);

    const bool gui_build_;
};

} // namespace ZOQ::Compiler
