#include "driver/cli/script_configuration.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/Util/IniFileConfiguration.h>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace {

constexpr int script_files_priority = -2;
constexpr int zoqrc_priority = -1;

Poco::Path nearest_zoqrc(const std::string& script_path) {
    Poco::Path candidate(script_path);
    candidate.makeAbsolute();
    candidate.setFileName(".zoqrc");
    while (candidate.depth() > 0 && !Poco::File(candidate).exists())
        candidate.popDirectory();
    return candidate;
}

} // namespace

std::string untrusted_file_reason(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return ""; // reading it reports the problem
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return "it is writable by group or others";
    if (status.st_uid != geteuid() && status.st_uid != 0)
        return "it is owned by another user";
    return "";
}

void load_script_configuration(Poco::Util::Application& application, const std::string& script_path) {
    if (!Poco::File(script_path).isFile())
        throw Poco::Exception("Expected a file", script_path);

    // Equal priorities are consulted newest first: json before ini before properties.
    for (const char* extension : {"properties", "ini", "json"}) {
        Poco::Path sibling(script_path);
        sibling.setExtension(extension);
        if (Poco::File(sibling).exists())
            application.loadConfiguration(sibling.toString(), script_files_priority);
    }

    const Poco::Path zoqrc = nearest_zoqrc(script_path);
    if (!Poco::File(zoqrc).exists())
        return;
    const std::string reason = untrusted_file_reason(zoqrc.toString());
    if (!reason.empty()) {
        std::cerr << "warning: ignoring " << zoqrc.toString() << ": " << reason << "\n" << std::flush;
        return;
    }
    application.config().add(new Poco::Util::IniFileConfiguration(zoqrc.toString()), zoqrc_priority, false);
}

} // namespace ZOQ::Compiler
