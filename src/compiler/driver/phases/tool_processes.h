#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// An Android device that can receive a package.
struct AdbDevice {
    std::string description;
    std::string transport_id;
};

bool stdin_is_terminal();

// Runs a program with standard output and error captured together into
// `output`; true when it exited with status 0.
bool run_program_capture(const std::string& program, const std::vector<std::string>& arguments, std::string& output);

// Devices in the "device" state that "adb devices -l" lists with a transport id.
std::vector<AdbDevice> list_adb_devices(const std::string& adb);
std::vector<AdbDevice> parse_adb_devices(const std::string& output);

// Copies `source` over root/relative (through a partial file, its folders
// made and held inside `root` as output_file does) unless both name the same
// file; throws std::runtime_error when it cannot.
void copy_file_unless_same(const std::filesystem::path& source, const std::filesystem::path& root,
                           const std::filesystem::path& relative);

} // namespace ZOQ::Compiler
