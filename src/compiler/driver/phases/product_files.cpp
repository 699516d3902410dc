/*
 * Writes product files under a temporary name in the destination folder and renames them when
 * complete, so a half-written file does not appear under the final name. Unfinished paths are kept
 * in a shared list guarded by a mutex, which is emptied on request or when SIGINT or SIGTERM
 * arrives. A path is tracked before writing begins and untracked once it is renamed or removed.
 */
#include "driver/phases/product_files.h"

#include "base/output_paths.h"

#include <algorithm>
#include <csignal>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

std::mutex tracked_mutex;
std::vector<fs::path> tracked;
// The handler writes to end 1 and the clean-up thread reads from end 0.
int signal_pipe[2] = {-1, -1};

// The caller must hold tracked_mutex. Paths go in reverse order of tracking, so something tracked
// after its folder is removed before it; errors are ignored so that one failure does not stop the
// rest.
void remove_locked() {
    std::error_code ignored;
    for (auto it = tracked.rbegin(); it != tracked.rend(); ++it) fs::remove_all(*it, ignored);
    tracked.clear();
}

// Runs on its own thread: the handler only writes the signal number to the
// pipe, the removal happens here, then the signal ends the process as it
// would have without the handler.
void clean_up_on_signal() {
    unsigned char number = 0;
    // Blocks until a signal number arrives, and tries again when the read is interrupted.
    while (::read(signal_pipe[0], &number, 1) != 1) {}
    std::lock_guard lock(tracked_mutex); // held until the process ends
    remove_locked();
    std::signal(number, SIG_DFL);
    ::kill(::getpid(), number);
    ::pause();
}

// A handler may interrupt code that holds the mutex or is allocating memory, so it makes only the
// async-signal-safe write call. The signals handled here fit in one byte.
void forward_signal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    (void)!::write(signal_pipe[1], &byte, 1);
}

void install_signal_handlers() {
    // Without a pipe no handler is installed, and the signals keep the action they had.
    if (::pipe(signal_pipe) != 0) return;
    std::thread(clean_up_on_signal).detach();
    struct sigaction action {};
    action.sa_handler = forward_signal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM}) ::sigaction(number, &action, nullptr);
}

} // namespace

fs::path partial_path(const fs::path& path) {
    // For "/out/game.exe" in process 42 this gives "/out/.game.zoq-partial-42.exe". Staying in the
    // same folder lets the rename replace the target in one step, and the process number keeps
    // concurrent builds apart.
    return path.parent_path() /
           ("." + path.stem().string() + ".zoq-partial-" + std::to_string(::getpid()) + path.extension().string());
}

void track_path(const fs::path& path) {
    static std::once_flag installed;
    // Runs before the first path is recorded, so a process that tracks nothing keeps its signal
    // handling unchanged.
    std::call_once(installed, install_signal_handlers);
    std::lock_guard lock(tracked_mutex);
    tracked.push_back(path);
}

void untrack_path(const fs::path& path) {
    std::lock_guard lock(tracked_mutex);
    // Drops every equal entry, and does nothing for a path that is not tracked. Paths compare by
    // their spelling, so pass the one given to track_path.
    tracked.erase(std::remove(tracked.begin(), tracked.end(), path), tracked.end());
}

void remove_tracked_paths() {
    std::lock_guard lock(tracked_mutex);
    remove_locked();
}

Result<void> rename_into_place(const fs::path& partial, const fs::path& path) {
    std::error_code error;
    fs::rename(partial, path, error);
    if (error) return fail("unable to move " + partial.string() + " to " + path.string() + ": " + error.message());
    // Only after the rename succeeded; on failure the partial file stays tracked, and the caller
    // or a later clean-up removes it.
    untrack_path(partial);
    return {};
}

Result<void> write_into_place(const fs::path& path, const std::function<Result<void>(const fs::path&)>& write) {
    const fs::path partial = partial_path(path);
    // Tracked before the callback creates anything, so a signal in the middle of writing still
    // finds the file.
    track_path(partial);
    Result<void> written = write(partial);
    if (written) written = rename_into_place(partial, path);
    if (!written) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        untrack_path(partial);
    }
    return written;
}

Result<void> copy_into_place(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    // Source and destination may be one file, for example through a link; there is then nothing to
    // copy.
    if (fs::exists(fs::status(destination, error)) && fs::equivalent(source, destination, error) && !error) return {};
    return write_into_place(destination, [&](const fs::path& partial) -> Result<void> {
        std::error_code copy_error;
        fs::copy_file(source, partial, fs::copy_options::overwrite_existing, copy_error);
        if (!copy_error) return {};
        // A short copy on a full disk is reported as an input/output error.
        std::error_code ignored;
        // The shortage is looked up only after a failed copy, and its message, if there is one,
        // replaces the general one.
        if (const std::string full = space_shortage(destination.parent_path(), fs::file_size(source, ignored));
            !full.empty())
            return fail(full);
        return fail("unable to copy " + source.string() + " to " + destination.string() + ": " + copy_error.message());
    });
}

} // namespace ZOQ::Compiler
