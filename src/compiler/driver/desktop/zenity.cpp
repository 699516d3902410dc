#include "driver/desktop/zenity.h"

#include "driver/desktop/split_fields.h"

#include <Poco/Exception.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/StreamCopier.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace {

// -1 searches the path; 0 and 1 are a pinned answer.
std::atomic<int> pinned{-1};

// Writes the input while SIGPIPE is held back on this thread, so that a
// zenity that closes before reading all of it cannot end the tool. A pending
// SIGPIPE of this write is taken off again before the mask is restored.
void write_input(Poco::Pipe& pipe, const std::string& input) {
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    const char* data = input.data();
    std::string::size_type left = input.size();
    try {
        while (left > 0) {
            const int written = pipe.writeBytes(data, static_cast<int>(left));
            data += written;
            left -= static_cast<std::string::size_type>(written);
        }
    } catch (const Poco::WriteFileException&) {
        // zenity stopped reading; its answer still counts
    }
    pipe.close(Poco::Pipe::CLOSE_WRITE);
    const timespec no_wait{0, 0};
    while (sigtimedwait(&blocked, nullptr, &no_wait) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

bool find_zenity() {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    for (const std::string& directory : split_fields(path, ':'))
        if (!directory.empty() && access((directory + "/zenity").c_str(), X_OK) == 0)
            return true;
    return false;
}

bool zenity_available() {
    const int pin = pinned.load();
    if (pin >= 0)
        return pin == 1;
    static const bool found = find_zenity();
    return found;
}

void pin_zenity_available(std::optional<bool> available) { pinned.store(available ? int(*available) : -1); }

zenity_result run_zenity(const std::vector<std::string>& arguments, const std::string& input) {
    zenity_result result;
    try {
        Poco::Pipe to_zenity;
        Poco::Pipe from_zenity;
        Poco::ProcessHandle process =
            Poco::Process::launch("zenity", arguments, &to_zenity, &from_zenity, nullptr);
        write_input(to_zenity, input);
        Poco::PipeInputStream output(from_zenity);
        Poco::StreamCopier::copyToString(output, result.output);
        result.status = process.wait();
    } catch (const Poco::Exception&) {
        return {};
    }
    while (!result.output.empty() && (result.output.back() == '\r' || result.output.back() == '\n'))
        result.output.pop_back();
    return result;
}

} // namespace ZOQ::Compiler
