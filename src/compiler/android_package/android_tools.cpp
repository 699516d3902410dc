/*
 * Finds the SDK folder that holds aapt2 and runs build tools as child processes without a shell.
 * run_tool builds the child's arguments and environment, joins its output and error streams in one
 * pipe, reads that to the end and only then collects the exit status. A tool that starts but fails
 * is still a successful Result, with succeeded left false.
 */
#include "android_package/android_tools.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace ZOQ::Compiler::Android {

namespace fs = std::filesystem;

// Names are compared as text, so "9.0.0" would win over "35.0.0". A missing build-tools folder
// sets the error code, the loop does not run and the result is empty. symlink_status does not
// follow links, so a linked aapt2 is passed over.
fs::path find_aapt2(const fs::path& sdk_folder) {
    fs::path chosen;
    std::error_code error;
    for (fs::directory_iterator it(sdk_folder / "build-tools", error), end; !error && it != end; it.increment(error)) {
        if (!fs::is_regular_file(fs::symlink_status(it->path() / "aapt2"))) continue;
        if (chosen.empty() || it->path().filename().string() > chosen.filename().string()) chosen = it->path();
    }
    return chosen;
}

namespace {

// Inherited variables that the caller also sets are dropped first, so the child gets one entry for
// each such name, with the caller's value.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& pairs) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string variable = *entry;
        if (!pairs.count(variable.substr(0, variable.find('=')))) variables.push_back(variable);
    }
    for (const auto& [name, value] : pairs) variables.push_back(name + "=" + value);
    return variables;
}

// The pointers lead into the strings of the given vector, which must outlive the list and stay
// unchanged until the spawn. The closing null marks the end of the array.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

Result<ToolRun> run_tool(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, const std::map<std::string, std::string>& environment) {
    int pipe_ends[2];
    // Close-on-exec keeps both original pipe ends out of the child; the copies made by dup2 as
    // descriptors 1 and 2 stay open there.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return fail("unable to start " + program);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> argument_texts{program};
    argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables = child_environment(environment);
    std::vector<char*> argv = pointers(argument_texts);
    std::vector<char*> envp = pointers(variables);
    pid_t child = 0;
    // Returns an error number directly instead of setting errno, hence the comparison with 0.
    int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    // The parent's write end is closed by now; if it stayed open, the read loop below would never
    // see end of file.
    if (spawned != 0) {
        ::close(pipe_ends[0]);
        return fail("unable to start " + program);
    }
    ToolRun run;
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        run.output.append(buffer, size_t(n));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    // Waiting comes after the pipe is drained, since a child with a full pipe would block and not
    // exit. A child ended by a signal counts as failed.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

} // namespace ZOQ::Compiler::Android
