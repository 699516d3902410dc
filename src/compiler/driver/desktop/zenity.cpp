#include "driver/desktop/zenity.h"

#include "driver/desktop/split_fields.h"

#include <Poco/Exception.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/StreamCopier.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/prctl.h>
#include <sys/wait.h>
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
    while (sigtimedwait(&blocked, nullptr, &no_wait) == SIGPIPE) {}
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// The first executable "zenity" of PATH; empty when there is none.
std::string zenity_path() {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    for (const std::string& directory : split_fields(path, ':'))
        if (!directory.empty() && access((directory + "/zenity").c_str(), X_OK) == 0) return directory + "/zenity";
    return {};
}

// Starts the dialog, with its standard input and output on the descriptors
// given (-1 keeps this process's). The child gets SIGTERM when this process
// ends, so a killed tool never leaves its dialog open; the check of the parent
// after prctl covers a parent that ended before it. Returns the process id,
// or -1.
pid_t launch_dialog(const std::string& program, const std::vector<std::string>& arguments, int input, int output) {
    std::vector<char*> argv{const_cast<char*>("zenity")};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child != 0) return child;
    // Only async-signal-safe calls from here on.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(127);
    if ((input >= 0 && ::dup2(input, 0) < 0) || (output >= 0 && ::dup2(output, 1) < 0)) ::_exit(127);
    ::close_range(3, ~0u, 0);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

int wait_for(pid_t process) {
    int status = 0;
    while (::waitpid(process, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
}

} // namespace

bool find_zenity() { return !zenity_path().empty(); }

bool zenity_available() {
    const int pin = pinned.load();
    if (pin >= 0) return pin == 1;
    static const bool found = find_zenity();
    return found;
}

void pin_zenity_available(std::optional<bool> available) { pinned.store(available ? int(*available) : -1); }

zenity_result run_zenity(const std::vector<std::string>& arguments, const std::string& input) {
    zenity_result result;
    const std::string program = zenity_path();
    if (program.empty()) return result;
    try {
        Poco::Pipe to_zenity;
        Poco::Pipe from_zenity;
        const pid_t process = launch_dialog(program, arguments, to_zenity.readHandle(), from_zenity.writeHandle());
        if (process < 0) return result;
        to_zenity.close(Poco::Pipe::CLOSE_READ);
        from_zenity.close(Poco::Pipe::CLOSE_WRITE);
        write_input(to_zenity, input);
        Poco::PipeInputStream output(from_zenity);
        Poco::StreamCopier::copyToString(output, result.output);
        result.status = wait_for(process);
    } catch (const Poco::Exception&) {
        return {};
    }
    while (!result.output.empty() && (result.output.back() == '\r' || result.output.back() == '\n'))
        result.output.pop_back();
    return result;
}

pid_t start_zenity(const std::vector<std::string>& arguments) {
    const std::string program = zenity_path();
    return program.empty() ? -1 : launch_dialog(program, arguments, -1, -1);
}

void stop_zenity(pid_t process) {
    ::kill(process, SIGKILL);
    wait_for(process);
}

} // namespace ZOQ::Compiler
