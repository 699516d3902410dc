/*
 * Runs external programs, reads the device list of adb and copies files into an output folder.
 * list_adb_devices passes the text captured by run_program_capture to parse_adb_devices, which
 * needs only a string and so can be tested without a device. The copy turns Result errors into
 * exceptions for its callers.
 */
#include "driver/phases/tool_processes.h"

#include "base/output_paths.h"
#include "driver/phases/product_files.h"

#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/StreamCopier.h>

#include <sstream>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

bool stdin_is_terminal() { return isatty(STDIN_FILENO) != 0; }

bool run_program_capture(const std::string& program, const std::vector<std::string>& arguments, std::string& output) {
    Poco::Pipe pipe;
    // One pipe takes both output and error, so the text keeps the order in which the child wrote
    // it.
    Poco::ProcessHandle child = Poco::Process::launch(program, arguments, nullptr, &pipe, &pipe);
    Poco::PipeInputStream in(pipe);
    std::string captured;
    // Reading to the end comes before wait: a child that fills the pipe would otherwise block
    // while the parent waits for it.
    Poco::StreamCopier::copyToString(in, captured);
    output = captured;
    return child.wait() == 0;
}

std::vector<AdbDevice> parse_adb_devices(const std::string& output) {
    std::vector<AdbDevice> devices;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string serial, state, word, model, product, transport;
        // The heading "List of devices attached" drops out here too, as its second word is "of";
        // blank lines fail the extraction.
        if (!(words >> serial >> state) || state != "device") continue;
        while (words >> word) {
            if (word.rfind("model:", 0) == 0)
                model = word.substr(6);
            else if (word.rfind("product:", 0) == 0)
                product = word.substr(8);
            else if (word.rfind("transport_id:", 0) == 0)
                transport = word.substr(13);
        }
        if (transport.empty()) continue;
        // Model M1 with product p1 gives "M1 (p1)"; one alone stands by itself, and the serial is
        // the last resort.
        std::string description = !model.empty() && !product.empty() ? model + " (" + product + ")"
                                  : !model.empty()                   ? model
                                  : !product.empty()                 ? product
                                                                     : serial;
        devices.push_back({description, transport});
    }
    return devices;
}

std::vector<AdbDevice> list_adb_devices(const std::string& adb) {
    std::string output;
    if (!run_program_capture(adb, {"devices", "-l"}, output)) return {};
    return parse_adb_devices(output);
}

void copy_file_unless_same(const fs::path& source, const fs::path& root, const fs::path& relative) {
    const Result<fs::path> destination = output_file(root, relative);
    if (!destination) throw std::runtime_error(destination.error());
    if (const Result<void> copied = copy_into_place(source, *destination); !copied)
        throw std::runtime_error(copied.error());
}

} // namespace ZOQ::Compiler
